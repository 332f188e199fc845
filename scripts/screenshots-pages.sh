#!/usr/bin/env bash
# Pictures of the "Alerts and Status" page and of both "Prompts Edit" editors (Latin, and
# Russian with the on-screen keyboard) at the design size, enlarged to 2 x 1.5, and on a
# high-density screen (QT_SCALE_FACTOR=2), taken under a virtual X server into
# docs/screenshots/.  Needs a built tree (BUILD_DIR, default build/).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/virtual-display.sh" 2700x1500

"$build/src/cli/qrv47ctl" new "$tmp/russian.tbl" --yes >/dev/null
"$build/src/cli/qrv47ctl" set "$tmp/russian.tbl" prompt-language=Russian

# Tab buttons, centres in design pixels of the client area.
alerts_x=210 prompts_x=338 tab_y=12

# shoot NAME SCALE FX FY [TABLE]: starts the window, scales it, shows the tabs, saves pictures.
shoot() {
  local name=$1 scale=$2 fx=$3 fy=$4 table=${5:-}
  QT_SCALE_FACTOR=$scale "$build/src/ui/qrv47" --simulate="$tmp/pager.bin" ${table:+"$table"} \
    >"$tmp/app.log" 2>&1 &
  app=$!
  local win
  win=$(xdotool search --sync --name "Morvane" | head -1)
  sleep 6  # the splash closes 5 s after the load step
  eval "$(xdotool getwindowgeometry --shell "$win")"
  local menu=$((HEIGHT - 450 * scale))
  if [ "$fx" != 1 ]; then
    xdotool windowsize "$win" $((WIDTH * 2)) $((menu + 450 * scale * 3 / 2))
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$win")"
  fi
  click() {
    xdotool mousemove "$(awk -v a="$1" -v s="$scale" -v f="$fx" 'BEGIN{print int(a*s*f)}')" \
      "$(awk -v a="$tab_y" -v s="$scale" -v f="$fy" -v m="$menu" 'BEGIN{print int(m+a*s*f)}')" \
      click 1
    sleep 1
  }
  if [ -z "$table" ]; then
    click $alerts_x
    import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "$out/alerts-$name.png"
    click $prompts_x
    import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "$out/prompts-latin-$name.png"
  else
    click $prompts_x
    # The keyboard opens beside the window.
    local with_keyboard=$((WIDTH + 8 + 250 * scale))
    import -window root -crop "${with_keyboard}x${HEIGHT}+0+0" +repage \
      "$out/prompts-russian-$name.png"
  fi
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
}

for table in "" "$tmp/russian.tbl"; do
  shoot design 1 1 1 "$table"
  shoot 2x1.5 1 2 1.5 "$table"
  shoot scale2 2 1 1 "$table"
done
ls -1 "$out"
