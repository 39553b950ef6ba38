# SPDX-License-Identifier: MIT
"""A GTK 3 window whose whole area is the source of a text drag, driven
through its standard streams, for the drop tests:
   gtk_drag_source.py X Y
Its window (200x100) is placed at X,Y on the screen. It reads commands on
stdin, one a line:
   text STRING       the next drag carries STRING
   repeat COUNT CHAR the next drag carries CHAR COUNT times
and says on stdout, one line each:
   ready             the window is shown
   text LENGTH       the text of the next drag is set
   begin             a drag has begun
   accepted          a window under the pointer takes the drop (as the
                     pointer's shape shows a person)
   end dropped|refused|failed REASON   the drag is over
GTK sends a text longer than the X server takes at once in chunks (INCR)."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


class Source:
    def __init__(self, x, y):
        self.text = ""
        self.failure = None
        self.window = Gtk.Window(title="Drag Source")
        self.window.set_default_size(200, 100)
        self.window.move(x, y)
        self.window.connect("destroy", Gtk.main_quit)
        area = Gtk.EventBox()
        area.add(Gtk.Label(label="drag me"))
        area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
        area.drag_source_add_text_targets()
        area.connect("drag-begin", self.begun)
        area.connect("drag-data-get", self.data_asked)
        area.connect("drag-failed", self.failed)
        area.connect("drag-end", self.ended)
        self.window.add(area)
        self.mapped = self.window.connect("map-event", self.first_map)
        GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, self.command)
        self.window.show_all()

    def first_map(self, *_):
        self.window.disconnect(self.mapped)
        say("ready")
        return False

    def command(self, stream, condition):
        line = stream.readline()
        if not line:
            Gtk.main_quit()
            return False
        word, _, rest = line.rstrip("\n").partition(" ")
        if word == "text":
            self.text = rest
        elif word == "repeat":
            count, char = rest.split(" ", 1)
            self.text = char * int(count)
        else:
            say(f"unknown command {word}")
            return True
        say(f"text {len(self.text)}")
        return True

    def begun(self, _widget, context):
        self.failure = None
        context.connect("action-changed", self.action_changed)
        say("begin")

    @staticmethod
    def action_changed(_context, action):
        if action != 0:
            say("accepted")

    def data_asked(self, _widget, _context, selection, _info, _time):
        selection.set_text(self.text, -1)

    def failed(self, _widget, _context, result):
        self.failure = result.value_nick
        return False

    def ended(self, _widget, context):
        if self.failure is not None:
            say(f"end failed {self.failure}")
        elif Gdk.drag_drop_succeeded(context):
            say("end dropped")
        else:
            say("end refused")


Source(int(sys.argv[1]), int(sys.argv[2]))
Gtk.main()
