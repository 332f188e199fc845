#!/usr/bin/env bash
# Set up, build and start the window.  Arguments are passed on to it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/setup.sh" "$build"
exec "$build/src/ui/qrv47" "$@"
