#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a Wine prefix ready for the tests: created now, so that its one-time
# messages land nowhere else, and with the fonts in the system's font folder:
# Wine's own Tahoma, the font of Windows' dialogs, which Wine loads from
# there only, and DejaVu Sans for the scripts Wine's Tahoma lacks (Arabic,
# Hebrew), as Windows' own fonts have them.   wine_prefix.sh PREFIX
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=${WINEDEBUG:--all}
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  wine wineboot --init >/dev/null 2>&1
  wineserver --wait
fi
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$fonts/"
