#!/usr/bin/env bash
# The real Zelvanta under a window manager (openbox) beside trayer: a minimized quick window
# comes back from the tray, the menu and a second start; Esc writes nothing; long lists fit the
# screen (screenshots of the 60-conduit windows). Places and sizes under frames: e2e_frames.sh.
# Usage: e2e_wm.sh ZELVANTA HOTSYNCCTL SCREENS_DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
desk_begin "the window-manager test" "ZELVANTA HOTSYNCCTL SCREENS_DIR" $# openbox
zelvanta=$1
hotsyncctl=$2
screens=$3
mkdir -p "$screens"

# Iconified by the window manager: its frame is unmapped and the state says hidden.
minimized() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
restored() { ! minimized "$1" && desk_viewable "$1"; }
minimize() {
  xdotool windowminimize "$1"
  desk_wait 5 "window $1 minimized" minimized "$1"
}

# The window lies wholly inside the screen, frame included.
on_screen() {
  local f x y
  read -r -a f <<<"$(desk_frame_of "$1")"
  x=$(desk_info "$1" 'Absolute upper-left X')
  y=$(desk_info "$1" 'Absolute upper-left Y')
  ((y - f[2] >= 0 && y + $(desk_info "$1" Height) + f[3] <= 800 && x - f[0] >= 0 &&
    x + $(desk_info "$1" Width) + f[1] <= 1280))
}

# "x,y WIDTHxHEIGHT frame L R T B" of a client window, for messages.
placement() {
  echo "$(desk_info "$1" 'Absolute upper-left X'),$(desk_info "$1" 'Absolute upper-left Y')" \
    "$(desk_info "$1" Width)x$(desk_info "$1" Height) frame $(desk_frame_of "$1")"
}

add_conduits() {
  local i
  for ((i = $1; i < $2; i++)); do
    "$hotsyncctl" add "$(printf 'x%03d' "$i")" "$(printf 'Extra Conduit Number %d' "$i")"
  done
}

desk_step "Virtual display, trayer and openbox"
desk_start_display
desk_start_openbox
desk_start_tray
# Twelve conduits: the default eight and four more.
add_conduits 0 4
desk_start_app "$zelvanta"

desk_step "A minimized quick window comes back by double-click, the menu and a second start"
desk_double_click_icon
desk_wait_window "Zelvanta - Simple"
simple=$DESK_WIN
desk_pointer_away
minimize "$simple"
desk_double_click_icon
desk_wait 5 "the double-click to restore the quick window" restored "$simple"
minimize "$simple"
desk_menu_item s "Zelvanta - Simple"
desk_wait 5 "the menu's Simple to restore the quick window" restored "$simple"
minimize "$simple"
second_status=0
timeout 20 "$zelvanta" >>"$DESK_TMP/second.log" 2>&1 || second_status=$?
desk_expect "the second start to end with status 0 (got $second_status)" [ "$second_status" -eq 0 ]
desk_wait 5 "the second start to restore the quick window" restored "$simple"

desk_step "Esc hides the quick window and writes nothing"
before=$("$hotsyncctl" list)
desk_focus "$simple"
xdotool key Escape
desk_wait_closed "Zelvanta - Simple"
desk_expect "nothing written by Esc" [ "$("$hotsyncctl" list)" = "$before" ]

desk_step "With the \"log is empty\" notice up, the tray icon still opens the quick window"
desk_menu_item l "HotSync Log"
notice=$DESK_WIN
desk_double_click_icon
desk_wait_window "Zelvanta - Simple"
desk_expect "the notice still up" desk_viewable "$notice"
desk_focus "$DESK_WIN"
xdotool key Escape
desk_wait_closed "Zelvanta - Simple"
desk_focus "$notice"
xdotool key Return
desk_wait_closed "HotSync Log"

desk_step "Esc in the Advanced window writes nothing either"
desk_menu_item a "Zelvanta - Advanced"
adv=$DESK_WIN
xdotool key Escape
desk_wait_closed "Zelvanta - Advanced"
desk_expect "nothing written by Esc in the Advanced window" [ "$("$hotsyncctl" list)" = "$before" ]

desk_step "Sixty conduits: every window fits the screen and its rows scroll"
desk_exit_through_menu
add_conduits 4 52
desk_start_app "$zelvanta"
desk_menu_item s "Zelvanta - Simple"
simple=$DESK_WIN
desk_pointer_away
desk_wait 5 "the quick window inside the screen (at $(placement "$simple"))" on_screen "$simple"
desk_shot_window "$simple" "$screens/simple-60.png"
desk_menu_item a "Zelvanta - Advanced"
adv=$DESK_WIN
desk_pointer_away
desk_wait 5 "the Advanced window inside the screen (at $(placement "$adv"))" on_screen "$adv"
desk_shot_window "$adv" "$screens/advanced-60.png"
xdotool key alt+c
desk_wait_closed "Zelvanta - Advanced"
desk_menu_item i "Information"
info=$DESK_WIN
desk_pointer_away
desk_wait 5 "the Information window inside the screen (at $(placement "$info"))" on_screen "$info"
desk_shot_window "$info" "$screens/information-60.png"
# The About window's first link takes the focus by Tab and shows it.
xdotool key alt+a
desk_wait_window "About Zelvanta"
desk_focus "$DESK_WIN"
xdotool key Tab
sleep 0.2
desk_shot_window "$DESK_WIN" "$screens/about-link-focus.png"
xdotool key Escape
desk_wait_closed "About Zelvanta"
desk_focus "$info"
xdotool key Escape
desk_wait_closed "Information"
desk_exit_through_menu
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]

elapsed=$(($(desk_now_ms) - DESK_T0))
desk_step "Passed in $((elapsed / 1000)).$((elapsed % 1000 / 100)) s; screenshots in $screens"
