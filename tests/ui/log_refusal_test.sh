#!/usr/bin/env bash
# qrv47 --log refuses, before any window, what cannot hold a production log: a FIFO (which
# must not hang it), a device, a folder, a table file; and a --backup folder that does not
# exist.  Practice (a register named with --simulate) keeps the log and backups it names.
# Argument: the qrv47 program.
set -u
qrv47=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/fifo"
head -c 993 /dev/zero >"$dir/site.tbl"
printf 'QRV47' >>"$dir/site.tbl"
head -c 26 /dev/zero >>"$dir/site.tbl"
status=0
for log in "$dir/fifo:is a FIFO" "/dev/full:is a device" "$dir:is a folder" "$dir/site.tbl:is a table file"; do
  path=${log%%:*} says=${log#*:}
  err=$(QT_QPA_PLATFORM=offscreen timeout 10 "$qrv47" --simulate --register "$dir/practice.sqlite" --log "$path" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" != 1 ] || [[ "$err" != *"$path $says, not a log file"* ]]; then
    echo "--log $path: exit $rc (124: hung), said: $err"
    status=1
  fi
done
err=$(QT_QPA_PLATFORM=offscreen timeout 10 "$qrv47" --simulate --register "$dir/practice.sqlite" --backup "$dir/missing" 2>&1 >/dev/null)
rc=$?
if [ "$rc" != 1 ] || [[ "$err" != *"the backup folder $dir/missing does not exist"* ]]; then
  echo "--backup $dir/missing: exit $rc (124: hung), said: $err"
  status=1
fi
exit $status
