#!/usr/bin/env bash
# Sets up and builds only what it runs, then starts it (the tests and benchmarks are left for
# scripts/test.sh, in the same build tree):
#   scripts/run.sh [ARGS...]         the window, qrv47, with ARGS
#   scripts/run.sh --cli [ARGS...]   qrv47ctl with ARGS
# The manual pages are built too, so that `cmake --install build` works after either.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
program=src/ui/qrv47
targets="qrv47 qrv47ctl qrv47_docs"
if [ "${1:-}" = "--cli" ]; then
  shift
  program=src/cli/qrv47ctl
  targets="qrv47ctl qrv47_docs"
fi
if [ ! -x "$build/$program" ]; then
  echo "run.sh: building $targets in $build (the first build takes a few minutes)" >&2
fi
SETUP_TARGETS=$targets bash "$here/scripts/setup.sh" "$build"
exec "$build/$program" "$@"
