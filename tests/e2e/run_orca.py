# SPDX-License-Identifier: MIT
"""Runs the Orca screen reader with its debug log written line by line to
LOG, as its own launcher does with --debug-file, but without that launcher's
look for other Orca processes of the same user, which on a shared machine
finds another session's reader and refuses to start.
   run_orca.py LOG"""
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1, encoding="utf-8")  # noqa: SIM115

from orca import orca  # noqa: E402  (the debug settings first)

# The settings manager as the launcher of each release reaches it: Orca 43
# through orca.getSettingsManager(); Orca 48 through its own module's
# get_manager(), with its methods in snake case.
if hasattr(orca, "getSettingsManager"):
    manager = orca.getSettingsManager()
    manager.activate(None, {})
    sys.path.insert(0, manager.getPrefsDir())
else:
    from orca import settings_manager  # noqa: E402

    manager = settings_manager.get_manager()
    manager.activate(None, {})
    sys.path.insert(0, manager.get_prefs_dir())
sys.exit(orca.main())
