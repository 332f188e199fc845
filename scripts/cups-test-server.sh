#!/usr/bin/env bash
# A throwaway CUPS scheduler for the printing tests: its own configuration, spool and socket in
# a temporary folder, with one raw queue, qrv47-test, that is the default printer.  Its device
# is a backend of this folder that keeps each job's document as it arrived, as
# $QRV47_TEST_CUPS/out/job-N.pdf (N the CUPS job id), so no printer is needed.
#
# Usage: scripts/cups-test-server.sh start   prints the line to eval:
#            export QRV47_TEST_CUPS=DIR      (the tests reach the scheduler at DIR/cups.sock)
#        scripts/cups-test-server.sh stop
#   eval "$(scripts/cups-test-server.sh start)"; bash scripts/test.sh; scripts/cups-test-server.sh stop
# Settings: QRV47_CUPS_DIR (default /tmp/qrv47-cups).  Run as root, the scheduler runs its
# jobs as lp, which owns the folder's spool and output.
set -euo pipefail
dir=${QRV47_CUPS_DIR:-/tmp/qrv47-cups}
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
if [ ! -x "$cupsd" ] || ! command -v lpadmin >/dev/null 2>&1; then
  echo "CUPS is not installed (Debian: apt-get install cups-daemon cups-client)" >&2
  exit 1
fi

case ${1:-} in
  start)
    if [ ! -S "$dir/cups.sock" ] || ! lpstat -h "$dir/cups.sock" -r >/dev/null 2>&1; then
      mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/ppd" "$dir/out" "$dir/bin/backend"
      # The scheduler's programs are the system's, but for the backend.
      for d in /usr/lib/cups/*; do
        [ "$(basename "$d")" = backend ] || ln -s "$d" "$dir/bin/"
      done
      cat >"$dir/bin/backend/qrv47-keep" <<'BACKEND'
#!/bin/sh
# With no arguments CUPS asks what the backend offers; else: job-id user title copies
# options [file], the document on standard input when no file is named.
[ $# -eq 0 ] && { echo 'direct qrv47-keep "Unknown" "qrv47 test: keeps each job"'; exit 0; }
out=${DEVICE_URI#qrv47-keep:}
printf 'copies=%s\n%s\n' "$4" "$5" >"$out/job-$1.options"
if [ -n "${6:-}" ]; then cat "$6"; else cat; fi >"$out/job-$1.part" && mv "$out/job-$1.part" "$out/job-$1.pdf"
BACKEND
      chmod 0755 "$dir/bin/backend/qrv47-keep" "$dir/bin/backend" "$dir/bin"
      user=$(id -un)
      if [ "$(id -u)" = 0 ]; then
        user="lp"
        chown -R lp:lp "$dir"
        chown -R root:root "$dir/bin"
        chmod 0755 "$dir" "$dir/out"
      fi
      cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
      cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/error_log
AccessLog $dir/access_log
PageLog $dir/page_log
ServerBin $dir/bin
DataDir /usr/share/cups
User $user
Group $(id -gn "$user")
SystemGroup $(id -gn)
CONF
      "$cupsd" -c "$dir/cupsd.conf" -s "$dir/cups-files.conf"
      for _ in $(seq 100); do
        lpstat -h "$dir/cups.sock" -r >/dev/null 2>&1 && break
        sleep 0.1
      done
      lpstat -h "$dir/cups.sock" -r >/dev/null 2>&1 ||
        { cat "$dir/error_log" >&2 2>/dev/null; echo "cupsd did not start" >&2; exit 1; }
      lpadmin -h "$dir/cups.sock" -p qrv47-test -E -v "qrv47-keep:$dir/out" -m raw 2>/dev/null
      lpadmin -h "$dir/cups.sock" -d qrv47-test >&2
    fi
    echo "export QRV47_TEST_CUPS='$dir'"
    ;;
  stop)
    pid=$(pgrep -f -- "cupsd -[cC] $dir/cupsd.conf" || true)
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      # The scheduler writes its state as it ends: gone before its folder is removed.
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
