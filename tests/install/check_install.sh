#!/usr/bin/env bash
# Checks of what `cmake --install` and `cpack -G DEB` deliver, one per CTest test:
#   check_install.sh tree    BUILD ROOT [window]
#                                         install BUILD into ROOT as a user installs into
#                                         ~/.local; files in place (the window too when named);
#                                         the programs run; man finds the pages from PATH
#   check_install.sh desktop ROOT EXTRA   desktop entry and metainfo validate (EXTRA: a metainfo
#                                         with a screenshot address)
#   check_install.sh mime    ROOT         table files are recognised by extension and content
#   check_install.sh man     ROOT         manual pages gzipped, render without warnings, dated
#                                         and versioned; qrv47(1) names every window option
#   check_install.sh package BUILD WORK   build the .deb, lintian finds nothing to fix, unpack
#                                         it, run its programs
# A check whose tool is missing exits 77 (skipped).
set -euo pipefail

app_id=internal.qrv47.Qrv47
mime_type=application/x-qrv47-table
icon_sizes=(16 22 24 32 48 64 128 256)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "skipped: $tool is not installed"
      exit 77
    }
  done
}

# A PNG's width and height from its header.
png_size() {
  local hex
  hex=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${hex:0:8}))x$((16#${hex:8:8}))"
}

# Runs the programs installed in BIN: qrv47ctl makes a table file and shows it; both say their
# version first, then what the caption's version is.
run_programs() {
  local bin=$1 scratch=$2
  local table=$scratch/site.tbl
  rm -f "$table"
  "$bin/qrv47ctl" new "$table" || fail "qrv47ctl new failed"
  [ "$(stat -c %s "$table")" = 1024 ] || fail "qrv47ctl new did not write a 1024-byte table"
  local shown
  shown=$("$bin/qrv47ctl" show "$table") || fail "qrv47ctl show failed"
  grep -qx 'frequency = 1530000' <<<"$shown" || fail "qrv47ctl show: no default frequency"
  local program said
  for program in qrv47ctl qrv47; do
    [ -e "$bin/$program" ] || continue
    said=$(QT_QPA_PLATFORM=offscreen "$bin/$program" --version) ||
      fail "$program --version failed"
    [ "$(head -n 1 <<<"$said")" = "$program $version" ] ||
      fail "$program --version does not start with '$program $version': $said"
    grep -q '"QRV47B V05.00"' <<<"$said" || fail "$program --version does not explain V05.00"
  done
}

check_tree() {
  local build=$1 root=$2 window=${3:-}
  rm -rf "$root"
  cmake --install "$build" --prefix "$root" >/dev/null || fail "cmake --install failed"
  local share=$root/share
  local expected=(
    "$root/bin/qrv47ctl"
    "$share/applications/$app_id.desktop"
    "$share/metainfo/$app_id.metainfo.xml"
    "$share/icons/hicolor/scalable/apps/qrv47.svg"
    "$share/mime/packages/qrv47.xml"
    "$share/man/man1/qrv47.1.gz"
    "$share/man/man1/qrv47ctl.1.gz"
    "$share/bash-completion/completions/qrv47ctl"
    "$share/doc/qrv47/copyright"
    "$share/doc/qrv47/changelog.gz"
  )
  local languages
  mapfile -t languages < <(grep -v "^#" "$(dirname "$0")/../../po/LINGUAS")
  for lang in "${languages[@]}"; do
    expected+=("$share/locale/$lang/LC_MESSAGES/qrv47.mo")
  done
  [ -z "$window" ] || expected+=("$root/bin/qrv47")
  for f in "${expected[@]}"; do [ -f "$f" ] || fail "not installed: ${f#"$root"/}"; done
  [ -x "$root/bin/qrv47ctl" ] || fail "bin/qrv47ctl is not executable"
  for size in "${icon_sizes[@]}"; do
    local png=$share/icons/hicolor/${size}x${size}/apps/qrv47.png
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [ "$(png_size "$png")" = "${size}x${size}" ] ||
      fail "the ${size}x${size} icon is $(png_size "$png")"
  done
  run_programs "$root/bin" "$root"
  # The installed program finds its own catalogues, not the build tree's.
  local first
  first=$(cd / && LANGUAGE=de "$root/bin/qrv47ctl" help | head -n 1)
  [ "$first" = "Aufruf: qrv47ctl VERB [OPTIONEN]" ] || fail "installed qrv47ctl speaks no German: $first"
  # man-db finds the pages of a prefix whose bin/ is on PATH, as for ~/.local.
  if command -v man >/dev/null; then
    local found
    found=$(PATH="$root/bin:$PATH" env -u MANPATH man -w qrv47ctl) || fail "man -w qrv47ctl failed"
    [ "$found" = "$share/man/man1/qrv47ctl.1.gz" ] || fail "man finds $found, not the installed page"
  fi
}

check_desktop() {
  local root=$1 with_screenshot=$2
  need desktop-file-validate appstreamcli
  local entry=$root/share/applications/$app_id.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate"
  grep -qx 'Exec=qrv47 %f' "$entry" || fail "the entry does not pass the file to the window"
  grep -qx "MimeType=$mime_type;" "$entry" || fail "the entry does not open $mime_type"
  grep -q "type=\"$mime_type\"" "$root/share/mime/packages/qrv47.xml" ||
    fail "the MIME package does not define $mime_type"
  appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli validate"
  grep -q '<screenshot ' "$with_screenshot" || fail "no screenshot in $with_screenshot"
  appstreamcli validate --no-net "$with_screenshot" || fail "appstreamcli validate (screenshot)"
}

check_mime() {
  local root=$1
  need update-mime-database gio
  local work=$root/mime-check
  rm -rf "$work"
  mkdir -p "$work/share/mime/packages" "$work/home"
  cp "$root/share/mime/packages/qrv47.xml" "$work/share/mime/packages/"
  XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$work/share:/usr/share \
    update-mime-database "$work/share/mime" || fail "update-mime-database"

  # name, bytes 993..997, expected type
  local cases=(
    "pager.bin QRV47 $mime_type"
    "site.tbl QRV47 $mime_type"
    "empty.tbl ----- $mime_type"
    "lower.bin qrv47 application/octet-stream"
    "other.bin ----- application/octet-stream"
  )
  for c in "${cases[@]}"; do
    read -r name mark want <<<"$c"
    local f=$work/$name
    { head -c 993 /dev/zero; printf '%s' "$mark"; head -c 26 /dev/zero; } >"$f"
    local got
    got=$(XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$work/share:/usr/share \
      gio info -a standard::content-type "$f" | sed -n 's/.*standard::content-type: //p')
    [ "$got" = "$want" ] || fail "$name with '$mark' at 993 is $got, not $want"
  done
}

check_man() {
  local root=$1
  need groff mandoc
  local dir=$root/share/man/man1 text=$root/man-check
  rm -rf "$text"
  mkdir -p "$text"
  ! compgen -G "$dir/*.1" >/dev/null || fail "uncompressed pages: $(ls "$dir"/*.1)"
  local page name warnings
  for page in "$dir"/*.1.gz; do
    name=$(basename "$page" .gz)
    gzip -t "$page" || fail "$name.gz is no gzip file"
    zcat "$page" >"$text/$name"
    warnings=$(groff -man -ww -z "$text/$name" 2>&1)
    [ -z "$warnings" ] || fail "$name: $warnings"
    # mandoc's warnings and errors (its style notes on long source lines aside).
    warnings=$(mandoc -Tlint -Wwarning "$text/$name" 2>&1) || fail "mandoc: $warnings"
    [ -z "$warnings" ] || fail "mandoc: $warnings"
    grep -q '^\.SH NAME' "$text/$name" || fail "$name has no NAME section"
    grep -Eq "^\.TH [A-Z0-9]+ 1 [0-9]{4}-[0-9]{2}-[0-9]{2} \"qrv47 $version\" " "$text/$name" ||
      fail "$name: .TH is not 'NAME 1 YYYY-MM-DD \"qrv47 $version\" ...': $(head -n 1 "$text/$name")"
  done
  # The window's page describes every option the window's --help names.
  if [ -x "$root/bin/qrv47" ]; then
    local rendered option
    rendered=$(groff -man -Tutf8 "$text/qrv47.1" 2>/dev/null | sed 's/.\x08//g')
    for option in $("$root/bin/qrv47" --help | grep -o -- '--[a-z-]\+' | sort -u); do
      grep -q -- "$option" <<<"$rendered" || fail "qrv47.1 does not describe $option"
    done
  fi
}

# lintian, pedantic and with its informational and experimental tags, has nothing to say
# about the package: any tag fails.
check_lintian() {
  local deb=$1 work=$2
  if [ "${QRV47_RELEASE_BUILD:-1}" = 0 ]; then
    echo "a build without hardening makes no release package: lintian's check is left out"
    return 0
  fi
  if ! command -v lintian >/dev/null; then
    [ -z "${CI:-}" ] || fail "lintian is not installed"
    echo "lintian is not installed: its check is left out"
    return 0
  fi
  # Exit status 1 means errors were found, which the tags show; more is lintian's own failure.
  # It warns on standard error when run as root; its findings go to standard output.
  local status=0
  lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$deb" \
    >"$work/lintian.txt" 2>"$work/lintian.err" || status=$?
  ((status <= 1)) || { cat "$work/lintian.err" >&2; fail "lintian failed ($status)"; }
  if grep -q . "$work/lintian.txt"; then
    cat "$work/lintian.txt" >&2
    fail "lintian: $(grep -c . "$work/lintian.txt") tags"
  fi
  echo "lintian --pedantic: no tags"
}

check_package() {
  local build=$1 work=$2
  need cpack dpkg-deb dpkg-shlibdeps
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
  local deb
  deb=$(ls "$work"/out/qrv47_*.deb) || fail "no package built"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for lib in libc6 libstdc++6; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
  done
  # Whole outputs first: grep -q leaves a pipe early, and dpkg-deb then dies of SIGPIPE.
  local contents description
  contents=$(dpkg-deb -c "$deb")
  description=$(dpkg-deb -f "$deb" Description)
  if grep -q '/usr/bin/qrv47$' <<<"$contents"; then
    grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks the Qt widgets library"
  fi
  grep -q 'dialout' <<<"$description" || fail "the description does not explain the groups"
  check_lintian "$deb" "$work"
  dpkg-deb -x "$deb" "$work/root"
  [ -f "$work/root/usr/share/applications/$app_id.desktop" ] || fail "the package has no desktop entry"
  run_programs "$work/root/usr/bin" "$work"
}

command=$1
shift
version=${QRV47_VERSION:-}
case $command in
  tree) check_tree "$@" ;;
  desktop) check_desktop "$@" ;;
  mime) check_mime "$@" ;;
  man) check_man "$@" ;;
  package) check_package "$@" ;;
  *) fail "unknown check $command" ;;
esac
