# SPDX-License-Identifier: MIT
"""Runs the Orca screen reader through its own launcher, as `orca` does,
with its debug log written line by line to LOG (the launcher's --debug-file
writes it in blocks, which a test waiting for a line cannot use), and
without the launcher's look for other Orca processes of the same user,
which on a shared machine finds another session's reader and refuses to
start. Through the launcher, each release prepares its settings its own way
(Orca 43 and 48 through a settings manager, each spelled differently; Orca
51 through GSettings).
   run_orca.py LOG"""
import importlib.machinery
import importlib.util
import shutil
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1, encoding="utf-8")  # noqa: SIM115

loader = importlib.machinery.SourceFileLoader("orca_launcher", shutil.which("orca"))
launcher = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(launcher)
# The look for other readers, as Orca 43 and 48 (otherOrcas) and 51
# (other_orcas) name it: none.
for name in ("otherOrcas", "other_orcas"):
    if hasattr(launcher, name):
        setattr(launcher, name, lambda: [])
sys.argv = sys.argv[:1]
sys.exit(launcher.main())
