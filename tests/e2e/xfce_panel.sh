#!/usr/bin/env bash
# The real Zelvanta under a real panel, xfce4-panel, whose status tray hosts both kinds of icon
# (StatusNotifier over D-Bus and XEmbed): the panel up first, the panel coming up 3 s after the
# program (as at login), and the panel killed and started again. Each time the item registers
# with the panel's watcher, the panel's left click opens the quick window, and the menu the panel
# draws runs Advanced and Exit.
# Usage: xfce_panel.sh ZELVANTA SCREENS_DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
xfconfd=$(compgen -G "/usr/lib/*/xfce4/xfconf/xfconfd" | head -n1 || true)
desk_begin "the xfce4-panel test" "ZELVANTA SCREENS_DIR" $# dbus-daemon dbus-send xfce4-panel \
  "${xfconfd:-xfconfd}"
zelvanta=$1
screens=$2
mkdir -p "$screens"
# GTK's settings in memory, its caches in the scratch folder: nothing of the caller's is touched.
export GSETTINGS_BACKEND=memory XDG_CACHE_HOME=$DESK_TMP/cache

# bus_get SERVICE PATH INTERFACE PROPERTY: the property as dbus-send prints it.
bus_get() {
  dbus-send --session --print-reply=literal --reply-timeout=2000 --dest="$1" "$2" \
    org.freedesktop.DBus.Properties.Get "string:$3" "string:$4"
}
watcher_get() {
  bus_get org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.kde.StatusNotifierWatcher "$1"
}
host_registered() { watcher_get IsStatusNotifierHostRegistered | grep -q true; }
watcher_gone() { ! watcher_get ProtocolVersion >/dev/null 2>&1; }
# The program's item is in the panel's watcher's list (under its name, with or without path).
item_registered() {
  watcher_get RegisteredStatusNotifierItems | grep -q "org.kde.StatusNotifierItem-$APP_PID-"
}
item_gone() { ! item_registered; }

# The panel's configuration: one panel along the top edge with the status tray plugin alone.
write_panel_configuration() {
  local dir=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$dir"
  cat >"$dir/xfce4-panel.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
EOF
}

PANEL_PID=""
WATCHER_UP_MS=0
start_panel() {
  xfce4-panel --disable-wm-check >>"$DESK_TMP/panel.log" 2>&1 &
  PANEL_PID=$!
  DESK_PIDS+=("$PANEL_PID")
  desk_wait 20 "xfce4-panel's status tray to register its StatusNotifier host" host_registered
  WATCHER_UP_MS=$(desk_now_ms)
}
# The status tray runs in a plugin process of the panel's own, which ends with it.
stop_panel() {
  kill "$PANEL_PID"
  desk_wait_exit "$PANEL_PID" 10
  desk_wait 10 "the panel's watcher to leave the bus" watcher_gone
}

# The status tray plugin's window in the panel: the program's icon is its only button.
tray_plugin() {
  local w
  for w in $(xdotool search --classname '^wrapper-2.0$' 2>/dev/null); do
    desk_viewable "$w" || continue
    [ "$(desk_info "$w" 'Override Redirect State')" = no ] || continue
    (($(desk_info "$w" Width) > 8 && $(desk_info "$w" 'Absolute upper-left Y') < 40)) || continue
    echo "$w"
    return 0
  done
  return 1
}

# No XEmbed icon of the program docked in the status tray beside its item.
no_xembed_icon() {
  local DESK_PANEL
  DESK_PANEL=$(tray_plugin) && [ -z "$(desk_docked)" ]
}

start_zelvanta() {
  APP_LOG=$DESK_TMP/zelvanta.log
  "$zelvanta" >>"$APP_LOG" 2>&1 &
  APP_PID=$!
  DESK_PIDS+=("$APP_PID")
}

# The item is in the panel: registered with its watcher, drawn by its status tray, and no
# XEmbed icon of the program beside it. With "moved", the program ran before the panel's host.
expect_item_in_panel() {
  desk_wait 10 "the Zelvanta item registered with xfce4-panel's watcher" item_registered
  [ "${1:-}" = moved ] &&
    desk_note "item registered $(($(desk_now_ms) - WATCHER_UP_MS)) ms after the panel's host came"
  desk_wait 10 "the panel's status tray to show a button" tray_plugin
  desk_wait 10 "no XEmbed icon of Zelvanta beside its item" no_xembed_icon
}

# Onto the panel's button from elsewhere: GTK takes a click only after the pointer entered.
pointer_to_button() {
  desk_pointer_away
  # shellcheck disable=SC2046
  desk_pointer_to $(desk_centre "$(tray_plugin)")
}

# A left click on the panel's button (the panel activates the item): the quick window. Esc
# hides it again.
click_opens_quick_window() {
  pointer_to_button
  xdotool click 1
  desk_wait_window "Zelvanta - Simple"
  desk_pointer_away
  desk_focus "$DESK_WIN"
  xdotool key Escape
  desk_wait_closed "Zelvanta - Simple"
}

# panel_menu_pick KEY [SHOT]: the right button on the panel's button opens the menu the panel
# draws from the exported one; KEY picks an item by its mnemonic.
panel_menu_pick() {
  pointer_to_button
  xdotool click 3
  desk_wait 5 "the panel's menu to open" panel_menu
  if [ $# -gt 1 ]; then
    sleep 0.3
    desk_shot_area "$2" "$(tray_plugin)" "$(panel_menu)"
  fi
  xdotool key "$1"
  desk_wait 5 "the panel's menu to close" no_panel_menu
}
# The panel's menu: a pop-up window of the plugin process.
panel_menu() {
  local w
  for w in $(xdotool search --onlyvisible --classname '^wrapper-2.0$' 2>/dev/null); do
    [ "$(desk_info "$w" 'Override Redirect State')" = yes ] || continue
    (($(desk_info "$w" Height) > 60)) || continue
    echo "$w"
    return 0
  done
  return 1
}
no_panel_menu() { ! panel_menu >/dev/null; }

menu_runs_advanced() {
  panel_menu_pick a "$@"
  desk_wait_window "Zelvanta - Advanced"
  desk_focus "$DESK_WIN"
  xdotool key alt+c
  desk_wait_closed "Zelvanta - Advanced"
}

# menu_shot FILE: the panel's menu as it shows now, then closed again.
menu_shot() {
  pointer_to_button
  xdotool click 3
  desk_wait 5 "the panel's menu to open" panel_menu
  sleep 0.5
  import -window "$(panel_menu)" "$1"
  xdotool key Escape
  desk_wait 5 "the panel's menu to close" no_panel_menu
}
# The bottom row of the menu, where "Start with the desktop" is, differs between two pictures.
last_row_differs() {
  local h
  h=$(identify -format '%h' "$1")
  [ "$(compare -metric AE -crop "x30+0+$((h - 30))" "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]
}

menu_switches_startup() {
  local entry=$XDG_CONFIG_HOME/autostart/zelvanta.desktop
  menu_shot "$DESK_TMP/startup-off.png"
  panel_menu_pick d
  desk_wait 5 "the autostart entry $entry" test -s "$entry"
  menu_shot "$screens/xfce-menu-startup.png"
  desk_expect "the panel's menu to show the tick of \"Start with the desktop\"" \
    last_row_differs "$DESK_TMP/startup-off.png" "$screens/xfce-menu-startup.png"
  panel_menu_pick d
  desk_wait 5 "the autostart entry to be removed" test ! -e "$entry"
}

menu_runs_exit() {
  panel_menu_pick e
  desk_wait_exit "$APP_PID" 10
  desk_expect "exit status 0 (got $EXIT_STATUS)" [ "$EXIT_STATUS" -eq 0 ]
  desk_wait 5 "the item gone from the panel's watcher" item_gone
  if grep -q . "$APP_LOG"; then
    sed 's/^/   /' "$APP_LOG"
    desk_fail "expected nothing on Zelvanta's stderr"
  fi
  : >"$APP_LOG"
}

desk_step "Virtual display, a private session bus and xfconfd with the panel's configuration"
desk_start_display
desk_start_session_bus
write_panel_configuration
"$xfconfd" >"$DESK_TMP/xfconfd.log" 2>&1 &
DESK_PIDS+=($!)
desk_wait 10 "xfconfd on the bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
  /org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner string:org.xfce.Xfconf

desk_step "The panel first, then Zelvanta"
start_panel
start_zelvanta
expect_item_in_panel
desk_expect "no \"Zelvanta - Simple\" at start-up" desk_hidden "Zelvanta - Simple"
desk_pointer_away
desk_shot_area "$screens/xfce-panel.png" "$(tray_plugin)"
click_opens_quick_window
menu_runs_advanced "$screens/xfce-menu.png"
menu_switches_startup

desk_step "The panel killed and started again: the item comes back to it"
stop_panel
start_panel
expect_item_in_panel moved
desk_expect "no \"Zelvanta - Simple\" after the panel's restart" desk_hidden "Zelvanta - Simple"
click_opens_quick_window
menu_runs_advanced
menu_runs_exit

desk_step "Zelvanta first, the panel 3 s later (as at login)"
start_zelvanta
sleep 3
desk_expect "no \"Zelvanta - Simple\" while it waits for a notification area" \
  desk_hidden "Zelvanta - Simple"
start_panel
expect_item_in_panel moved
# A panel slower to come up than the wait finds the quick window shown instead: hide it.
if desk_visible "Zelvanta - Simple" >/dev/null; then
  desk_note "the panel came up after the wait: the quick window was shown meanwhile"
  desk_focus "$(desk_visible "Zelvanta - Simple")"
  xdotool key Escape
  desk_wait_closed "Zelvanta - Simple"
fi
click_opens_quick_window
menu_runs_advanced
menu_runs_exit

elapsed=$(($(desk_now_ms) - DESK_T0))
desk_step "Passed in $((elapsed / 1000)).$((elapsed % 1000 / 100)) s; screenshots in $screens"
