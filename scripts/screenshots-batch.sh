#!/usr/bin/env bash
# Pictures of the batch dialog ("Pager Program" in batch mode) after two quiet good pagers,
# at the design size and on a high-density screen (QT_SCALE_FACTOR=2), taken under a virtual
# X server into docs/screenshots/.  Needs a built tree (BUILD_DIR, default build/).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/virtual-display.sh" 1600x1200

# shoot NAME SCALE: starts the window, opens a batch with capcode 1 increased, unticks
# "confirm each good pager", writes two pagers with the space bar and saves the dialog.
shoot() {
  local name=$1 scale=$2
  # A data folder of its own: no default.tbl or settings left by the last picture.
  XDG_DATA_HOME=$tmp/$name QT_SCALE_FACTOR=$scale "$build/src/ui/qrv47" --simulate="$tmp/$name.bin" \
    >"$tmp/app.log" 2>&1 &
  app=$!
  local win
  win=$(xdotool search --sync --name "Morvane" | head -1)
  sleep 6  # the splash closes 5 s after the load step
  eval "$(xdotool getwindowgeometry --shell "$win")"
  local menu=$((HEIGHT - 450 * scale))
  # Design pixels of the client area: "1st Capcode Auto Increase", then "Write Mode".
  xdotool mousemove --window "$win" $((405 * scale)) $((menu + 142 * scale)) click 1
  sleep 0.5
  xdotool mousemove --window "$win" $((523 * scale)) $((menu + 14 * scale)) click 1
  sleep 0.5
  xdotool key space
  local dialog
  dialog=$(xdotool search --sync --name '^Pager Program$' | head -1)
  sleep 1
  xdotool mousemove --window "$dialog" $((28 * scale)) $((173 * scale)) click 1
  sleep 0.5
  xdotool windowactivate "$dialog" 2>/dev/null || true
  xdotool key space
  sleep 2
  xdotool key space
  sleep 2
  import -window "$dialog" "$out/$name.png"
  echo "$out/$name.png"
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
}

shoot batch-dialog 1
shoot batch-dialog-scale2 2
