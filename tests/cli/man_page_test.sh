#!/usr/bin/env bash
# The manual page renders without a warning and names every verb the program has.
# Usage: man_page_test.sh MAN_PAGE QRV47CTL.  Exit 77 (skipped) without groff.
set -euo pipefail
page=$1 ctl=$2
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed: skipped"
  exit 77
fi
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  exit 1
fi
text=$(groff -man -Tutf8 "$page" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
status=0
# Every verb of the overview, and every option any verb's help names.
for verb in $("$ctl" help | sed -n 's/^  \([a-z]\+\) .*/\1/p'); do
  grep -q "^       $verb\b" <<<"$text" || { echo "verb $verb is not described"; status=1; }
  for option in $("$ctl" help "$verb" | grep -o -- '--[a-z-]\+' | sort -u); do
    grep -q -- "$option" <<<"$text" || { echo "option $option of $verb is not described"; status=1; }
  done
done
exit $status
