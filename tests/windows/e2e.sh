#!/usr/bin/env bash
# zelvanta.exe under Wine on a virtual display: Wine's own desktop with its task bar and
# notification area, the fake HotSync control library registered and given a desktop user and a
# dozen conduits through its own exports (fakectl), the program driven through its tray icon with
# xdotool; what it writes is read back from the fake. Screenshots: SCREENS_DIR/windows-*.png.
# Usage: e2e.sh SOURCE_DIR BUILD_DIR SCREENS_DIR   (BUILD_DIR: the cross build the build step made)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/desktop.sh
. "$here/../e2e/desktop.sh"
# shellcheck source=wine_desk.sh
. "$here/wine_desk.sh"

win_script "the Windows end-to-end test" "$@"
exe=$build/app/zelvanta.exe
desk_note "zelvanta.exe: $(stat -c %s "$exe") bytes"

mkdir -p "$screens"
# Only its own: the DPI run's windows-144-*.png stay.
rm -f "$screens"/windows-{tray,menu,menu-autostart,simple,advanced,advanced-warning}.png \
  "$screens"/windows-{information,about,log,error,after-error,second-start}.png \
  "$screens"/windows-de-{simple,menu}.png

# The stored actions of one conduit: "PERMANENT NEXT".
actions_of() { win_fakectl list | awk -F'\t' -v c="$1" '$1 == c { print $2, $3 }'; }

# every_conduit PERMANENT NEXT: every conduit of the fake holds these two actions.
every_conduit() {
  win_fakectl list | awk -F'\t' -v p="$1" -v n="$2" '
    { seen++ } $2 != p || $3 != n { bad = bad " " $1 "=" $2 "/" $3 }
    END { if (bad != "" || !seen) { print "   stored:" bad > "/dev/stderr"; exit 1 } }'
}

# calls_since N: the fake's calls after the first N.
calls_since() { win_fakectl calls | tail -n +"$(($1 + 1))"; }
call_count() { win_fakectl calls | grep -c . || true; }

run_value() { win_wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Zelvanta 2>/dev/null | tr -d '\r' | grep Zelvanta; }
no_run_value() { ! run_value; }

# A right-button click on the icon opens the menu. The shell reports it when the button comes up
# (WM_CONTEXTMENU), so the menu opens on the release, as every menu of the notification area does.
open_menu() {
  # shellcheck disable=SC2086
  desk_pointer_to $WIN_ICON
  xdotool click 3
  desk_wait 5 "the tray menu to open on a right-button click" win_popup_open
  win_pointer_away
  # The keys go to the menu's own X window (Wine does not move the X focus there every time).
  local menu
  menu=$(xdotool search --onlyvisible --name '^Zelvanta$' 2>/dev/null | head -n1)
  [ -n "$menu" ] || desk_fail "no X window for the tray menu"
  desk_focus "$menu"
}
menu_pick() {
  xdotool key "$1"
  desk_wait 5 "the tray menu to close after \"$1\"" win_popup_closed
}

double_click_icon() {
  # shellcheck disable=SC2086
  desk_pointer_to $WIN_ICON
  xdotool click --repeat 2 --delay 80 1
}

win_start_session
tray_empty=$DESK_TMP/tray-empty.png
win_tray_snapshot "$tray_empty"

desk_step "The fake HotSync control library: registered, one desktop user, a dozen conduits"
win_register_fake
win_fakectl reset
win_fakectl user 1001 "Ana Lima"
while IFS=: read -r creator name; do
  win_fakectl conduit "$creator" "$name"
done <<'EOF'
date:Date Book
addr:Address Book
todo:To Do List
memo:Memo Pad
npad:Note Pad
exps:Expense
mail:Mail
clpr:Clipper
inst:Install
psys:System
Bkup:Backup Buddy
Ptrs:Palm Täschchen
EOF
desk_expect "12 conduits in the fake" [ "$(win_fakectl list | grep -c .)" -eq 12 ]

desk_step "Start zelvanta.exe: it hides and lives as an icon in the notification area"
APP_LOG=$DESK_TMP/zelvanta.log
win_wine "$exe" >>"$APP_LOG" 2>&1 &
APP_PID=$!
DESK_PIDS+=("$APP_PID")
desk_wait 20 "the Zelvanta icon in the notification area" win_tray_changed "$tray_empty"
desk_note "icon at $WIN_ICON"
desk_expect "no \"Zelvanta - Simple\" shown at start-up" win_not_shown "Zelvanta - Simple"
desk_wait 5 "permanent 0 and next-sync 0 stored for every conduit by the load" every_conduit 0 0
win_pointer_away
read -r tx ty tw th <<<"$WIN_TRAY"
win_shot_rect "$screens/windows-tray.png" $((tx - 200)) $((ty - 60)) $((tw + 200)) $((th + 60))

desk_step "A single left click on the icon opens nothing"
# shellcheck disable=SC2086
desk_pointer_to $WIN_ICON
xdotool click 1
# Absence cannot be polled for: give it longer than a double-click interval.
sleep 0.7
desk_expect "no \"Zelvanta - Simple\" after a single click" win_not_shown "Zelvanta - Simple"

desk_step "A double-click on the icon shows \"Zelvanta - Simple\""
double_click_icon
win_wait_active "Zelvanta - Simple"
win_pointer_away
# It re-reads the stored actions when it becomes active; clicks come after that.
sleep 0.5
win_shot_window "Zelvanta - Simple" "$screens/windows-simple.png"

desk_step "Clear the first row (Date Book) by its name and press OK: the writes reach the fake"
before=$(call_count)
win_click "Zelvanta - Simple" 3105 $((240 + 1335 / 2)) $((150 + 255 / 2))
xdotool key alt+o
win_wait_closed "Zelvanta - Simple"
desk_expect "date: permanent 0, next-sync 3 (got: $(actions_of date))" [ "$(actions_of date)" = "0 3" ]
desk_expect "addr: permanent 0, next-sync 0 (got: $(actions_of addr))" [ "$(actions_of addr)" = "0 0" ]
calls_since "$before" | grep -x "UserData put 17(&I4 'date', I4 3)" >/dev/null ||
  desk_fail "expected the fake's call log to hold the write of next-sync 3 for date"
desk_note "$(calls_since "$before" | grep -c put) writes in the fake's call log"

desk_step "The right button opens the tray menu; Advanced from it"
open_menu
# shellcheck disable=SC2046
win_shot_rect "$screens/windows-menu.png" $(win_wintool popup | awk '{ print $1 - 8, $2 - 8, $3 + 16, $4 + 40 }')
menu_pick a
win_wait_active "Zelvanta - Advanced"
desk_expect "the quick window to stay hidden" win_not_shown "Zelvanta - Simple"
win_shot_window "Zelvanta - Advanced" "$screens/windows-advanced.png"

desk_step "Overwrite Handheld (Alt+H), OK (Alt+O): next-sync 1 for every conduit"
xdotool key alt+h
sleep 0.3
win_shot_window "Zelvanta - Advanced" "$screens/windows-advanced-warning.png"
xdotool key alt+o
win_wait_closed "Zelvanta - Advanced"
desk_expect "next-sync 1 for every conduit, permanent still 0" every_conduit 0 1

desk_step "Information from the tray menu, About from Information"
open_menu
menu_pick i
win_wait_active "Information"
win_shot_window "Information" "$screens/windows-information.png"
xdotool key alt+a
win_wait_active "About Zelvanta"
win_shot_window "About Zelvanta" "$screens/windows-about.png"
xdotool key Escape
win_wait_closed "About Zelvanta"
xdotool key alt+o
win_wait_closed "Information"

desk_step "Log from the tray menu: the library shows its HotSync log"
before=$(call_count)
open_menu
menu_pick l
win_wait_window "HotSync Log"
calls_since "$before" | grep -x "HotSyncApi get|call 12(I4 0)" >/dev/null ||
  desk_fail "expected ShowLog (DISPID 12) in the fake's call log"
win_shot_window "HotSync Log" "$screens/windows-log.png"
win_wintool close "HotSync Log"
win_wait_closed "HotSync Log"

desk_step "A second start adds no icon: it shows the running quick window and ends with 0"
tray_one=$DESK_TMP/tray-one.png
win_tray_snapshot "$tray_one"
second_status=0
timeout 30 "$WIN_RUN" "$exe" >>"$DESK_TMP/second.log" 2>&1 || second_status=$?
desk_expect "the second start to end with status 0 (got $second_status)" [ "$second_status" -eq 0 ]
win_wait_active "Zelvanta - Simple"
desk_expect "the first instance still running" desk_alive "$APP_PID"
win_pointer_away
desk_expect "one icon in the notification area, as before" win_tray_unchanged "$tray_one"
win_shot_window "Zelvanta - Simple" "$screens/windows-second-start.png"

desk_step "The close box only hides the quick window"
win_wintool close "Zelvanta - Simple"
win_wait_closed "Zelvanta - Simple"
desk_expect "the program still running" desk_alive "$APP_PID"

desk_step "\"Start with Windows\" writes and removes the Run value"
desk_expect "no Run value yet" no_run_value
open_menu
menu_pick w
desk_wait 5 "the Run value for zelvanta.exe" run_value
desk_note "$(run_value | sed 's/^ *//')"
run_value | grep -i 'zelvanta\.exe"$' >/dev/null || desk_fail "expected the Run value to name zelvanta.exe in quotes"
open_menu
win_shot_rect "$screens/windows-menu-autostart.png" $(win_wintool popup | awk '{ print $1 - 8, $2 - 8, $3 + 16, $4 + 40 }')
menu_pick w
desk_wait 5 "the Run value to be removed" no_run_value

desk_step "A write failing part-way through an OK: the message box, the writes before it put back"
double_click_icon
win_wait_active "Zelvanta - Simple"
sleep 0.5
# Fill all (Alt+F): every row ticked, then the 5th of the OK's 12 writes fails.
xdotool key alt+f
win_fakectl failwrites 5 1 "Der HotSync-Manager läuft – später erneut."
xdotool key alt+o
win_wait_active "Zelvanta"
win_shot_window "Zelvanta" "$screens/windows-error.png"
# The library has no transactions: the four conduits written before the failure are back at
# what they held before the OK.
desk_expect "every conduit as before the OK (permanent 0, next-sync 1)" every_conduit 0 1
xdotool key Return
win_wait_closed "Zelvanta"
desk_expect "the program still running" desk_alive "$APP_PID"
# Still open, with every row ticked as the user left it.
win_wait_active "Zelvanta - Simple"
win_shot_window "Zelvanta - Simple" "$screens/windows-after-error.png"
xdotool key alt+o
win_wait_closed "Zelvanta - Simple"
desk_wait 5 "next-sync 0 for every conduit after the second OK" every_conduit 0 0

desk_step "Exit from the tray menu ends the program with status 0 and takes the icon away"
open_menu
menu_pick e
desk_wait_exit "$APP_PID" 15
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]
win_pointer_away
desk_wait 5 "the notification area empty again" win_tray_unchanged "$tray_empty"

desk_step "In German (LC_ALL=de_DE.UTF-8): the quick window and the menu"
env LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$WIN_RUN" "$exe" >>"$APP_LOG" 2>&1 &
APP_PID=$!
DESK_PIDS+=("$APP_PID")
desk_wait 20 "the Zelvanta icon in the notification area" win_tray_changed "$tray_empty"
double_click_icon
win_wait_active "Zelvanta - Einfach"
win_pointer_away
win_shot_window "Zelvanta - Einfach" "$screens/windows-de-simple.png"
win_wintool close "Zelvanta - Einfach"
win_wait_closed "Zelvanta - Einfach"
open_menu
# shellcheck disable=SC2046
win_shot_rect "$screens/windows-de-menu.png" $(win_wintool popup | awk '{ print $1 - 8, $2 - 8, $3 + 16, $4 + 40 }')
menu_pick b
desk_wait_exit "$APP_PID" 15
desk_expect "exit status 0 after \"Beenden\" (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]

desk_step "Done: screenshots in $screens"
ls "$screens"/windows-*.png | sed 's/^/   /'
