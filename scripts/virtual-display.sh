# shellcheck shell=bash
# Sourced by the screenshot scripts, with $here set to the project: the built tree ($build,
# BUILD_DIR or build/), the pictures' folder ($out), a virtual X server on a free display, a
# scratch folder ($tmp) for the program's data, and both removed on exit, with the program the
# caller started ($app).  Argument: the screen size, WIDTHxHEIGHT.
# shellcheck disable=SC2034  # build and out are for the scripts that source this file
build=${BUILD_DIR:-$here/build}
# shellcheck disable=SC2034
out=$here/docs/screenshots
bash "$here/scripts/install-packages.sh" xvfb xdotool imagemagick x11-utils
mkdir -p "$out"
tmp=$(mktemp -d)
display=:$((200 + RANDOM % 300))
Xvfb "$display" -screen 0 "${1:-1600x1200}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export DISPLAY=$display XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp
sleep 1
