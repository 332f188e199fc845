#!/usr/bin/env bash
# A throwaway PostgreSQL server for the register's tests: a cluster of its own in a temporary
# folder, reached only through a Unix socket there, with trust authentication.
#
# Usage: scripts/postgres-test-server.sh start   prints the line to eval:
#            export QRV47_TEST_POSTGRES=postgresql:///qrv47_test?host=...&port=...&user=qrv47
#        scripts/postgres-test-server.sh restart  restarts the server, keeping its data
#        scripts/postgres-test-server.sh stop
#   eval "$(scripts/postgres-test-server.sh start)"; bash scripts/test.sh; scripts/postgres-test-server.sh stop
# Settings: QRV47_PG_DIR (default /tmp/qrv47-pg), QRV47_PG_PORT (default 55432), QRV47_PG_FSYNC
# (default off: tests need no durability; on: a server whose commits wait for the disk, as a
# shop's does, for bench/register).  Run as root
# (CI) the server runs as the postgres user, which PostgreSQL insists on.
set -euo pipefail
dir=${QRV47_PG_DIR:-/tmp/qrv47-pg}
port=${QRV47_PG_PORT:-55432}
bin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ]; then
  echo "PostgreSQL's server is not installed (Debian: apt-get install postgresql)" >&2
  exit 1
fi

as_server() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case ${1:-} in
  start)
    if [ ! -d "$dir/data" ]; then
      mkdir -p "$dir"
      [ "$(id -u)" = 0 ] && chown postgres: "$dir"
      as_server "$bin/initdb" -D "$dir/data" -A trust -U qrv47 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    if ! as_server "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
      as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-p $port -k $dir -c listen_addresses= -c max_connections=50 -c fsync=${QRV47_PG_FSYNC:-off}" start >&2 ||
        { cat "$dir/server.log" >&2; exit 1; }
    fi
    exists=$(as_server "$bin/psql" -h "$dir" -p "$port" -U qrv47 -d postgres -tAc \
      "SELECT 1 FROM pg_database WHERE datname = 'qrv47_test'")
    [ "$exists" = 1 ] || as_server "$bin/createdb" -h "$dir" -p "$port" -U qrv47 qrv47_test
    echo "export QRV47_TEST_POSTGRES='postgresql:///qrv47_test?host=$dir&port=$port&user=qrv47'"
    ;;
  restart)
    as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w restart >&2
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >&2 || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|restart|stop" >&2
    exit 2
    ;;
esac
