#!/usr/bin/env bash
# The catalogues in po/: the texts marked in the sources (tr, tr_args, N_) and their
# translations.
#
# Usage: scripts/translations.sh update   extract the marked texts into po/qrv47.pot and merge
#                                         them into each language's .po (new ones untranslated)
#        scripts/translations.sh check    fail unless po/qrv47.pot holds exactly the marked
#                                         texts and every language translates all of them, none
#                                         fuzzy, placeholders matching; prints the statistics
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
# The marked texts are found among the files git keeps: outside a checkout there is nothing
# to compare (77: skipped, for CTest).
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: the catalogues are not checked" >&2
  exit 77
fi

extract() {
  git ls-files 'src/*.cpp' 'src/*.h' | LC_ALL=C sort |
    xgettext --files-from=- --from-code=UTF-8 --language=C++ --qt --no-location --sort-output \
      --keyword= --keyword=tr --keyword=tr_args --keyword=N_ \
      --flag=tr_args:1:qt-format --package-name=qrv47 --msgid-bugs-address=qrv47-developers \
      --add-comments=TRANSLATORS: -o "$1"
}

mapfile -t languages < <(grep -v '^#' po/LINGUAS)

case "${1:-}" in
  update)
    extract po/qrv47.pot
    for lang in "${languages[@]}"; do
      if [ -f "po/$lang.po" ]; then
        msgmerge --quiet --update --backup=none --no-fuzzy-matching --sort-output "po/$lang.po" po/qrv47.pot
      else
        msginit --no-translator --locale="$lang" --input=po/qrv47.pot --output-file="po/$lang.po"
      fi
    done
    ;;
  check)
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    extract "$tmp/marked.pot"
    status=0
    # The same texts, whatever the header's date says.
    if ! diff <(msgcat --no-location --sort-output "$tmp/marked.pot" | sed '1,/^$/d') \
              <(msgcat --no-location --sort-output po/qrv47.pot | sed '1,/^$/d') >/dev/null; then
      echo "po/qrv47.pot is not what the sources mark: run scripts/translations.sh update" >&2
      status=1
    fi
    for lang in "${languages[@]}"; do
      stats=$(msgfmt --check --statistics -o /dev/null "po/$lang.po" 2>&1) || {
        echo "$lang: $stats" >&2
        status=1
        continue
      }
      echo "$lang: $stats"
      case "$stats" in
        *fuzzy* | *untranslated*) echo "$lang: not complete" >&2; status=1 ;;
      esac
      if ! msgcmp "po/$lang.po" po/qrv47.pot 2>"$tmp/cmp"; then
        echo "$lang: does not hold every text of po/qrv47.pot:" >&2
        head -n 20 "$tmp/cmp" >&2
        status=1
      fi
    done
    exit "$status"
    ;;
  *)
    sed -n '2,12p' "$0"
    exit 2
    ;;
esac
