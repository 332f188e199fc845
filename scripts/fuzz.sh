#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs each for a bounded time, starting from the corpus kept in the tree
# (fuzz/corpus/<target>/).  A crash, a leak, an input that hangs or any sanitizer finding fails
# the script; the input that did it is kept under build-fuzz/artifacts/.  Prints each target's
# executions per second.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]         default 60 s a target; new inputs go to
#                                                      build-fuzz/corpus/, the tree stays as is
#        scripts/fuzz.sh --long [SECONDS] [TARGET...]  default 600 s a target, then merges the
#                                                      inputs that reached new code into
#                                                      fuzz/corpus/<target>/ (commit them)
# Installs the Debian packages clang and libclang-rt-14-dev when they are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
long=false
if [ "${1:-}" = "--long" ]; then
  long=true
  shift
fi
default_seconds=60
"$long" && default_seconds=600
seconds=${1:-$default_seconds}
shift || true
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_table_file fuzz_registry_import fuzz_usb_receiver fuzz_usb_read_oracle
    fuzz_field_values fuzz_prompt_text fuzz_settings_file fuzz_register_location fuzz_config_text
    fuzz_text_values fuzz_log_resume fuzz_output_text fuzz_customer_list fuzz_labels_input)
fi

# clang and its fuzzer runtime, installed when missing (as scripts/setup.sh does for the rest).
bash "$here/scripts/install-packages.sh" clang libclang-rt-14-dev cmake

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${launcher[@]}" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DQRV47_BUILD_FUZZ=ON -DQRV47_BUILD_TESTS=OFF -DQRV47_BUILD_BENCH=OFF -DQRV47_HARDENING=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

mkdir -p "$build/artifacts"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
summary=()
for t in "${targets[@]}"; do
  kept="$here/fuzz/corpus/$t"
  work="$build/corpus/$t" # new inputs go here; the corpus in the tree is only read
  mkdir -p "$work" "$kept"
  log="$build/$t.log"
  echo "== $t: ${seconds} s"
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$work" "$kept" \
    >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz.sh: $t failed; the input is under $build/artifacts/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  line=$(printf '%-22s %10s runs %8s exec/s' "$t" "${runs:-?}" "${rate:-?}")
  if "$long"; then
    # Only inputs that reach code the kept corpus does not are added; the named seeds stay.
    before=$(find "$kept" -type f | wc -l)
    "$build/fuzz/$t" -merge=1 -timeout=10 -rss_limit_mb=2048 "$kept" "$work" \
      >"$build/$t.merge.log" 2>&1 ||
      { tail -n 30 "$build/$t.merge.log" >&2; echo "fuzz.sh: merging $t failed" >&2; exit 1; }
    after=$(find "$kept" -type f | wc -l)
    line+=$(printf ', corpus %d -> %d files (%s)' "$before" "$after" "$(du -sh "$kept" | cut -f1)")
  fi
  summary+=("$line")
done
printf '%s\n' "${summary[@]}"
