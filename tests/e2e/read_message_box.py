# SPDX-License-Identifier: MIT
"""Finds the "Pet Information" box on the AT-SPI bus, checks what a screen
reader gets of its text, and presses OK. Exits non-zero with a message on failure.
   read_message_box.py short|long"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The bridge answers the older calls (text at offset by boundary) only.
warnings.filterwarnings("ignore", category=DeprecationWarning)

kind = sys.argv[1]
name = "ab\u2400cd" + ("n" * 5000 if kind == "long" else "")
expected = f"Pet Name: {name}\n\nAnimal Type: Dog\nBreed: Beagle\nColor: Brown"


def fail(message):
    print(f"e2e ({kind}): {message}")
    sys.exit(1)


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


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


deadline = time.monotonic() + 30
box = None
while box is None and time.monotonic() < deadline:
    box = find_box()
    if box is None:
        time.sleep(0.2)
if box is None:
    fail('no window "Pet Information" on the accessibility bus within 30 s')

# What is on the screen, as a reader takes it: the box's own label, hidden
# in favour of ours, stays in the tree.
labels = [n for n in walk(box) if n.get_role() == Atspi.Role.LABEL and n.get_name()
          and n.get_state_set().contains(Atspi.StateType.SHOWING)]
texts = [n for n in labels if n.get_name().startswith("Pet Name: ")]
if len(texts) != 1:
    fail(f"expected one label with the message, found {[n.get_name()[:40] for n in labels]}")
label = texts[0]
if label.get_name() != expected:
    fail(f"the label's name is {label.get_name()[:60]!r}... ({len(label.get_name())} characters), "
         f"not the whole message ({len(expected)})")

# The label of a short box and the view of a long one read alike.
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

ok = [n for n in walk(box) if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() == "OK"]
if len(ok) != 1:
    fail("no OK button")
Atspi.Action.do_action(ok[0], 0)  # as a reader's user presses it
print(f"e2e ({kind}): the box reads the whole message through AT-SPI")
