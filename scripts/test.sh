#!/usr/bin/env bash
# Set up, build and run every test.  No display needed.
# Usage: scripts/test.sh [--sanitize]
#   --sanitize  builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer in
#               its own tree (build-asan, or SANITIZE_BUILD_DIR) and runs it; any finding fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--sanitize" ]; then
  build=${SANITIZE_BUILD_DIR:-$here/build-asan}
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  # Debug information for readable reports; optimised enough that the suite stays quick.
  # Benchmarks are left out: they only print measurements.
  "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQRV47_BUILD_BENCH=OFF -DQRV47_HARDENING=OFF
  export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
else
  build=${BUILD_DIR:-$here/build}
  "$here/scripts/setup.sh" "$build"
fi
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)"
