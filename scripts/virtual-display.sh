# shellcheck shell=bash
# Sourced by the screenshot scripts: a virtual X server on a free display, a scratch folder
# ($tmp) for the program's data, and both removed on exit, with the program the caller
# started ($app).  Argument: the screen size, WIDTHxHEIGHT.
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
