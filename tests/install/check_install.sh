#!/usr/bin/env bash
# Checks of what `cmake --install` and `cpack -G DEB` deliver, one per CTest test:
#   check_install.sh tree    BUILD ROOT [window]
#                                         install BUILD into ROOT; files in place (the window
#                                         too when named); qrv47ctl runs
#   check_install.sh desktop ROOT EXTRA   desktop entry and metainfo validate (EXTRA: a metainfo
#                                         with a screenshot address)
#   check_install.sh mime    ROOT         table files are recognised by extension and content
#   check_install.sh man     ROOT         manual pages render without warnings
#   check_install.sh package BUILD WORK   build the .deb, unpack it, run its qrv47ctl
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
# version.
run_programs() {
  local bin=$1 scratch=$2
  local table=$scratch/site.tbl
  rm -f "$table"
  "$bin/qrv47ctl" new "$table" || fail "qrv47ctl new failed"
  [ "$(stat -c %s "$table")" = 1024 ] || fail "qrv47ctl new did not write a 1024-byte table"
  local shown
  shown=$("$bin/qrv47ctl" show "$table") || fail "qrv47ctl show failed"
  grep -qx 'frequency = 1530000' <<<"$shown" || fail "qrv47ctl show: no default frequency"
  "$bin/qrv47ctl" --version | grep -q "$version" || fail "qrv47ctl --version does not say $version"
  if [ -e "$bin/qrv47" ]; then
    QT_QPA_PLATFORM=offscreen "$bin/qrv47" --version | grep -q "$version" ||
      fail "qrv47 --version does not say $version"
  fi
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
    "$share/man/man1/qrv47.1"
  )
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
  need groff
  for page in "$root"/share/man/man1/*.1; do
    local warnings
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    grep -q '^\.SH NAME' "$page" || fail "$(basename "$page") has no NAME section"
  done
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
