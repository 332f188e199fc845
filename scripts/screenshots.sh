#!/usr/bin/env bash
# Regenerates the README's pictures of the window (docs/screenshots/) on a virtual display:
# the window at its design size and at twice the width and one and a half times the height,
# and the function-bit and mail-drop dialogs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/virtual-display.sh" 1600x1200

"$build/src/ui/qrv47" --simulate="$tmp/pager.bin" &
app=$!
win=$(xdotool search --sync --name '^Morvane' | head -1)
sleep 1
shot() { sleep 0.7; import -window "$1" "$out/$2"; echo "$out/$2"; }
shot "$win" window.png

# The menu bar lies above the 634 x 450 client area.
height=$(xwininfo -id "$win" | awk '/^ *Height:/ {print $2}')
menu=$((height - 450))

# Dialogs, opened with the mouse: "Fun. Bit" of capcode 1 and "Msg Status / Select".
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
click 198 $((menu + 21 + 248 + 16 + 11))
dialog=$(xdotool search --sync --name '^Capcode Function Bit Setting$' | head -1)
shot "$dialog" function-bits.png
xdotool windowactivate "$dialog" 2>/dev/null || true; xdotool key Escape
sleep 0.5
click 575 $((menu + 21 + 2 + 18 + 31))
dialog=$(xdotool search --sync --name '^Personal and Mail Drop Status Control$' | head -1)
shot "$dialog" mail-drops.png
xdotool windowactivate "$dialog" 2>/dev/null || true; xdotool key Escape
sleep 0.5

xdotool windowsize "$win" $((634 * 2)) $((450 * 3 / 2 + menu))
shot "$win" window-2x1.5.png

# The alerts and prompt pages and the Russian keyboard, each at every size.
kill "$app"
wait "$app" 2>/dev/null || true
app=""
bash "$here/scripts/screenshots-pages.sh"
bash "$here/scripts/screenshots-batch.sh"
bash "$here/scripts/screenshots-splash.sh"
