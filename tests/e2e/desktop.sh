# A virtual desktop for Zelvanta: Xvfb, trayer as the notification area (XEmbed), no window
# manager, and the xdotool/xwininfo moves that the end-to-end test and the tour of scripts/run
# share. Source it from a bash script; call desk_begin (an end-to-end script) or desk_init first.

DESK_PIDS=()  # every process started here, ended by desk_cleanup
DESK_TMP=""   # scratch: display number, logs
DESK_PANEL="" # trayer's panel window
APP_PID=""    # the running zelvanta
APP_ICON=""   # its tray icon window
APP_LOG=""

desk_now_ms() { echo $(($(date +%s%N) / 1000000)); }
DESK_T0=$(desk_now_ms)
desk_step() {
  local t=$(($(desk_now_ms) - DESK_T0))
  printf '\n== [%d.%ds] %s\n' $((t / 1000)) $((t % 1000 / 100)) "$*"
}
desk_note() { printf '   %s\n' "$*"; }

desk_dump() {
  [ -n "${DISPLAY:-}" ] || return 0
  echo "---- xwininfo -root -tree" >&2
  xwininfo -root -tree >&2 2>&1 || true
  if [ -n "$APP_LOG" ] && [ -s "$APP_LOG" ]; then
    echo "---- zelvanta output" >&2
    tail -n 40 "$APP_LOG" >&2 || true
  fi
  # A window manager that did not come up says why here.
  if [ -s "${DESK_TMP:-}/openbox.log" ]; then
    echo "---- openbox output" >&2
    tail -n 20 "$DESK_TMP/openbox.log" >&2 || true
  fi
}

# Prints what was expected, the window tree, and ends the script (the EXIT trap cleans up).
desk_fail() {
  printf '\nFAILED: %s\n' "$*" >&2
  desk_dump
  exit 1
}

# desk_expect WHAT COMMAND...: fails with WHAT unless COMMAND succeeds now.
desk_expect() {
  local what=$1
  shift
  "$@" >/dev/null || desk_fail "expected $what"
}

# desk_wait SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; fails with WHAT otherwise.
# The limits are what a quiet machine needs; a busy one (a build beside it) gets DESK_WAIT_SCALE
# times as long, which costs nothing while things go right.
desk_wait() {
  local seconds=$1 what=$2
  shift 2
  seconds=$((seconds * ${DESK_WAIT_SCALE:-3}))
  local deadline=$(($(desk_now_ms) + seconds * 1000))
  until "$@" >/dev/null 2>&1; do
    (($(desk_now_ms) < deadline)) || desk_fail "expected $what within ${seconds}s"
    sleep 0.05
  done
}

# The programs the virtual desktop needs that are not installed, by name.
desk_missing_tools() {
  local t
  for t in Xvfb trayer xdotool xwininfo xprop import convert; do
    command -v "$t" >/dev/null 2>&1 || printf '%s ' "$t"
  done
}

# desk_begin WHAT "ARGUMENTS" COUNT [TOOL...]: the start of every end-to-end script. With COUNT
# arguments given where ARGUMENTS (their names) asks for another number, prints the usage and
# ends with 2; where a program it needs is not installed (the virtual desktop's, or a TOOL, a
# name or a path), says the test (WHAT) is skipped and ends with 77; otherwise the private
# environment (desk_init).
desk_begin() {
  local what=$1 usage=$2 given=$3 names missing t
  shift 3
  read -r -a names <<<"$usage"
  if [ "$given" -ne "${#names[@]}" ]; then
    echo "usage: $0 $usage" >&2
    exit 2
  fi
  missing=$(desk_missing_tools)
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 || missing+="$t "
  done
  if [ -n "$missing" ]; then
    echo "SKIPPED: $what needs $missing(scripts/test installs them)"
    exit 77
  fi
  desk_init
}

desk_cleanup() {
  local i pid
  for ((i = ${#DESK_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${DESK_PIDS[i]}
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  DESK_PIDS=()
  [ -n "$DESK_TMP" ] && rm -rf "$DESK_TMP"
  [ -n "${XDG_CONFIG_HOME:-}" ] && [ "${DESK_OWN_CONFIG:-0}" = 1 ] && rm -rf "$XDG_CONFIG_HOME"
  [ -n "${XDG_RUNTIME_DIR:-}" ] && [ "${DESK_OWN_RUNTIME:-0}" = 1 ] && rm -rf "$XDG_RUNTIME_DIR"
  return 0
}

# A private environment: its own configuration and runtime folders (the user's HotSync
# configuration is never touched), no session bus (so Qt docks its icon by XEmbed), no
# scaling, styling or language from the caller's environment.
desk_init() {
  DESK_TMP=$(mktemp -d "${TMPDIR:-/tmp}/zelvanta-desk.XXXXXX")
  trap desk_cleanup EXIT
  # A command that fails outside the checks still says where the run stopped.
  set -E
  trap 'desk_fail "no failure expected from \"$BASH_COMMAND\" (line $LINENO)"' ERR
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  XDG_CONFIG_HOME=$(mktemp -d "${TMPDIR:-/tmp}/zelvanta-config.XXXXXX")
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zelvanta-runtime.XXXXXX")
  chmod 700 "$XDG_RUNTIME_DIR"
  DESK_OWN_CONFIG=1
  DESK_OWN_RUNTIME=1
  export XDG_CONFIG_HOME XDG_RUNTIME_DIR
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE \
    QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_FONT_DPI \
    QT_ENABLE_HIGHDPI_SCALING
  unset LANGUAGE LC_MESSAGES
  export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 LC_ALL=C.UTF-8
}

# Xvfb on a display it picks itself (-displayfd), at 96 DPI: 15 twips per pixel.
desk_start_display() {
  local fdfile=$DESK_TMP/display
  : >"$fdfile"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$fdfile" \
    >"$DESK_TMP/xvfb.log" 2>&1 &
  DESK_PIDS+=($!)
  # The number arrives once the server accepts clients, ended by a newline.
  desk_wait 15 "Xvfb to report its display number" grep -q . "$fdfile"
  export DISPLAY=":$(head -n1 "$fdfile")"
  desk_wait 5 "display $DISPLAY to answer" xwininfo -root
  desk_note "virtual display $DISPLAY"
}

desk_find_panel() { xdotool search --classname '^panel$' | head -n1 | grep .; }

desk_start_tray() {
  trayer --edge top --align right --widthtype request --height 32 --transparent false \
    --tint 0xdddddd >"$DESK_TMP/trayer.log" 2>&1 &
  DESK_PIDS+=($!)
  desk_wait 10 "trayer's panel window to appear" desk_find_panel
  DESK_PANEL=$(desk_find_panel)
  desk_wait 5 "trayer's panel to be mapped" desk_viewable "$DESK_PANEL"
  desk_note "trayer panel $(printf '0x%x' "$DESK_PANEL")"
}

# desk_start_openbox [THEMERC]: openbox with its stock configuration, or with the stock
# configuration and this theme file; ready once it owns the EWMH check window.
desk_start_openbox() {
  local config=/etc/xdg/openbox/rc.xml data=$DESK_TMP/openbox-data
  if [ $# -gt 0 ]; then
    mkdir -p "$data/themes/zelvanta-test/openbox-3"
    cp "$1" "$data/themes/zelvanta-test/openbox-3/themerc"
    config=$DESK_TMP/openbox-rc.xml
    sed '/<theme>/,/<\/theme>/s|<name>[^<]*</name>|<name>zelvanta-test</name>|' \
      /etc/xdg/openbox/rc.xml >"$config"
  fi
  XDG_DATA_HOME=$data openbox --sm-disable --config-file "$config" >"$DESK_TMP/openbox.log" 2>&1 &
  DESK_PIDS+=($!)
  desk_wait 10 "openbox to manage the screen" desk_wm_ready
}
# A private session bus of our own (never the desktop's): DBUS_SESSION_BUS_ADDRESS is exported.
desk_start_session_bus() {
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$DESK_TMP/bus" \
    >"$DESK_TMP/dbus.log" 2>&1 &
  DESK_PIDS+=($!)
  desk_wait 10 "the session bus to report its address" grep -q . "$DESK_TMP/bus"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$DESK_TMP/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

desk_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# The frame a window manager draws around a window: "LEFT RIGHT TOP BOTTOM" in pixels (nothing
# without a window manager).
desk_frame_of() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,; }

# desk_info WINDOW FIELD: one field of xwininfo, e.g. "Width", "Absolute upper-left X".
desk_info() { xwininfo -id "$1" 2>/dev/null | sed -n "s/^ *$2: *//p"; }
desk_viewable() { [ "$(desk_info "$1" 'Map State')" = IsViewable ]; }
desk_exists() { xwininfo -id "$1" >/dev/null 2>&1; }

# The windows of the program docked in trayer's panel (XEmbed clients reparented into it).
desk_docked() {
  [ -n "$DESK_PANEL" ] || return 0
  xwininfo -tree -id "$DESK_PANEL" 2>/dev/null |
    awk '/\("zelvanta" "[Zz]elvanta"\)/ { print $1 }'
}

desk_icon_ready() {
  local w
  w=$(desk_docked | head -n1)
  [ -n "$w" ] && desk_viewable "$w" && [ "$(desk_info "$w" Width)" -gt 1 ] &&
    [ "$(desk_info "$w" Height)" -gt 1 ]
}

# desk_start_app PROGRAM [ARGS...]: starts zelvanta and waits for its icon in the tray.
desk_start_app() {
  APP_LOG=$DESK_TMP/zelvanta.log
  "$@" >>"$APP_LOG" 2>&1 &
  APP_PID=$!
  DESK_PIDS+=("$APP_PID")
  desk_wait 20 "the Zelvanta icon docked in trayer's panel, mapped, with a size" desk_icon_ready
  APP_ICON=$(desk_docked | head -n1)
}

desk_alive() {
  local s
  s=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $s != Z* ]]
}
desk_gone() { ! desk_alive "$1"; }

# desk_wait_exit PID SECONDS: waits for the process to end; its exit status goes to EXIT_STATUS.
desk_wait_exit() {
  desk_wait "$2" "process $1 to end" desk_gone "$1"
  EXIT_STATUS=0
  wait "$1" || EXIT_STATUS=$?
  local keep=() p
  for p in "${DESK_PIDS[@]}"; do [ "$p" = "$1" ] || keep+=("$p"); done
  DESK_PIDS=("${keep[@]}")
}

# Centre of a window in screen coordinates: "X Y".
desk_centre() {
  local x y w h
  x=$(desk_info "$1" 'Absolute upper-left X')
  y=$(desk_info "$1" 'Absolute upper-left Y')
  w=$(desk_info "$1" Width)
  h=$(desk_info "$1" Height)
  echo "$((x + w / 2)) $((y + h / 2))"
}

desk_pointer_at() { [ "$(xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/')" = "$1 $2" ]; }

# desk_pointer_to X Y (screen). xdotool's own --sync waits for a movement, which never comes
# when the pointer is already there.
desk_pointer_to() {
  xdotool mousemove "$1" "$2"
  desk_wait 5 "the pointer at $1,$2" desk_pointer_at "$1" "$2"
}

# desk_pointer_into WINDOW X Y: a point inside a window.
desk_pointer_into() {
  desk_pointer_to $(($(desk_info "$1" 'Absolute upper-left X') + $2)) \
    $(($(desk_info "$1" 'Absolute upper-left Y') + $3))
}

# shellcheck disable=SC2046
desk_pointer_to_icon() { desk_pointer_to $(desk_centre "$APP_ICON"); }

# Parks the pointer where no window of the program is, so no tool tip comes up.
desk_pointer_away() { desk_pointer_to 640 790; }

# desk_visible TITLE: the id of the visible window with exactly this title.
desk_visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .; }
desk_hidden() { ! desk_visible "$1" >/dev/null; }

desk_catch_visible() { DESK_WIN=$(desk_visible "$1"); }

# desk_wait_window TITLE: waits until it is shown; its id goes to DESK_WIN.
desk_wait_window() {
  DESK_WIN=""
  desk_wait 10 "the window \"$1\" to be shown" desk_catch_visible "$1"
}

desk_wait_closed() { desk_wait 10 "the window \"$1\" to be hidden or closed" desk_hidden "$1"; }

# Input goes to the window that has the X focus; without a window manager we set it.
desk_focus() {
  xdotool windowfocus --sync "$1"
  desk_wait 5 "the keyboard focus on window $1" desk_has_focus "$1"
}
desk_has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ]; }

# The pop-up menus the program has mapped: override-redirect windows of its own other than the
# docked icon (itself override-redirect) and tool tips.
desk_popup_menus() {
  local w docked
  docked=" $(desk_docked | xargs -r printf '%d ') "
  for w in $(xdotool search --onlyvisible --classname '^zelvanta$' 2>/dev/null); do
    [[ $docked == *" $w "* ]] && continue
    [ "$(desk_info "$w" 'Override Redirect State')" = yes ] || continue
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _TOOLTIP && continue
    echo "$w"
  done
}
desk_menu_open() { desk_popup_menus | grep -q .; }
desk_menu_closed() { ! desk_menu_open; }

# A press within the double-click time of the last one on the icon makes a double-click, which
# opens nothing (a right double-click is no right-button press); a person's next click on the
# icon comes later than a script's. Qt's double-click time on X11 is 400 ms.
DESK_ICON_PRESSED=0
desk_icon_press_gap() {
  local now gap
  now=${EPOCHREALTIME//[.,]/}
  gap=$((DESK_ICON_PRESSED + 500000 - now))
  [ "$gap" -gt 0 ] && sleep "$(printf '0.%06d' "$gap")"
  DESK_ICON_PRESSED=${EPOCHREALTIME//[.,]/}
}

# Right-button press on the icon: the menu must open on the press, before the release.
desk_open_menu() {
  desk_pointer_to_icon
  desk_icon_press_gap
  xdotool mousedown 3
  desk_wait 5 "the tray menu (an override-redirect pop-up) to open on the right-button press" \
    desk_menu_open
  DESK_MENU=$(desk_popup_menus | head -n1)
}
desk_release_menu_button() {
  xdotool mouseup 3
  # Releasing over the menu must leave it open for a choice.
  sleep 0.1
  desk_menu_open || desk_fail "expected the tray menu to stay open after the right button was released"
}

# desk_menu_pick KEY: picks an item by its mnemonic.
desk_menu_pick() {
  xdotool key "$1"
  desk_wait 5 "the tray menu to close after picking \"$1\"" desk_menu_closed
}

# desk_menu_item KEY TITLE: the whole gesture, from the right-button press on the icon to the
# window the item opens, which gets the keyboard; its id goes to DESK_WIN.
desk_menu_item() {
  desk_open_menu
  desk_release_menu_button
  desk_menu_pick "$1"
  desk_wait_window "$2"
  desk_focus "$DESK_WIN"
}

# "&Exit" from the tray menu (its key in DESK_EXIT_KEY where not "e"); the program's exit
# status goes to EXIT_STATUS.
desk_exit_through_menu() {
  desk_open_menu
  desk_release_menu_button
  desk_menu_pick "${DESK_EXIT_KEY:-e}"
  desk_wait_exit "$APP_PID" 10
}

# desk_double_click_icon: what opens the quick window.
desk_double_click_icon() {
  desk_pointer_to_icon
  desk_icon_press_gap
  xdotool click --repeat 2 --delay 80 1
}

# Red pixels in the lower left of the Advanced window, where its warning sits.
desk_advanced_warning_pixels() {
  local w=$1 width height
  width=$(desk_info "$w" Width)
  height=$(desk_info "$w" Height)
  import -window "$w" png:- |
    convert png:- -crop "$((width * 3000 / 6840))x$((height / 3))+0+$((height * 2 / 3))" +repage \
      -fx 'r > 0.55 && g < 0.35 && b < 0.35' -format '%[fx:round(mean*w*h)]' info:
}
desk_advanced_warning_shows() { [ "$(desk_advanced_warning_pixels "$1")" -gt 20 ]; }
desk_advanced_no_warning() { [ "$(desk_advanced_warning_pixels "$1")" -eq 0 ]; }

# desk_shot_window WINDOW FILE
desk_shot_window() {
  import -window "$1" "$2"
  desk_note "screenshot $2"
}

# desk_shot_area FILE WINDOW...: the part of the screen that holds these windows, 8 px around.
desk_shot_area() {
  local file=$1
  shift
  local x0=99999 y0=99999 x1=0 y1=0 w x y ww hh
  for w in "$@"; do
    x=$(desk_info "$w" 'Absolute upper-left X')
    y=$(desk_info "$w" 'Absolute upper-left Y')
    ww=$(desk_info "$w" Width)
    hh=$(desk_info "$w" Height)
    ((x < x0)) && x0=$x
    ((y < y0)) && y0=$y
    ((x + ww > x1)) && x1=$((x + ww))
    ((y + hh > y1)) && y1=$((y + hh))
  done
  x0=$((x0 > 8 ? x0 - 8 : 0))
  y0=$((y0 > 8 ? y0 - 8 : 0))
  x1=$((x1 + 8 < 1280 ? x1 + 8 : 1280))
  y1=$((y1 + 8 < 800 ? y1 + 8 : 800))
  import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$file"
  desk_note "screenshot $file"
}
