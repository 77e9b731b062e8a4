#!/usr/bin/env bash
# The real Zelvanta under the notification areas people have besides XEmbed: a D-Bus
# StatusNotifier host (a private session bus and a watcher of our own, as KDE, XFCE, LXQt and
# GNOME's AppIndicator extension run), the same host in a Wayland session (weston, headless), a
# panel that comes up after the program, and none at all.
# Usage: dbus_tray.sh ZELVANTA HOTSYNCCTL SNI_HOST SCREENS_DIR WAIT_MS
# WAIT_MS: how long the program waits for a notification area, from the build.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
desk_begin "the D-Bus tray test" "ZELVANTA HOTSYNCCTL SNI_HOST SCREENS_DIR WAIT_MS" $# dbus-daemon \
  weston
zelvanta=$1
hotsyncctl=$2
sni_host=$3
screens=$4
wait_ms=$5
mkdir -p "$screens"

# What the item's exported menu holds: one "TYPE:TOGGLE:LABEL" a line.
menu_items() {
  "$sni_host" menu "$service" "$path" | awk '{ t = $2; s = $3; $1 = $2 = $3 = ""; sub(/^ +/, ""); print t ":" s ":" $0 }'
}

# Every installed conduit's next action is "do nothing" (3).
all_next_do_nothing() {
  "$hotsyncctl" list | awk -F'\t' '$3 != 3 { bad = 1 } END { exit bad || !NR }'
}

startup_entry=$XDG_CONFIG_HOME/autostart/zelvanta.desktop

# start_watcher: our watcher, afresh; items that register are appended to $DESK_TMP/items.
start_watcher() {
  : >"$DESK_TMP/ready"
  "$sni_host" watch "$DESK_TMP/ready" "$DESK_TMP/items" >>"$DESK_TMP/watcher.log" 2>&1 &
  watcher=$!
  DESK_PIDS+=("$watcher")
  desk_wait 10 "the watcher to own org.kde.StatusNotifierWatcher" grep -q ready "$DESK_TMP/ready"
}
stop_watcher() {
  kill "$watcher"
  desk_wait_exit "$watcher" 10
}
# await_item SECONDS WHICH: the Zelvanta item registers with the watcher (WHICH, for the message);
# its address goes to $service and $path.
await_item() {
  desk_wait "$1" "the Zelvanta item to register with $2" grep -q . "$DESK_TMP/items"
  read -r service path <"$DESK_TMP/items"
}
# watcher_back WHICH: a fresh watcher, and the item's registration with it.
watcher_back() {
  : >"$DESK_TMP/items"
  start_watcher
  await_item 10 "$1"
}

desk_step "Virtual display, a private session bus and a StatusNotifier watcher"
desk_start_display
desk_start_session_bus
: >"$DESK_TMP/items"
start_watcher

desk_step "Start Zelvanta: its item registers with the watcher, no window shows"
APP_LOG=$DESK_TMP/zelvanta.log
"$zelvanta" >>"$APP_LOG" 2>&1 &
APP_PID=$!
DESK_PIDS+=("$APP_PID")
await_item 20 "the watcher"
desk_note "item $service $path"
desk_expect "no \"Zelvanta - Simple\" at start-up (a notification area exists)" \
  desk_hidden "Zelvanta - Simple"

desk_step "The exported menu: the five items, a separator, the session start item"
items=$(menu_items)
printf '%s\n' "$items" | sed 's/^/   /'
want=$(printf '%s\n' "standard:-1:_Simple" "standard:-1:_Advanced" "standard:-1:_Info" \
  "standard:-1:_Log" "standard:-1:_Exit" "separator:-1:" "standard:0:Start with the _desktop")
desk_expect "the exported menu to be exactly the designed items" [ "$items" = "$want" ]

desk_step "The host's secondary activation (middle click) does nothing"
"$sni_host" secondary "$service" "$path"
sleep 0.7
desk_expect "no \"Zelvanta - Simple\" after a secondary activation" desk_hidden "Zelvanta - Simple"

desk_step "The host's activation (its left click) shows the quick window"
"$sni_host" activate "$service" "$path"
desk_wait_window "Zelvanta - Simple"
simple=$DESK_WIN
desk_pointer_away
desk_shot_window "$simple" "$screens/dbus-simple.png"

desk_step "A host that asks for the menu instead of drawing it gets it from the program"
"$sni_host" contextmenu "$service" "$path"
desk_wait 5 "the menu to open on the host's ContextMenu request" desk_menu_open
xdotool key Escape
desk_wait 5 "the menu to close" desk_menu_closed

desk_step "\"Start with the desktop\" from the exported menu writes and removes the autostart entry"
"$sni_host" click "$service" "$path" "Start with the _desktop"
desk_wait 5 "the autostart entry $startup_entry" test -s "$startup_entry"
program=$(realpath "$zelvanta")
grep -qxF "Exec=$program --autostart" "$startup_entry" ||
  desk_fail "expected Exec=$program --autostart in the entry"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$startup_entry" || desk_fail "expected desktop-file-validate to accept the entry"
fi
desk_expect "the item to show the entry as on" [ "$(menu_items | tail -n1)" = "standard:1:Start with the _desktop" ]
"$sni_host" click "$service" "$path" "Start with the _desktop"
desk_wait 5 "the autostart entry to be removed" test ! -e "$startup_entry"
desk_expect "the item to show the entry as off" [ "$(menu_items | tail -n1)" = "standard:0:Start with the _desktop" ]

desk_step "A storm of failing \"Log\" clicks over D-Bus is one message, and the program answers"
log=$XDG_CONFIG_HOME/hotsync/hotsync.log
rm -f "$log"
mkdir -p "$log" # a folder where the log should be: every Log fails
boxes() { { xdotool search --onlyvisible --name '^Zelvanta$' 2>/dev/null || true; } | wc -l; }
desk_expect "no message before the storm" [ "$(boxes)" -eq 0 ]
for _ in $(seq 100); do
  "$sni_host" click "$service" "$path" "_Log"
done
desk_wait_window "Zelvanta"
desk_expect "one message for 100 failing clicks (got $(boxes))" [ "$(boxes)" -eq 1 ]
desk_expect "the exported menu still answered" [ "$(menu_items | head -n1)" = "standard:-1:_Simple" ]
desk_shot_window "$DESK_WIN" "$screens/dbus-failure-storm.png"
desk_focus "$DESK_WIN"
xdotool key Return
desk_wait_closed "Zelvanta"
sleep 0.5
desk_expect "no message again after it was answered" [ "$(boxes)" -eq 0 ]
rmdir "$log"

desk_step "The watcher goes and no notification area is left: after the wait, the quick window"
desk_focus "$simple"
xdotool key Escape
desk_wait_closed "Zelvanta - Simple"
stop_watcher
gone_ms=$(desk_now_ms)
sleep 1
desk_expect "no \"Zelvanta - Simple\" within the wait" desk_hidden "Zelvanta - Simple"
desk_wait $((wait_ms / 1000 + 5)) "the window \"Zelvanta - Simple\" to be shown" \
  desk_catch_visible "Zelvanta - Simple"
desk_note "shown $(($(desk_now_ms) - gone_ms)) ms after the watcher went"

desk_step "The watcher comes back while nobody has touched the window: it goes back into the tray"
watcher_back "the watcher that came back"
desk_wait 5 "the untouched \"Zelvanta - Simple\" to go back into the tray" \
  desk_hidden "Zelvanta - Simple"

desk_step "Once more, and a key pressed in the window: it stays when the watcher comes back"
stop_watcher
desk_wait $((wait_ms / 1000 + 5)) "the window \"Zelvanta - Simple\" to be shown" \
  desk_catch_visible "Zelvanta - Simple"
desk_focus "$DESK_WIN"
xdotool key Tab
watcher_back "the watcher that came back"
sleep 1
desk_expect "the window the user touched to stay" desk_visible "Zelvanta - Simple"

desk_step "Once more, and Zelvanta started again by hand: the window stays when the watcher comes back"
desk_focus "$DESK_WIN"
xdotool key Escape
desk_wait_closed "Zelvanta - Simple"
stop_watcher
desk_wait $((wait_ms / 1000 + 5)) "the window \"Zelvanta - Simple\" to be shown" \
  desk_catch_visible "Zelvanta - Simple"
second_status=0
"$zelvanta" >>"$APP_LOG" 2>&1 || second_status=$?
desk_expect "the second start to end with status 0 (got $second_status)" [ "$second_status" -eq 0 ]
watcher_back "the watcher that came back"
sleep 1
desk_expect "the window a second start asked for to stay" desk_visible "Zelvanta - Simple"

desk_step "\"Exit\" from the exported menu ends the program"
"$sni_host" click "$service" "$path" "_Exit"
desk_wait_exit "$APP_PID" 10
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]

desk_step "At login (--autostart) the watcher comes past the ordinary wait: it gets the icon, no window"
stop_watcher
: >"$DESK_TMP/items"
"$zelvanta" --autostart >>"$APP_LOG" 2>&1 &
APP_PID=$!
DESK_PIDS+=("$APP_PID")
sleep $((wait_ms / 1000 + 2))
desk_expect "no \"Zelvanta - Simple\" past the ordinary wait at login" desk_hidden "Zelvanta - Simple"
start_watcher
await_item 10 "the watcher that came late"
sleep 1
desk_expect "no \"Zelvanta - Simple\" once the icon registered" desk_hidden "Zelvanta - Simple"
"$sni_host" click "$service" "$path" "_Exit"
desk_wait_exit "$APP_PID" 10
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]

desk_step "Wayland, no X server in reach: the watcher comes up 3 s after Zelvanta"
stop_watcher
weston --backend=headless-backend.so --socket=zelvanta-wayland --idle-time=0 \
  >"$DESK_TMP/weston.log" 2>&1 &
DESK_PIDS+=($!)
desk_wait 10 "weston's socket" test -S "$XDG_RUNTIME_DIR/zelvanta-wayland"
: >"$DESK_TMP/items"
env -u DISPLAY WAYLAND_DISPLAY=zelvanta-wayland QT_QPA_PLATFORM=wayland \
  "$zelvanta" >>"$DESK_TMP/wayland.log" 2>&1 &
APP_PID=$!
DESK_PIDS+=("$APP_PID")
sleep 3
start_watcher
came=$(desk_now_ms)
await_item 10 "the watcher that came late"
desk_note "item registered $(($(desk_now_ms) - came)) ms after the watcher came"
desk_expect "the same exported menu" [ "$(menu_items)" = "$want" ]
"$sni_host" activate "$service" "$path"

desk_step "Wayland: the watcher restarts, the item registers with the new one"
stop_watcher
watcher_back "the new watcher"
"$sni_host" click "$service" "$path" "_Exit"
desk_wait_exit "$APP_PID" 10
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]
if grep -q . "$DESK_TMP/wayland.log"; then
  sed 's/^/   /' "$DESK_TMP/wayland.log"
  desk_fail "expected nothing on Zelvanta's stderr under Wayland"
fi
stop_watcher

desk_step "No notification area at start; trayer comes up a second later and takes the icon"
start_ms=$(desk_now_ms)
"$zelvanta" >>"$APP_LOG" 2>&1 &
APP_PID=$!
DESK_PIDS+=("$APP_PID")
sleep 1
desk_expect "no \"Zelvanta - Simple\" while it waits for a notification area" desk_hidden "Zelvanta - Simple"
desk_start_tray
trayer_pid=${DESK_PIDS[-1]}
desk_wait 10 "the Zelvanta icon docked in trayer's panel" desk_icon_ready
APP_ICON=$(desk_docked | head -n1)
# Past the wait: the window must stay hidden, the icon is there.
while (($(desk_now_ms) - start_ms < wait_ms + 1500)); do sleep 0.2; done
desk_expect "no \"Zelvanta - Simple\" once the icon docked" desk_hidden "Zelvanta - Simple"

desk_step "trayer goes, and no notification area is left: after the wait, the quick window"
kill "$trayer_pid"
desk_wait 5 "trayer to end" desk_gone "$trayer_pid"
DESK_PANEL=""
sleep 1
desk_expect "no \"Zelvanta - Simple\" within the wait" desk_hidden "Zelvanta - Simple"
desk_wait 15 "the window \"Zelvanta - Simple\" to be shown" desk_catch_visible "Zelvanta - Simple"
desk_focus "$DESK_WIN"
xdotool key Menu
desk_wait 5 "the menu to open on the context-menu key" desk_menu_open
desk_menu_pick e
desk_wait_exit "$APP_PID" 10
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]

desk_step "No notification area at all: after the wait the quick window; OK saves and ends"
"$zelvanta" >>"$APP_LOG" 2>&1 &
APP_PID=$!
DESK_PIDS+=("$APP_PID")
desk_wait 10 "the window \"Zelvanta - Simple\" to be shown" desk_catch_visible "Zelvanta - Simple"
desk_focus "$DESK_WIN"
# Clear all, then OK: hidden, nothing could bring the window back.
xdotool key alt+c alt+o
desk_wait_exit "$APP_PID" 10
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]
desk_expect "every conduit to do nothing at the next HotSync" all_next_do_nothing

desk_step "The next start opens it again, with the menu on it"
"$zelvanta" >>"$APP_LOG" 2>&1 &
APP_PID=$!
DESK_PIDS+=("$APP_PID")
sleep 1
desk_expect "no \"Zelvanta - Simple\" while it waits for a notification area" desk_hidden "Zelvanta - Simple"
desk_wait 10 "the window \"Zelvanta - Simple\" to be shown" desk_catch_visible "Zelvanta - Simple"
simple=$DESK_WIN
desk_focus "$simple"
xdotool key Menu
desk_wait 5 "the menu to open on the context-menu key" desk_menu_open
xdotool key Escape
desk_wait 5 "the menu to close" desk_menu_closed
desk_pointer_into "$simple" 12 $(($(desk_info "$simple" Height) - 12))
xdotool click 3
desk_wait 5 "the menu to open on a right-click in the quick window" desk_menu_open
desk_pointer_away
desk_shot_area "$screens/notray-menu.png" "$simple" "$(desk_popup_menus | head -n1)"
xdotool key Escape
desk_wait 5 "the menu to close" desk_menu_closed

desk_step "No notification area: the Advanced button hides the quick window; Esc there brings it back"
desk_focus "$simple"
# Clicked: its designed "&Advanced" shares Alt+A with "&About". The button's middle, from the
# designed client width (3105 twips).
width=$(desk_info "$simple" Width)
desk_pointer_into "$simple" $(((2040 + 487) * width / 3105)) $(((2040 + 187) * width / 3105))
xdotool click 1
desk_wait_window "Zelvanta - Advanced"
desk_expect "the quick window hidden by its Advanced button" desk_hidden "Zelvanta - Simple"
desk_focus "$DESK_WIN"
xdotool key Escape
desk_wait_closed "Zelvanta - Advanced"
desk_wait 5 "the quick window to be shown again" desk_catch_visible "Zelvanta - Simple"
desk_focus "$DESK_WIN"
xdotool key Menu
desk_wait 5 "the menu to open on the context-menu key" desk_menu_open
desk_menu_pick e
desk_wait_exit "$APP_PID" 10
desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]

elapsed=$(($(desk_now_ms) - DESK_T0))
desk_step "Passed in $((elapsed / 1000)).$((elapsed % 1000 / 100)) s"
