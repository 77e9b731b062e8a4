#!/usr/bin/env bash
# The real Zelvanta on a virtual display with trayer as the notification area, driven by xdotool
# through its tray icon; the stored actions are checked with hotsyncctl.
# Usage: e2e.sh ZELVANTA HOTSYNCCTL SCREENS_DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
desk_begin "the end-to-end test" "ZELVANTA HOTSYNCCTL SCREENS_DIR" $#
zelvanta=$1
hotsyncctl=$2
screens=$3
mkdir -p "$screens"
# Only its own: the folder also holds the other end-to-end scripts' screenshots.
rm -f "$screens"/{tray,menu,simple,simple-12,advanced,advanced-warning,advanced-12}.png \
  "$screens"/{information,about,log,startup-error}.png

# desk_expect WHAT COMMAND...: a check that must hold now.
# The stored actions of one conduit: "PERMANENT NEXT".
actions_of() {
  "$hotsyncctl" list | awk -F'\t' -v c="$1" '$1 == c { print $2, $3 }'
}

# every_conduit PERMANENT NEXT: every installed conduit holds these two actions.
every_conduit() {
  "$hotsyncctl" list | awk -F'\t' -v p="$1" -v n="$2" '
    { seen++ } $2 != p || $3 != n { bad = bad " " $1 "=" $2 "/" $3 }
    END { if (bad != "" || !seen) { print "   stored:" bad > "/dev/stderr"; exit 1 } }'
}

conduit_count() { "$hotsyncctl" list | grep -c .; }

# Twips inside a window's client area to pixels, from its designed client width.
# twips_click WINDOW DESIGNED_WIDTH X Y
twips_click() {
  local w=$1 designed=$2 width
  width=$(desk_info "$w" Width)
  desk_pointer_into "$w" $(($3 * width / designed)) $(($4 * width / designed))
  xdotool click 1
}

skips_taskbar() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }

icon_gone() { ! desk_exists "$APP_ICON" && [ -z "$(desk_docked)" ]; }

desk_step "Virtual display and notification area"
desk_start_display
desk_start_tray

desk_step "Start Zelvanta: it hides and lives as an icon in the tray"
desk_start_app "$zelvanta"
desk_note "icon $(printf '0x%x' "$APP_ICON") $(desk_info "$APP_ICON" Width)x$(desk_info "$APP_ICON" Height) at $(desk_centre "$APP_ICON")"
desk_expect "no \"Zelvanta - Simple\" shown at start-up (the tray exists, so the window hides)" \
  desk_hidden "Zelvanta - Simple"
desk_expect "8 conduits on the default desktop" [ "$(conduit_count)" -eq 8 ]
desk_expect "permanent 0 and next-sync 0 stored for every conduit by the load" every_conduit 0 0
desk_pointer_away
desk_shot_area "$screens/tray.png" "$DESK_PANEL"

desk_step "A single left click on the icon opens nothing"
desk_pointer_to_icon
xdotool click 1
# Absence cannot be polled for: give it longer than a double-click interval.
sleep 0.7
desk_expect "no \"Zelvanta - Simple\" after a single click" desk_hidden "Zelvanta - Simple"

desk_step "A double-click shows \"Zelvanta - Simple\""
desk_double_click_icon
desk_wait_window "Zelvanta - Simple"
simple=$DESK_WIN
desk_pointer_away
# The window re-reads the stored actions when it becomes active; clicks must come after that.
desk_focus "$simple"
simple_height=$(desk_info "$simple" Height)
desk_shot_window "$simple" "$screens/simple.png"

desk_step "Clear the first row (Date Book) by its name and press OK"
twips_click "$simple" 3105 $((240 + 1335 / 2)) $((150 + 255 / 2))
# Eight rows push OK below the last one: its top is that row's bottom plus its own height.
ok_top=$((150 + 7 * (255 + 100) + 255 + 375))
twips_click "$simple" 3105 $((960 + 975 / 2)) $((ok_top + 375 / 2))
desk_wait_closed "Zelvanta - Simple"
desk_expect "date: permanent 0, next-sync 3 (got: $(actions_of date))" [ "$(actions_of date)" = "0 3" ]
desk_expect "addr: permanent 0, next-sync 0 (got: $(actions_of addr))" [ "$(actions_of addr)" = "0 0" ]

desk_step "The right-button press opens the tray menu; Advanced from it"
desk_open_menu
desk_release_menu_button
desk_shot_area "$screens/menu.png" "$DESK_PANEL" "$DESK_MENU"
desk_menu_pick a
desk_wait_window "Zelvanta - Advanced"
adv=$DESK_WIN
adv_height=$(desk_info "$adv" Height)
desk_expect "the quick window to stay hidden" desk_hidden "Zelvanta - Simple"
desk_focus "$adv"
desk_expect "no warning before a bulk overwrite" desk_advanced_no_warning "$adv"
desk_shot_window "$adv" "$screens/advanced.png"

desk_step "Overwrite Handheld (Alt+H) shows the red warning; OK (Alt+O) stores next-sync 1"
xdotool key alt+h
desk_wait 5 "the red warning in the Advanced window" desk_advanced_warning_shows "$adv"
desk_shot_window "$adv" "$screens/advanced-warning.png"
xdotool key alt+o
desk_wait_closed "Zelvanta - Advanced"
desk_expect "next-sync 1 for every conduit, permanent still 0" every_conduit 0 1

desk_step "Information from the tray menu, About from Information"
desk_menu_item i "Information"
info=$DESK_WIN
desk_shot_window "$info" "$screens/information.png"
xdotool key alt+a
desk_wait_window "About Zelvanta"
about=$DESK_WIN
desk_expect "the About window kept out of the task bar" skips_taskbar "$about"
desk_focus "$about"
desk_shot_window "$about" "$screens/about.png"
xdotool key Escape
desk_wait_closed "About Zelvanta"
desk_focus "$info"
xdotool key alt+o
desk_wait_closed "Information"

desk_step "After a HotSync, Log from the tray menu shows the HotSync log"
"$hotsyncctl" sync >/dev/null
desk_expect "the HotSync to clear the next-sync actions" every_conduit 0 -1
desk_menu_item l "HotSync Log"
log=$DESK_WIN
desk_shot_window "$log" "$screens/log.png"

desk_step "A second start adds no icon: it shows the running quick window and ends"
second_status=0
timeout 20 "$zelvanta" >>"$DESK_TMP/second.log" 2>&1 || second_status=$?
desk_expect "the second start to end with status 0 (got $second_status)" [ "$second_status" -eq 0 ]
desk_wait_window "Zelvanta - Simple"
desk_expect "one Zelvanta icon in trayer's panel (got: $(desk_docked | tr '\n' ' '))" \
  [ "$(desk_docked | grep -c .)" -eq 1 ]
desk_expect "the first instance still running" desk_alive "$APP_PID"

desk_step "Exit from the tray menu ends the program and takes the icon away"
desk_exit_through_menu
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]
desk_wait 5 "no Zelvanta icon left in trayer's panel" icon_gone
desk_expect "trayer still running" desk_viewable "$DESK_PANEL"

desk_step "Twelve conduits: a fresh start lays out every row; Simple and Advanced from the menu"
"$hotsyncctl" add mail "Mail Conduit"
"$hotsyncctl" add bkup "Backup Conduit"
"$hotsyncctl" add clok "World Clock"
"$hotsyncctl" add sped "Spreadsheet Conduit"
desk_start_app "$zelvanta"
desk_expect "the stored actions of the known conduits untouched (date: $(actions_of date))" \
  [ "$(actions_of date)" = "0 -1" ]
desk_expect "0 stored for both actions of a new conduit (sped: $(actions_of sped))" \
  [ "$(actions_of sped)" = "0 0" ]
desk_menu_item s "Zelvanta - Simple"
simple=$DESK_WIN
desk_pointer_away
desk_expect "a taller quick window for 12 rows than for 8 ($simple_height px)" \
  [ "$(desk_info "$simple" Height)" -gt "$simple_height" ]
desk_shot_window "$simple" "$screens/simple-12.png"
desk_menu_item a "Zelvanta - Advanced"
adv=$DESK_WIN
desk_pointer_away
desk_expect "the quick window left shown by the menu's Advanced" desk_visible "Zelvanta - Simple"
desk_expect "a taller Advanced window for 12 rows than for 8 ($adv_height px)" \
  [ "$(desk_info "$adv" Height)" -gt "$adv_height" ]
desk_shot_window "$adv" "$screens/advanced-12.png"
xdotool key alt+c
desk_wait_closed "Zelvanta - Advanced"
desk_expect "Cancel to store nothing (sped: $(actions_of sped))" [ "$(actions_of sped)" = "0 0" ]

desk_step "Keyboard alone: Esc hides the quick window; shown again it starts on its first row"
desk_focus "$simple"
xdotool key Escape
desk_wait_closed "Zelvanta - Simple"
desk_menu_item s "Zelvanta - Simple"
simple=$DESK_WIN
# Space clears the first row (Date Book), Enter is the bold OK.
xdotool key space Return
desk_wait_closed "Zelvanta - Simple"
desk_expect "date: next-sync 3 (got: $(actions_of date))" [ "$(actions_of date)" = "0 3" ]
desk_expect "sped: next-sync 0 (got: $(actions_of sped))" [ "$(actions_of sped)" = "0 0" ]
desk_exit_through_menu
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]
desk_wait 5 "no Zelvanta icon left in trayer's panel" icon_gone

desk_step "A configuration that cannot be read: the message, then the program ends, writing nothing"
config=$XDG_CONFIG_HOME/hotsync/hotsync.db
printf "not a HotSync configuration\\n" >"$config"
before=$(sha256sum <"$config")
"$zelvanta" >>"$DESK_TMP/broken.log" 2>&1 &
broken=$!
DESK_PIDS+=("$broken")
desk_wait_window "Zelvanta"
desk_focus "$DESK_WIN"
desk_shot_window "$DESK_WIN" "$screens/startup-error.png"
xdotool key Return
desk_wait_exit "$broken" 10
desk_expect "a non-zero exit status (got $EXIT_STATUS)" [ "$EXIT_STATUS" -ne 0 ]
desk_expect "the message on stderr as well" grep -q "Zelvanta cannot start" "$DESK_TMP/broken.log"
desk_expect "the configuration unchanged" [ "$(sha256sum <"$config")" = "$before" ]
desk_expect "no Zelvanta icon in trayer's panel" icon_gone

elapsed=$(($(desk_now_ms) - DESK_T0))
desk_step "Passed in $((elapsed / 1000)).$((elapsed % 1000 / 100)) s; screenshots in $screens"
