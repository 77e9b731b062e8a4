#!/usr/bin/env bash
# zelvanta.exe under Wine on a small desktop (1024 x 768) at 96, 120 and 144 DPI with 60 conduits:
# every window it opens (quick, Advanced, Information, About) lies whole inside the work area, the
# task bar left out. Screenshots at 144 DPI: SCREENS_DIR/windows-144-*.png.
# Usage: dpi.sh SOURCE_DIR BUILD_DIR SCREENS_DIR   (BUILD_DIR: the 64-bit cross build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/desktop.sh
. "$here/../e2e/desktop.sh"
# shellcheck source=wine_desk.sh
. "$here/wine_desk.sh"

win_script "the Windows DPI test" "$@"
exe=$build/app/zelvanta.exe
mkdir -p "$screens"
rm -f "$screens"/windows-144-*.png

desk_step "Virtual display, Wine prefix, the fake library with 60 conduits"
desk_start_display
win_prefix
win_register_fake
win_fakectl reset
win_fakectl user 1001 "Ana Lima"
for i in $(seq 1 60); do
  win_fakectl conduit "$(printf 'c%03d' "$i")" "Conduit number $i"
done

# inside TITLE: the whole window, frame included, within the work area.
inside() {
  local x y w h ax ay aw ah
  read -r x y w h <<<"$(win_wintool window "$1")" || return 1
  read -r ax ay aw ah <<<"$(win_wintool workarea)" || return 1
  desk_note "\"$1\": $x,$y ${w}x$h (client $(win_wintool client "$1")) in the work area $ax,$ay ${aw}x$ah"
  [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x + w)) -le $((ax + aw)) ] &&
    [ $((y + h)) -le $((ay + ah)) ]
}

check_window() {
  local title=$1 name=$2
  win_wait_active "$title"
  win_pointer_away
  sleep 0.5
  inside "$title" || desk_fail "\"$title\" reaches out of the work area at $dpi DPI"
  if [ "$dpi" = 144 ]; then
    win_shot_window "$title" "$screens/windows-144-$name.png"
  fi
}

open_menu() {
  # shellcheck disable=SC2086
  desk_pointer_to $WIN_ICON
  xdotool click 3
  desk_wait 5 "the tray menu to open" win_popup_open
  win_pointer_away
  local menu
  menu=$(xdotool search --onlyvisible --name '^Zelvanta$' 2>/dev/null | head -n1)
  [ -n "$menu" ] || desk_fail "no X window for the tray menu"
  desk_focus "$menu"
}

for dpi in 96 120 144; do
  desk_step "$dpi DPI on 1024 x 768"
  # Read when Wine starts: set, then Wine started again with them.
  win_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  win_wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1024x768 /f >/dev/null
  wineserver -k 2>/dev/null || true
  wineserver -w
  win_start_desktop 1024x768
  tray_empty=$DESK_TMP/tray-empty-$dpi.png
  win_tray_snapshot "$tray_empty"
  win_wine "$exe" >>"$DESK_TMP/zelvanta-$dpi.log" 2>&1 &
  APP_PID=$!
  DESK_PIDS+=("$APP_PID")
  desk_wait 20 "the Zelvanta icon in the notification area" win_tray_changed "$tray_empty"
  # shellcheck disable=SC2086
  desk_pointer_to $WIN_ICON
  xdotool click --repeat 2 --delay 80 1
  check_window "Zelvanta - Simple" simple
  win_wintool close "Zelvanta - Simple"
  win_wait_closed "Zelvanta - Simple"
  open_menu
  xdotool key a
  check_window "Zelvanta - Advanced" advanced
  win_wintool close "Zelvanta - Advanced"
  win_wait_closed "Zelvanta - Advanced"
  open_menu
  xdotool key i
  check_window "Information" information
  xdotool key alt+a
  check_window "About Zelvanta" about
  win_wintool close "About Zelvanta"
  win_wait_closed "About Zelvanta"
  win_wintool close "Information"
  win_wait_closed "Information"
  open_menu
  xdotool key e
  desk_wait_exit "$APP_PID" 15
done

desk_step "Done: screenshots in $screens"
ls "$screens"/windows-144-*.png | sed 's/^/   /'
