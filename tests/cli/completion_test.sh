#!/usr/bin/env bash
# The bash completion offers verbs, a verb's options, option values and field names.
# Usage: completion_test.sh COMPLETION_SCRIPT QRV47CTL.  Exit 77 (skipped) without the
# bash-completion package, whose helpers the script uses.
# Not under -u: the bash-completion helpers read unset variables.
script=$1 ctl=$2
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  echo "bash-completion is not installed: skipped"
  exit 77
fi
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$script"
PATH="$(cd "$(dirname "$ctl")" && pwd):$PATH"
cd "$(mktemp -d)" || exit 1

# Outside a completion compopt fails; here it notes whether the word is to end without a
# space.
nospace=""
# shellcheck disable=SC2317 # called by the completion under test
compopt() {
  [[ " $* " == *" -o nospace "* ]] && nospace="(no space)"
  return 0
}

# What completing the last word of LINE offers, one word a line, sorted; then "(no space)"
# when bash is told not to add a space after it.
offers() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -r -a COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  nospace=""
  _qrv47ctl qrv47ctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
  [ -z "$nospace" ] || echo "$nospace"
}

status=0
expect() {
  local line=$1 want=$2 got
  got=$(offers "$line" | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "completing '$line': offered '$got', expected '$want'"
    status=1
  fi
}
expect "qrv47ctl se" "set "
expect "qrv47ctl s" "set show "
expect "qrv47ctl write f.tbl --li" "--link "
expect "qrv47ctl write f.tbl --link " "lpt usb "
expect "qrv47ctl verify f.tbl --pac" "--paced-reads "
expect "qrv47ctl batch f.tbl --increase " "1 1,2 2 "
expect "qrv47ctl set f.tbl capcode1.A.e" "capcode1.A.enable= (no space) "
expect "qrv47ctl get f.tbl alert-t" "alert-tone "
expect "qrv47ctl help wr" "write "
expect "qrv47ctl show f.tbl --j" "--json "
expect "qrv47ctl write f.tbl --dr" "--dry-run "
expect "qrv47ctl reg" "register "
expect "qrv47ctl batch f.tbl --reg" "--register "
expect "qrv47ctl register --out" "--outcome "
expect "qrv47ctl register --outcome " "failed interrupted verified "
expect "qrv47ctl register --c" "--capcode --csv "
expect "qrv47ctl job s" "sheet show "
expect "qrv47ctl job sheet ward-7 --p" "--pdf "
expect "qrv47ctl job new ward-7 --ma" "--map "
expect "qrv47ctl job new ward-7 --dry" "--dry-run "
expect "qrv47ctl batch f.tbl --ba" "--backup "
expect "qrv47ctl set f.tbl --" "--help --no --yes "
expect "qrv47ctl con" "config "
expect "qrv47ctl config " "get list set unset "
expect "qrv47ctl config set re" "register "
expect "qrv47ctl config set link " "lpt usb "
expect "qrv47ctl config list " " "
# --simulate's value is optional and follows "=": the option ends without a space, and any
# file name completes after the "=" (a pager's memory file is no table file).
touch pager.bin site.tbl
expect "qrv47ctl write f.tbl --sim" "--simulate (no space) "
expect "qrv47ctl write f.tbl --simulate=" "pager.bin site.tbl "
expect "qrv47ctl read --simulate=pa" "pager.bin "
expect "qrv47ctl write --simulate " "site.tbl "
# export writes a text (-o), apply takes a text and then a table.
touch job.txt
expect "qrv47ctl ap" "apply "
expect "qrv47ctl export site.tbl --o" "--output "
expect "qrv47ctl export site.tbl -o " "job.txt "
expect "qrv47ctl apply " "job.txt "
expect "qrv47ctl apply job.txt " "site.tbl "
exit $status
