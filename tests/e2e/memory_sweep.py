#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Memory running out at the points of a person's use of the program.

Each run starts the program in a private X server under openbox with the
failing allocator preloaded (tests/toolkit/errors/failing_allocator_preload.cpp), adds two
pets with real keys, sets up the point, arms the allocator (SIGUSR1), presses
the point's key, and then reads everything back through the server: every box
that opens (its message copied with Ctrl+C), the four fields, the pets that
Display shows, and how the program ends on Esc. A run is one of
  right      what the program shows is what happened
  ended      the program said in one line on stderr that it cannot go on, and
             ended with a non-zero status
  misreport  a failure reported where the action was done, or a success where
             it was not (the fields, the pets or the boxes tell), or the X
             server blamed for memory running out
  crash      ended by a signal, or with a signal's status (134, 139)
  hung       no answer within the bounds below
    memory_sweep.py PROGRAM PRELOAD [--jobs J] [--n 1,2,3] [--points add,clear]
                    [--kinds new,malloc] [--modes once,good]
Prints a line per run and a table; exits 1 when any run crashed, hung or
misreported, or when no request failed in any run; 77 (skipped) for a
program built with the address sanitizer.
"""

import argparse
import collections
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time

POINTS = ["typing", "add", "clear", "display", "enter_next_box", "copy_in_box", "tab", "alt",
          "exit"]
OUT_OF_MEMORY = "Run-time error:\n\nOut of memory."
DONE = "Run-time error:\n\nThe action was done"
ADDED = "Run-time error:\n\nThe pet was added, but"
LOW = "Memory is low"
# Generous: a run waits for a window or an answer up to this long.
WAIT = 20.0


class Display:
    """A private Xvfb with openbox, kept for the runs of one worker."""

    def __init__(self):
        self.server, number, self.server_log = self.start_server()
        self.env = dict(os.environ, DISPLAY=":" + number)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.runtime = tempfile.TemporaryDirectory()
        self.env["XDG_RUNTIME_DIR"] = self.runtime.name
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + WAIT
        while "window id" not in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]):
            if time.monotonic() > deadline:
                self.close()
                raise RuntimeError("openbox did not start")
            time.sleep(0.05)

    @staticmethod
    def start_server():
        """Xvfb on a free display: the process, its number and its log."""
        # Two servers started at the same moment can pick the same number;
        # the one that loses says so and ends, and is started again.
        for _ in range(3):
            read, write = os.pipe()
            log = tempfile.TemporaryFile()
            server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten",
                 "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=log)
            os.close(write)
            # Xvfb writes the number and its newline apart, and ends when the
            # pipe is closed between them: it is read up to the newline.
            number = b""
            deadline = time.monotonic() + WAIT
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                if select.select([read], [], [], 0.1)[0]:
                    part = os.read(read, 32)
                    if not part:
                        break
                    number += part
            os.close(read)
            if number.endswith(b"\n") and server.poll() is None:
                return server, number.decode().strip(), log
            server.kill()
            server.wait()
            log.seek(0)
            why = log.read().decode(errors="replace")
            if "already active" not in why and "already running" not in why:
                raise RuntimeError("Xvfb did not come up: " + why.strip())
        raise RuntimeError("Xvfb found no free display in three starts")

    def run(self, command, stdin=None):
        try:
            return subprocess.run(command, env=self.env, input=stdin, capture_output=True,
                                  text=True, timeout=10).stdout
        except subprocess.TimeoutExpired:
            return ""

    def own_clipboard(self, text):
        # xclip stays, as the clipboard's owner, with no pipe of ours open.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], env=self.env, input=text,
                       text=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=10, check=False)

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "30", *keys])

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "30", text])

    def windows(self, title):
        return self.run(["xdotool", "search", "--onlyvisible", "--name", title]).split()

    def active(self):
        return self.run(["xdotool", "getactivewindow"]).strip()

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", window])
        return self.wait(lambda: self.active() == window, 5)

    def copied(self, *keys, seconds=2.0):
        """The clipboard after KEYS; None when they copied nothing within SECONDS
        (keys that always copy, a box's Ctrl+C, are given the long bound)."""
        self.own_clipboard("\x01none")
        self.key(*keys)
        text = None
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            text = self.run(["xclip", "-o", "-selection", "clipboard"])
            if text != "\x01none":
                return text
            time.sleep(0.05)
        return None

    @staticmethod
    def wait(condition, seconds=WAIT):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.05)
        return condition()

    def close(self):
        if self.server.poll() is not None:
            # Its clients failed with "Can't open display" meanwhile.
            self.server_log.seek(0)
            print(f"the X server (Xvfb, {self.env['DISPLAY']}) had ended before its runs did, "
                  f"status {self.server.returncode}:\n"
                  + self.server_log.read().decode(errors="replace"), file=sys.stderr)
        for process in (self.wm, self.server):
            process.kill()
            process.wait()


class Run:
    def __init__(self, display, program, preload, point, kind, mode, n, extra_env=None):
        self.d = display
        self.point, self.kind, self.mode, self.n = point, kind, mode, n
        self.log = tempfile.NamedTemporaryFile(prefix="sweep", delete=False)
        self.fail_log = self.log.name + ".failed"
        env = dict(display.env, LD_PRELOAD=preload, PETSHOP_FAIL_KIND=kind,
                   PETSHOP_FAIL_N=str(n), PETSHOP_FAIL_FOR_GOOD="1" if mode == "good" else "0",
                   PETSHOP_FAIL_LOG=self.fail_log, **(extra_env or {}))
        self.app = subprocess.Popen([program], env=env, stdout=self.log, stderr=self.log)
        self.reports = []  # every box titled as the window, by its text
        self.pets = []
        self.fields = None
        self.status = None

    def alive(self):
        return self.app.poll() is None

    def main_window(self):
        windows = self.d.windows("^Pet Shop$")
        return windows[0] if windows else None

    def settle(self):
        """Waits until the program has answered the last key: its window set
        has not changed for 0.3 s, or it ended."""
        last, since = None, time.monotonic()
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline and self.alive():
            now = (tuple(self.d.windows("^Pet Shop$")), tuple(self.d.windows("^Pet Information$")),
                   self.d.active())
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since > 0.3:
                return
            time.sleep(0.05)

    def close_reports(self, main):
        """Reads and closes every report box (titled as the window)."""
        for _ in range(20):
            self.settle()
            boxes = [w for w in self.d.windows("^Pet Shop$") if w != main]
            if not boxes or not self.alive():
                return
            box = boxes[-1]
            self.d.activate(box)
            text = self.d.copied("ctrl+c", seconds=WAIT)
            self.reports.append(text if text is not None else "<unreadable>")
            self.d.key("Return")
            self.d.wait(lambda: box not in self.d.windows("^Pet Shop$") or not self.alive(), 5)

    def read_pets(self, main, expected=0):
        """Display, each box read and closed; reports met on the way are read too.
        The first EXPECTED boxes are waited for as long as a slow machine needs;
        past them, a box that has not come within 1.5 s is taken as none."""
        self.d.activate(main)
        self.d.key("alt+d")
        pets = []
        for index in range(10):
            if not self.d.wait(lambda: self.d.windows("^Pet Information$") or not self.alive()
                               or len(self.d.windows("^Pet Shop$")) > 1,
                               WAIT if index < expected else 1.5):
                break
            self.close_reports(main)
            boxes = self.d.windows("^Pet Information$")
            if not boxes or not self.alive():
                break
            box = boxes[0]
            self.d.activate(box)
            text = self.d.copied("ctrl+c", seconds=WAIT)
            pets.append(text.split("\n")[0] if text else "<unreadable>")
            self.d.key("Return")
            self.d.wait(lambda: box not in self.d.windows("^Pet Information$") or
                        not self.alive(), 5)
        return pets

    def read_fields(self, main):
        fields = []
        self.d.activate(main)
        for key in ("alt+n", "alt+t", "alt+b", "alt+o"):
            self.d.key(key)
            text = self.d.copied("ctrl+a", "ctrl+c")
            fields.append(text if text is not None else "")
        return fields

    def execute(self):
        d = self.d
        if not d.wait(lambda: self.main_window() is not None or not self.alive()):
            return self.finish("hung")
        main = self.main_window()
        if main is None or not d.activate(main):
            return self.finish("hung")
        d.type("Rex")
        d.key("Return")
        d.type("Bo")
        d.key("Return")
        if self.point in ("add", "clear", "typing", "tab"):
            d.type("Max")
        if self.point in ("enter_next_box", "copy_in_box"):
            d.key("alt+d")
            if not d.wait(lambda: d.windows("^Pet Information$"), WAIT):
                return self.finish("hung")
            d.activate(d.windows("^Pet Information$")[0])
        time.sleep(0.3)  # the program idle before the allocator is armed
        self.app.send_signal(signal.SIGUSR1)
        key = {"typing": "x", "add": "Return", "clear": "alt+c", "display": "alt+d",
               "enter_next_box": "Return", "copy_in_box": "ctrl+c", "tab": "Tab",
               "alt": "alt", "exit": "Escape"}[self.point]
        if self.point == "copy_in_box":
            d.own_clipboard("\x01none")
        d.key(key)
        self.settle()
        copied = None
        if self.point == "copy_in_box" and self.alive():
            copied = d.run(["xclip", "-o", "-selection", "clipboard"])
        self.close_reports(main)
        shown_in_act = []
        if self.point in ("display", "enter_next_box", "copy_in_box") and self.alive():
            # The boxes the act left open, read and closed one after another.
            for _ in range(5):
                self.settle()
                self.close_reports(main)
                boxes = d.windows("^Pet Information$")
                if not boxes or not self.alive():
                    break
                d.activate(boxes[0])
                text = d.copied("ctrl+c", seconds=WAIT)
                shown_in_act.append(text.split("\n")[0] if text else "<unreadable>")
                d.key("Return")
                d.wait(lambda: boxes[0] not in d.windows("^Pet Information$") or
                       not self.alive(), 5)
        if self.alive():
            self.fields = self.read_fields(main)
            self.close_reports(main)
        if self.alive():
            self.pets = self.read_pets(main, expected=2)
        if self.alive():
            d.activate(main)
            d.key("Escape")
            self.settle()
            self.close_reports(main)
        try:
            self.status = self.app.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.app.kill()
            self.app.wait()
            return self.finish("hung")
        return self.finish(self.judge(copied, shown_in_act))

    def failed(self):
        return os.path.exists(self.fail_log)

    def stderr_lines(self):
        with open(self.log.name, errors="replace") as log:
            return [line.rstrip("\n") for line in log if line.strip()]

    def judge(self, copied, shown_in_act):
        status = self.status
        if status < 0 or status in (134, 139):
            return "crash"
        failure_reported = any(r.startswith(OUT_OF_MEMORY) for r in self.reports)
        if any("Did the X11 server die" in line for line in self.stderr_lines()):
            return "misreport"  # memory ran out, not the server
        if self.fields is None:  # ended during the act or the read back
            if self.point == "exit" and status == 0 and not failure_reported:
                return "right"
            lines = self.stderr_lines()
            return "ended" if status != 0 and lines else "misreport"
        if status != 0:
            return "ended" if self.stderr_lines() else "misreport"
        done_reported = any(r.startswith((DONE, ADDED)) for r in self.reports)
        pets = ["Pet Name: Rex", "Pet Name: Bo"]
        if self.point == "add":
            if self.pets == pets + ["Pet Name: Max"]:
                ok = not failure_reported and self.fields == ["", "", "", ""]
            else:
                ok = self.pets == pets and failure_reported and self.fields[0] == "Max"
        elif self.point == "clear":
            ok = (self.fields == ["", "", "", ""] and not failure_reported) or (
                self.fields[0] == "Max" and failure_reported)
        elif self.point == "typing":
            ok = (self.fields[0] == "Maxx" and not failure_reported) or (
                self.fields[0] == "Max" and failure_reported)
        elif self.point in ("display", "enter_next_box"):
            want = pets if self.point == "display" else pets[1:]
            ok = (shown_in_act == want and not failure_reported) or (
                shown_in_act != want and failure_reported)
        elif self.point == "copy_in_box":
            done = copied is not None and copied.startswith("Pet Name: Rex")
            ok = (done and not failure_reported) or (not done and failure_reported)
        elif self.point == "alt":
            # Alt alone does nothing; the access keys that read the fields
            # back must still move the focus, not type their letters.
            ok = self.fields == ["", "", "", ""]
        elif self.point == "exit":
            ok = failure_reported  # still running after Esc: it must have said why
        else:
            ok = True
        del done_reported
        if self.point != "add" and self.pets != pets:
            ok = False
        return "right" if ok else "misreport"

    def finish(self, outcome):
        if self.alive():
            self.app.kill()
            self.app.wait()
        self.outcome = outcome
        self.stderr = self.stderr_lines()
        os.unlink(self.log.name)
        self.did_fail = self.failed()
        if self.did_fail:
            os.unlink(self.fail_log)
        return self


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("preload")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--n", default="1,2,3,5,8,13,34,89")
    parser.add_argument("--points", default=",".join(POINTS))
    parser.add_argument("--kinds", default="new,malloc")
    parser.add_argument("--modes", default="once,good")
    args = parser.parse_args()
    linked = subprocess.run(["ldd", args.program], capture_output=True, text=True).stdout
    if "libasan" in linked:
        # The address sanitizer's allocator takes every request before the
        # preloaded one, and aborts where memory runs out.
        print(f"memory sweep: skipped: {args.program} is built with the address sanitizer")
        return 77
    runs = collections.deque(
        (point, kind, mode, int(n)) for point in args.points.split(",")
        for kind in args.kinds.split(",") for mode in args.modes.split(",")
        for n in args.n.split(","))
    results = []
    lock = threading.Lock()

    def worker():
        display = Display()
        try:
            while True:
                with lock:
                    if not runs:
                        return
                    job = runs.popleft()
                run = Run(display, args.program, os.path.abspath(args.preload), *job).execute()
                with lock:
                    results.append(run)
                    tail = run.stderr[-1][:150] if run.stderr else ""
                    print(f"{run.point:15} {run.kind:6} {run.mode:4} N={run.n:<3} "
                          f"{run.outcome:9} status={run.status} failed={int(run.did_fail)} "
                          f"reports={[r.replace(chr(10), ' ')[:60] for r in run.reports]} "
                          f"pets={len(run.pets)} stderr={tail!r}", flush=True)
        finally:
            display.close()

    threads = [threading.Thread(target=worker) for _ in range(args.jobs)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    table = collections.Counter((r.point, r.kind, r.mode, r.outcome) for r in results)
    print(f"\n{len(results)} runs")
    for key in sorted(table):
        print(" ".join(f"{part:15}" for part in key), table[key])
    totals = collections.Counter(r.outcome for r in results)
    print("totals:", dict(totals))
    if not any(r.did_fail for r in results):
        print("memory sweep: no request failed in any run: the allocator was never armed")
        return 1
    return 1 if totals["crash"] or totals["hung"] or totals["misreport"] else 0


if __name__ == "__main__":
    sys.exit(main())
