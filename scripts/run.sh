#!/usr/bin/env bash
# Set up, build and start the program.  Arguments are passed on to it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/setup.sh" "$build"
if [ -x "$build/src/ui/qrv47" ]; then
  exec "$build/src/ui/qrv47" "$@"
fi
# Until the window exists, the command-line tool shows the default image.
if [ $# -eq 0 ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  "$build/src/cli/qrv47ctl" new "$tmp/default.tbl"
  "$build/src/cli/qrv47ctl" show "$tmp/default.tbl"
else
  exec "$build/src/cli/qrv47ctl" "$@"
fi
