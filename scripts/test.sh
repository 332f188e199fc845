#!/usr/bin/env bash
# Set up, build and run every test.  No display needed.
# Usage: scripts/test.sh [--sanitize | --tsan]
#   --sanitize  builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer in
#               its own tree (build-asan, or SANITIZE_BUILD_DIR) and runs it; any finding fails.
#   --tsan      builds what runs threads (the register, the station, the gang's boards, the
#               signal handling) with ThreadSanitizer in its own tree (build-tsan, or
#               TSAN_BUILD_DIR) and runs those tests; any report, in a test or in a qrv47ctl it
#               starts, fails.
set -euo pipefail
ctest_options=()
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
  # The fault campaign plays minutes of a shop in the plain run; here it would only add its
  # minutes again.
  ctest_options=(-LE campaign)
elif [ "${1:-}" = "--tsan" ]; then
  build=${TSAN_BUILD_DIR:-$here/build-tsan}
  flags="-fsanitize=thread -fno-omit-frame-pointer"
  # Only the programs these tests run: the window's Qt is not instrumented, and building the
  # rest would only lengthen CI.
  SETUP_TARGETS="register_tests station_tests multi_station_tests fileio_tests link_usb_tests qrv47ctl" \
    "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DQRV47_BUILD_BENCH=OFF -DQRV47_HARDENING=OFF
  # Every process writes its reports into one folder, so that a report in a qrv47ctl a test
  # starts fails the run too, even where the test only looks at the station's outcome.
  reports="$build/tsan-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:report_signal_unsafe=1:log_path=$reports/report:suppressions=$here/scripts/tsan.supp"
  tests=(
    "tests/register/register_tests"
    "tests/station/station_tests"
    "tests/fileio/fileio_tests"
    "tests/link_usb/link_usb_tests --gtest_filter=TermiosPorts.*:TerminalSettings.*"
    # The stations as processes: the gang's boards on threads, Ctrl+C in a batch.
    "tests/register/multi_station_tests --gtest_filter=*Gang*:*BatchInterrupt*"
  )
  failed=0
  cd "$build"
  for t in "${tests[@]}"; do
    read -r -a command <<<"$t"
    echo "== ${command[*]}"
    "${command[@]}" || failed=1
  done
  if compgen -G "$reports/report*" >/dev/null; then
    cat "$reports"/report*
    echo "ThreadSanitizer reported the races above" >&2
    failed=1
  fi
  exit "$failed"
else
  build=${BUILD_DIR:-$here/build}
  "$here/scripts/setup.sh" "$build"
fi
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)" "${ctest_options[@]}"
