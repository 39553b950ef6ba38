# SPDX-License-Identifier: MIT
"""Starts SHOW_MESSAGE_BOX as a screen reader finds a program: with a
listener for events on the AT-SPI bus, which makes the program's bridge
report its keys too. Finds the "Pet Information" box on the bus, checks what
a screen reader gets of its text (and, in the long box, of the keypad's
keys), presses OK and requires the program to end with status 0. Exits
non-zero with a message on failure.
   read_message_box.py short|long SHOW_MESSAGE_BOX LOG"""
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_tree import walk  # noqa: E402
import pyatspi  # noqa: E402

# The bridge answers the older calls (text at offset by boundary) only.
warnings.filterwarnings("ignore", category=DeprecationWarning)

kind, program, log = sys.argv[1:4]
name = "ab\u2400cd" + ("n" * 5000 if kind == "long" else "")
expected = f"Pet Name: {name}\n\nAnimal Type: Dog\nBreed: Beagle\nColor: Brown"


app = None


def x_server_answers():
    try:
        return subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                              timeout=30).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def fail(message):
    print(f"e2e ({kind}): {message}")
    # A failure on a lost X server is not the program's: say which it was.
    print(f"e2e ({kind}): the X server {'answers' if x_server_answers() else 'does not answer'}")
    if app is not None:
        app.kill()
        with open(log, encoding="utf-8", errors="replace") as output:
            print("program output:", output.read(), sep="\n")
    sys.exit(1)


def find_box():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        for node in walk(app):
            if node.get_name() == "Pet Information" and node.get_role() in (
                Atspi.Role.ALERT, Atspi.Role.DIALOG, Atspi.Role.FRAME, Atspi.Role.WINDOW):
                return node
    return None


# Registered before the program starts, so that its bridge, which asks for
# the listeners when it starts, sends its keys from the first one on.
pyatspi.Registry.registerEventListener(lambda event: None, "object:state-changed:focused")
with open(log, "w", encoding="utf-8") as output:
    app = subprocess.Popen([program, kind], stdout=output, stderr=subprocess.STDOUT)

deadline = time.monotonic() + 60
box = None
while box is None and time.monotonic() < deadline:
    box = find_box()
    if box is None:
        time.sleep(0.2)
if box is None:
    fail('no window "Pet Information" on the accessibility bus within 60 s')
# Read as an alert, as the toolkit's own message box is.
if box.get_role() != Atspi.Role.ALERT:
    fail(f"the box's role is {box.get_role_name()}, not alert")

# What is on the screen, as a reader takes it: the message is one piece of
# static text (a label to AT-SPI), the box's one view.
labels = [n for n in walk(box) if n.get_role() == Atspi.Role.LABEL and n.get_name()
          and n.get_state_set().contains(Atspi.StateType.SHOWING)]
texts = [n for n in labels if n.get_name().startswith("Pet Name: ")]
if len(texts) != 1:
    fail(f"expected one label with the message, found {[n.get_name()[:40] for n in labels]}")
label = texts[0]
if label.get_name() != expected:
    fail(f"the label's name is {label.get_name()[:60]!r}... ({len(label.get_name())} characters), "
         f"not the whole message ({len(expected)})")

# The view of a short box and of a long one read alike.
if "Text" not in label.get_interfaces():
    fail("the message has no Text interface")
text = Atspi.Text
count = text.get_character_count(label)
if count != len(expected):
    fail(f"character count {count}, expected {len(expected)}")
whole = text.get_text(label, 0, -1)
if whole != expected:
    fail(f"get_text gives {len(whole)} characters, not the message")
line = text.get_text_at_offset(label, count - 3, Atspi.TextBoundaryType.LINE_START)
if line.content != "Color: Brown":
    fail(f"the last line reads {line.content!r}")
first = text.get_text_at_offset(label, 0, Atspi.TextBoundaryType.LINE_START)
if kind == "short" and first.content != "Pet Name: ab\u2400cd\n":
    fail(f"the first line reads {first.content!r}")
if kind == "long":
    second = text.get_text_at_offset(label, first.end_offset,
                                     Atspi.TextBoundaryType.LINE_START)
    if first.content != "Pet Name: " or not second.content.startswith("ab\u2400cdnnn") \
            or len(second.content) > 200:
        fail(f"the first lines as laid out read {first.content!r}, {second.content[:60]!r}")
word = text.get_text_at_offset(label, 1, Atspi.TextBoundaryType.WORD_START)
if word.content.strip() != "Pet":
    fail(f"the first word reads {word.content!r}")



def keypad_reaches_listener():
    """In the long box, a screen reader's review keys on the keypad (KP_8,
    KP_9, KP_2, KP_3; with Num Lock off, as in a reader's desktop layout,
    KP_Up, KP_Prior, KP_Down, KP_Next) typed through the X server: a
    keystroke listener on the bus, registered as a screen reader registers
    it, must get each press and each release; the keys, which it does not
    consume, must still scroll the view (its first shown character moves on)."""
    from gi.repository import GLib

    keys = ["KP_Up", "KP_Prior", "KP_Down", "KP_Next"]
    codes = {}
    for row in subprocess.run(["xmodmap", "-pke"], check=True, capture_output=True,
                              text=True).stdout.splitlines():
        code, _, syms = row.partition("=")
        for key in keys:
            if key in syms.split()[:1]:
                codes[int(code.split()[1])] = key
    if len(codes) != len(keys):
        fail(f"the keypad's keys are not in the keyboard map: {codes}")
    seen = []

    def on_key(event):
        if event.hw_code in codes:
            pressed = event.type == pyatspi.KEY_PRESSED_EVENT
            seen.append((codes[event.hw_code], "press" if pressed else "release"))
        if len(seen) == 2 * len(keys):
            GLib.idle_add(pyatspi.Registry.stop)
        return False  # not consumed: the program still gets the key

    def top_offset():
        extents = label.get_extents(Atspi.CoordType.SCREEN)
        return text.get_offset_at_point(label, extents.x + 2, extents.y + 2,
                                        Atspi.CoordType.SCREEN)

    # Keys typed once the box is the active window, as a person's would be.
    deadline = time.monotonic() + 60
    while True:
        box.clear_cache()
        if box.get_state_set().contains(Atspi.StateType.ACTIVE):
            break
        if time.monotonic() > deadline:
            fail("the box did not become the active window within 60 s")
        time.sleep(0.05)
    before = top_offset()
    pyatspi.Registry.registerKeystrokeListener(
        on_key, mask=pyatspi.allModifiers(),
        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)

    def type_keys():
        subprocess.run(["xdotool", "key", "--delay", "50"] + keys, check=True)
        return False

    GLib.idle_add(type_keys)
    GLib.timeout_add_seconds(60, pyatspi.Registry.stop)  # the failure's bound only
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterKeystrokeListener(
        on_key, mask=pyatspi.allModifiers(),
        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))
    wanted = [(key, kind) for key in keys for kind in ("press", "release")]
    if sorted(seen) != sorted(wanted):
        missing = [k for k in wanted if k not in seen]
        fail(f"the keystroke listener got {seen}; missing {missing}")
    after = top_offset()
    if after <= before:
        fail(f"the keypad's Down and Page Down did not scroll: first shown offset {before}, "
             f"then {after}")
    print(f"e2e ({kind}): the keystroke listener got every press and release of {keys}; "
          f"the view scrolled from offset {before} to {after}")


if kind == "long":
    keypad_reaches_listener()

ok = [n for n in walk(box) if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() == "OK"]
if len(ok) != 1:
    fail("no OK button")
Atspi.Action.do_action(ok[0], 0)  # as a reader's user presses it
try:
    status = app.wait(timeout=60)
except subprocess.TimeoutExpired:
    fail("the box did not close on OK within 60 s")
if status != 0:
    fail(f"the program ended with status {status}")
print(f"e2e ({kind}): the box reads the whole message through AT-SPI")
