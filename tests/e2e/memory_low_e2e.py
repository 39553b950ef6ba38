#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Memory low, as a person meets it, in a private X server under openbox.

Two pets are added with real keys; then the preloaded failing allocator
(tests/toolkit/errors/failing_allocator_preload.cpp) makes one request fail,
which spends the program's reserve, and from then on every large request,
so that the reserve cannot be taken back. What must hold then:
  - the box "Memory is low. ..." opens exactly once, titled as the window,
    and its own keys work (Ctrl+C copies its text, Enter closes it) without
    a beep;
  - typing into Pet Name, Alt+A, Enter and Alt+D are each refused with a
    beep (the X server's bell, which also tells a refused key from a lost
    one) and open nothing;
and then, in one run each:
  end   Esc ends the program with status 0;
  heal  once memory is back (SIGUSR2 heals the allocator), the next keys
        type and Add adds, without a beep: Pet Name reads back as typed
        after memory came back (nothing typed while it was low landed), and
        Display shows the two pets and the new one.
and in both, nothing on stderr.
    memory_low_e2e.py PROGRAM PRELOAD BELL_WATCH
Exits 1 when anything does not hold; 77 (skipped) for a program built with
the address sanitizer.
"""

import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from memory_sweep import WAIT, Display, Run  # noqa: E402

LOW_TEXT = ("Run-time error:\n\nMemory is low. Until some is free, nothing more is added, shown"
            " or typed; the pets recorded are kept, and Esc ends the program.")
# Larger than any request the program makes in its use here, and no larger
# than its reserve, whose taking back then fails.
LARGE = 4 << 20


class Bells:
    """Counts the bells rung on the display, apart from its own marks."""

    def __init__(self, display, watcher):
        self.display, self.watcher = display, watcher
        self.count = 0
        self.marks = 0
        self.lock = threading.Lock()
        self.process = subprocess.Popen([watcher], env=display.env, stdout=subprocess.PIPE,
                                        text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("the bell watcher did not start")
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            if line.strip() == "bell":
                with self.lock:
                    self.count += 1

    def now(self):
        with self.lock:
            return self.count - self.marks

    def settled(self):
        """The bells rung so far, once every bell asked of the server before
        now has come: a bell of its own rung after them marks the end."""
        with self.lock:
            before = self.count
        self.display.run([self.watcher, "ring"])
        if not self.display.wait(lambda: self.count > before):
            raise RuntimeError("the bell watcher's own bell did not come")
        with self.lock:
            self.marks += 1
        return self.now()

    def close(self):
        self.process.kill()
        self.process.wait()


class PatientDisplay(Display):
    """Display, whose activation asks again until the window has the focus:
    a window manager on a busy machine can take longer than one asking."""

    def activate(self, window):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if super().activate(window):
                return True
        return False


class Check:
    def __init__(self, scenario):
        self.scenario = scenario
        self.failures = []

    def that(self, holds, what):
        print(f"{self.scenario}: {'ok  ' if holds else 'FAIL'} {what}", flush=True)
        if not holds:
            self.failures.append(what)
        return holds


def boxes_titled_as_window(d, main):
    return [w for w in d.windows("^Pet Shop$") if w != main]


def refused(d, bells, run, key, check):
    """Presses KEY and waits for the bell that says it was refused."""
    before = bells.now()
    d.key(key)
    rang = d.wait(lambda: bells.now() > before or not run.alive())
    run.settle()
    return check.that(rang and run.alive(), f"{key} refused with a beep")


def esc_ends(d, run, check):
    """Esc in the window: the program ends, with status 0."""
    d.key("Escape")
    try:
        run.status = run.app.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        run.status = None
    check.that(run.status == 0, f"Esc ends the program with status 0: {run.status}")


def scenario(name, program, preload, watcher):
    check = Check(name)
    d = PatientDisplay()
    bells = Bells(d, watcher)
    run = Run(d, program, preload, name, "malloc", "once", 1,
              extra_env={"PETSHOP_FAIL_AT_LEAST": str(LARGE)})
    try:
        if not check.that(d.wait(lambda: run.main_window() is not None or not run.alive()),
                          "the window opens"):
            return check
        main = run.main_window()
        d.activate(main)
        d.type("Rex")
        d.key("Return")
        d.type("Bo")
        d.key("Return")
        # Read back before memory runs out: both keys' work is done by then.
        pets = run.read_pets(main, expected=2)
        check.that(pets == ["Pet Name: Rex", "Pet Name: Bo"], f"two pets added: {pets}")
        d.activate(main)
        d.key("alt+n")
        run.settle()

        run.app.send_signal(signal.SIGUSR1)
        # The one request that fails comes with the program's next work; a
        # Shift, which types nothing, makes some if none comes of itself.
        deadline = time.monotonic() + WAIT
        while not run.failed() and time.monotonic() < deadline and run.alive():
            if not d.wait(lambda: run.failed(), 1):
                d.key("shift")
        if not check.that(run.failed(), "a request failed once armed"):
            return check
        if not check.that(d.wait(lambda: boxes_titled_as_window(d, main) or not run.alive()),
                          "a box opens"):
            return check
        before = bells.settled()
        run.close_reports(main)
        check.that(run.reports == [LOW_TEXT], f"the box says memory is low: {run.reports}")
        check.that(bells.settled() == before, "the box's keys (Ctrl+C, Enter) are not refused")

        d.activate(main)
        low_at = bells.settled()
        keys = ("Z", "e", "d", "alt+a", "Return", "alt+d")
        for key in keys:
            if not refused(d, bells, run, key, check):
                return check  # what comes after reads a state the key changed
        check.that(not d.windows("^Pet Information$"), "Display shows nothing")
        check.that(not boxes_titled_as_window(d, main), "no box opens again")

        if name == "end":
            esc_ends(d, run, check)
            beeps = bells.settled() - low_at
            check.that(beeps == len(keys), f"one beep for each refused key: {beeps}")
            return check

        beeps = bells.settled() - low_at
        check.that(beeps == len(keys), f"one beep for each refused key: {beeps}")
        run.app.send_signal(signal.SIGUSR2)
        before = bells.now()
        d.activate(main)
        d.type("Max")
        fields = run.read_fields(main)
        check.that(fields == ["Max", "", "", ""], f"typing works again: {fields}")
        d.activate(main)
        d.key("Return")
        pets = run.read_pets(main, expected=3)
        check.that(pets == ["Pet Name: Rex", "Pet Name: Bo", "Pet Name: Max"],
                   f"Add adds again, the pets kept: {pets}")
        check.that(bells.settled() == before, "nothing refused once memory is back")
        run.close_reports(main)
        check.that(run.reports == [LOW_TEXT], f"no box but the first: {run.reports}")
        d.activate(main)
        esc_ends(d, run, check)
        return check
    finally:
        run.finish("")
        check.that(not run.stderr, f"nothing on stderr: {run.stderr[-3:]}")
        bells.close()
        d.close()


def main():
    if len(sys.argv) != 4:
        print("usage: memory_low_e2e.py PROGRAM PRELOAD BELL_WATCH", file=sys.stderr)
        return 2
    program, preload, watcher = (os.path.abspath(a) for a in sys.argv[1:])
    linked = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    if "libasan" in linked:
        # The address sanitizer's allocator takes every request before the
        # preloaded one.
        print(f"memory low: skipped: {program} is built with the address sanitizer")
        return 77
    failures = []
    for name in ("end", "heal"):
        failures += [f"{name}: {what}" for what in scenario(name, program, preload,
                                                            watcher).failures]
    print("memory low:", "; ".join(failures) if failures else "all held")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
