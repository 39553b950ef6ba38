# SPDX-License-Identifier: MIT
"""Listens on the AT-SPI bus, as a screen reader does, while keys typed
through the X server add and clear pets, and checks that each Add and Clear
ends with what a reader needs to present Pet Name as after any focus move:
Pet Name's focus reported after every box was emptied, and no caret report of
Pet Name left over from the emptying once its focus is reported (a reader
takes that caret report for the focus move and presents nothing); and, first,
that no text box is reported as the controller of another object. Exits
non-zero with a message on failure.
   focus_after_clear.py"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from atspi_tree import walk  # noqa: E402

BOXES = ("Pet Name", "Animal Type", "Breed", "Color")
events = []  # (type, source name, detail1), in the order of arrival
failures = []


def fail(message):
    print(f"focus after clear: {message}")
    sys.exit(1)


def on_event(event):
    try:
        name = event.source.get_name()
    except GLib.Error:
        name = None
    events.append((event.type, name, event.detail1))


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def find_boxes():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        found = {n.get_name(): n for n in walk(app) if n.get_role() == Atspi.Role.ENTRY
                 or n.get_role() == Atspi.Role.TEXT}
        if all(name in found for name in BOXES):
            return found
    return None


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1)


def wait_until(condition, what):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        pump()
        if condition():
            return
        time.sleep(0.02)
    fail(f"{what} within 10 s")


def keys(*args):
    subprocess.run(["xdotool", *args], check=True)


listener = Atspi.EventListener.new(on_event)
for kind in ("object:state-changed:focused", "object:text-caret-moved",
             "object:text-changed:delete"):
    listener.register(kind)

deadline = time.monotonic() + 30
boxes = None
while boxes is None and time.monotonic() < deadline:
    boxes = find_boxes()
    if boxes is None:
        time.sleep(0.2)
if boxes is None:
    fail("no window with the four text boxes on the accessibility bus within 30 s")
pet_name = boxes["Pet Name"]


def relations_of(node):
    return [(r.get_relation_type(), r.get_target(j)) for r in node.get_relation_set()
            for j in range(r.get_n_targets())]


# Relations as the toolkit gives its stock widgets: a text box is labelled by
# its label (and its frame) and controls nothing; a button controls the
# window whose handler its click runs, as a stock program's button does.
for name, box in boxes.items():
    controls = [target.get_name() for kind, target in relations_of(box)
                if kind == Atspi.RelationType.CONTROLLER_FOR]
    if controls:
        failures.append(f"the text box {name} is reported as controller of {controls}")


def fill(to_go):
    """Types a pet name and an animal type, then the keys in to_go (Tab to
    walk on), and waits until the window has them."""
    keys("type", "--delay", "0", "Rex")
    keys("key", "Tab")
    keys("type", "--delay", "0", "Dog")
    wait_until(lambda: text_of(boxes["Animal Type"]) == "Dog", "Animal Type did not read Dog")
    if to_go:
        keys("key", *to_go)


def act(label, key, focus_was_in_pet_name):
    """Sends key, waits until the window has handled it, and checks what came
    over the bus from the key on; a finding is kept, and the next case run."""
    pump()
    start = len(events)
    keys("key", key)

    def handled():
        if text_of(pet_name) != "":
            return False
        # Pet Name's text reads empty from the window once the handler has
        # run; where the focus moves, its report is the sign instead (the
        # box may have been empty before).
        return focus_was_in_pet_name or any(
            e == ("object:state-changed:focused", "Pet Name", 1) for e in events[start:])
    wait_until(handled, f"{label}: the fields were not emptied")
    # The window's answer came after everything it sent while handling the
    # key: that is all queued now.
    text_of(pet_name)
    pump()
    seen = events[start:]
    problem = judge(seen)
    if problem:
        failures.append(f"{label}: {problem}; the bus carried {seen}")
    print(f"focus after clear: {label}: {problem or 'ok'}")


def judge(seen):
    focus = [i for i, e in enumerate(seen) if e == ("object:state-changed:focused", "Pet Name", 1)]
    if not focus:
        return "no focus reported for Pet Name after the fields were emptied"
    last_focus = focus[-1]
    deletes = [i for i, e in enumerate(seen) if e[0] == "object:text-changed:delete"
               and e[1] in BOXES]
    if deletes and deletes[-1] > last_focus:
        return "a box was emptied after Pet Name's focus was reported"
    carets = [i for i, e in enumerate(seen) if e[0] == "object:text-caret-moved"
              and e[1] == "Pet Name"]
    if carets and carets[-1] < last_focus:
        return ("Pet Name's caret report from the emptying comes before its focus report, "
                "with none after it")
    return None


# Add from Animal Type with the fields empty, then with them filled.
keys("key", "Tab")
wait_until(lambda: any(e == ("object:state-changed:focused", "Animal Type", 1) for e in events),
           "Tab did not reach Animal Type")
act("Alt+A in Animal Type, empty fields", "alt+a", False)
fill([])
act("Alt+A in Animal Type", "alt+a", False)
# Enter typed in Pet Name: the focus stays where it was.
keys("type", "--delay", "0", "Rex")
wait_until(lambda: text_of(pet_name) == "Rex", "Pet Name did not read Rex")
act("Enter in Pet Name", "Return", True)
# Clear from a button: Add Pet, three tabs on from Animal Type.
fill(["Tab", "Tab", "Tab"])
wait_until(lambda: any(e[0] == "object:state-changed:focused" and e[1] == "Add Pet" and e[2] == 1
                       for e in events), "Tab did not reach Add Pet")
act("Alt+C on Add Pet", "alt+c", False)

if failures:
    fail("\n  ".join(["what a screen reader is told is wrong:"] + failures))
