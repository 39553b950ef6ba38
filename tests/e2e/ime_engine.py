# SPDX-License-Identifier: MIT
"""An ibus input method for the tests: registered with the running
ibus-daemon as the engine "petshop-test", it commits a text of its own on a
chosen key and passes every other key through. Each COMMIT is KEY=TEXT, or
KEY=TEXT*COUNT for TEXT repeated COUNT times (F2=i*100000000); KEY is an
X key name (F2). Prints one line when it is registered, one when the daemon
makes an engine of it (the focus came to a program's field), and one after
each commit is sent, so that a test can wait for each.
   ime_engine.py COMMIT..."""
import sys

import gi

gi.require_version("IBus", "1.0")
from gi.repository import GLib, GObject, IBus  # noqa: E402

NAME = "petshop-test"


def parse(commit):
    key, sep, text = commit.partition("=")
    keyval = IBus.keyval_from_name(key)
    if not sep or not text or keyval == IBus.KEY_VoidSymbol:
        sys.exit(f"ime_engine: {commit!r} is not KEY=TEXT or KEY=TEXT*COUNT")
    unit, star, count = text.rpartition("*")
    if star and unit and count.isdigit():
        text = unit * int(count)
    return keyval, (key, text)


commits = dict(parse(c) for c in sys.argv[1:])
if not commits:
    sys.exit(__doc__)


def say(line):
    print(f"ime_engine: {line}", flush=True)


class Engine(IBus.Engine):
    __gtype_name__ = "PetshopTestEngine"

    def __init__(self, **properties):
        super().__init__(**properties)
        say("engine made")

    def do_process_key_event(self, keyval, keycode, state):
        commit = commits.get(keyval)
        if state & (IBus.ModifierType.CONTROL_MASK | IBus.ModifierType.MOD1_MASK):
            return False  # Ctrl+X, Alt+K...: the program's
        if commit is None or state & IBus.ModifierType.RELEASE_MASK:
            # A release of a committing key is taken too: the program gets
            # nothing of that key but the text.
            return commit is not None
        key, text = commit
        self.commit_text(IBus.Text.new_from_string(text))
        # Sent once the connection has written it out: a commit that the
        # program never shows is then not one that was never sent.
        self.get_connection().flush_sync(None)
        say(f"committed {len(text)} characters on {key}")
        return True


bus = IBus.Bus()
if not bus.is_connected():
    sys.exit("ime_engine: no ibus-daemon to register with")
loop = GLib.MainLoop()
bus.connect("disconnected", lambda _bus: loop.quit())
factory = IBus.Factory.new(bus.get_connection())
factory.add_engine(NAME, GObject.type_from_name(Engine.__gtype_name__))
component = IBus.Component.new(
    "org.freedesktop.IBus.PetshopTest", "Pet Shop's test input method", "1.0", "MIT",
    "Pet Shop", "", "", "")
component.add_engine(IBus.EngineDesc.new(
    NAME, "Pet Shop test", "Commits texts of a chosen length", "en", "MIT", "Pet Shop", "",
    "us"))
if not bus.register_component(component):
    sys.exit("ime_engine: ibus-daemon refused the component")
say(f"registered {NAME}")
loop.run()
