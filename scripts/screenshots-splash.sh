#!/usr/bin/env bash
# Pictures of the splash and the About window of the USB link (the longer product name) on a
# high-density screen (QT_SCALE_FACTOR=2), taken under a virtual X server into
# docs/screenshots/.  Needs a built tree (BUILD_DIR, default build/).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/virtual-display.sh" 1600x1200

QT_SCALE_FACTOR=2 "$build/src/ui/qrv47" --link usb --simulate >"$tmp/app.log" 2>&1 &
app=$!
splash=$(xdotool search --sync --name '^QRV47B\(USB\) Programmer$' | head -1)
sleep 0.3
import -window "$splash" "$out/splash-usb-scale2.png"
echo "$out/splash-usb-scale2.png"
win=$(xdotool search --sync --name '^Morvane' | head -1)
sleep 6  # the splash closes 5 s after the load step
xdotool windowfocus --sync "$win"
sleep 0.3
xdotool key --window "$win" alt+h
sleep 0.5
xdotool key Down Return
about=$(xdotool search --sync --name '^About $' | head -1)
sleep 0.5
import -window "$about" "$out/about-usb-scale2.png"
echo "$out/about-usb-scale2.png"
