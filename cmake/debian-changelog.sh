#!/usr/bin/env bash
# Writes CHANGELOG.md as a Debian changelog, gzipped (the package's changelog.gz):
#   debian-changelog.sh CHANGELOG.md PACKAGE "NAME <ADDRESS>" OUTPUT.gz
# Each "## VERSION (YYYY-MM-DD)" heading opens an entry; "- " items become "  * " items, their
# indented continuation lines and any other text stay under the entry.  The file's text before
# the first heading is its own preamble and is left out.
set -euo pipefail
changelog=$1 package=$2 maintainer=$3 output=$4

entries() {
  local version="" date="" line
  close() {
    [ -n "$version" ] || return 0
    printf '\n -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "$date 00:00:00 UTC")"
  }
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line =~ ^##\ ([0-9][^ ]*)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]]; then
      if [ -n "$version" ]; then close; printf '\n'; fi
      version=${BASH_REMATCH[1]} date=${BASH_REMATCH[2]}
      printf '%s (%s) unstable; urgency=medium\n\n' "$package" "$version"
    elif [[ $line == '## '* ]]; then
      echo "debian-changelog.sh: not '## VERSION (YYYY-MM-DD)': $line" >&2
      exit 1
    elif [ -z "$version" ] || [ -z "$line" ]; then
      :
    elif [[ $line == '- '* ]]; then
      printf '  * %s\n' "${line#- }"
    else
      printf '    %s\n' "${line#"${line%%[! ]*}"}"
    fi
  done <"$changelog"
  close
}

text=$(entries)
[ -n "$text" ] || { echo "debian-changelog.sh: no release in $changelog" >&2; exit 1; }
printf '%s\n' "$text" | gzip -9n >"$output"
