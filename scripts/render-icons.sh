#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its drawing, after the drawing changes.  The
# PNGs are checked in, so a build needs no renderer.
set -euo pipefail
icons=$(cd "$(dirname "$0")/../data/icons" && pwd)
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$icons/qrv47.svg" -o "$icons/qrv47-$size.png"
done
