#!/usr/bin/env bash
# Usage: shellcheck.sh SOURCE_DIR.  Every shell script of the tree passes shellcheck, notes
# included: the scripts, CI's script, the build's helpers, the tests' scripts and the bash
# completion.  Exits 77 (skipped) without shellcheck.
set -euo pipefail
command -v shellcheck >/dev/null || {
  echo "shellcheck is not installed: skipped"
  exit 77
}
cd "$1"
shopt -s nullglob globstar
files=(scripts/*.sh .ci/run cmake/*.sh tests/**/*.sh data/completion/*)
((${#files[@]})) || { echo "no scripts found under $1" >&2; exit 1; }
shellcheck --severity=style "${files[@]}"
echo "shellcheck: ${#files[@]} scripts clean"
