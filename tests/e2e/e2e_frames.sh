#!/usr/bin/env bash
# Zelvanta's windows under the frames users meet: no window manager, openbox's stock theme, and a
# theme of ours whose caption bar is taller than GNOME's. Whatever the frame, every window's client
# area has its designed place and size (heights as designed for the classic frame), lies inside
# the work area with its frame, holds every button whole, and is back at its place at every show.
# Screenshots of each window, frame included, go to SCREENS_DIR/frames-DESKTOP-*.png.
# Usage: e2e_frames.sh ZELVANTA HOTSYNCCTL SCREENS_DIR bare|openbox|tall
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
# shellcheck disable=SC2046
desk_begin "the frames test" "ZELVANTA HOTSYNCCTL SCREENS_DIR bare|openbox|tall" $# \
  $([ "${4:-}" = bare ] || echo openbox)
zelvanta=$1
hotsyncctl=$2
screens=$3
desktop=$4
mkdir -p "$screens"

# Sixteen conduits: every window that lists them grows past its designed height.
conduits=16
# Hides and shows per window; the taller caption bar is where windows used to creep.
cycles=3
[ "$desktop" = tall ] && cycles=10

# Twips to pixels at 96 DPI, rounded.
px() { echo $((($1 * 2 + 15) / 30)); }

# The designed client area of each window, in twips: "LEFT TOP WIDTH HEIGHT". Heights that grow
# with the rows are outer heights with the classic frame (405 twips from top to bottom).
classic=405
designed() {
  local n=$conduits
  case $1 in
  Simple) echo 4425 2025 3105 $((150 + (n - 1) * 355 + 255 + 375 + 375 + 500 - classic)) ;;
  FrmAdv) echo 705 2025 6840 $((645 + (n - 1) * 415 + 315 + 495 + 900 - classic)) ;;
  FrmInfo) echo 7680 2025 5880 $((480 + (n - 1) * 355 + 255 + 375 + 900 - classic)) ;;
  FrmAbout) echo 1815 2100 5730 3555 ;;
  esac
}
# The controls that must lie whole inside each window, by their designed size in pixels: "SIZE
# COUNT ...". The buttons, and the Advanced window's warning box. (Some labels are designed wider
# than their window; their text is not.)
controls() {
  case $1 in
  Simple) echo 65x25 6 ;;
  FrmAdv) echo 65x33 9 185x49 1 ;;
  FrmInfo) echo 57x25 2 ;;
  FrmAbout) echo 84x23 1 ;;
  esac
}

# A client window's place and size: "X Y WIDTH HEIGHT".
client_rect() {
  xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 }
    END { printf "%d %d %d %d\n", x, y, w, h }'
}
frame_or_none() {
  local f
  f=$(desk_frame_of "$1")
  echo "${f:-0 0 0 0}"
}
work_area() {
  local a
  a=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | cut -d, -f1-4 | tr -d ,)
  echo "${a:-0 0 1280 800}"
}

# within A B: two "X Y W H" rectangles agree to a pixel.
within() {
  local a b i d
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for i in 0 1 2 3; do
    d=$((a[i] - b[i]))
    ((d >= -1 && d <= 1)) || return 1
  done
}

# check_window NAME WINDOW: its client area where designed, its frame inside the work area.
check_window() {
  local name=$1 w=$2 t want got f a
  read -r -a t <<<"$(designed "$name")"
  want="$(px "${t[0]}") $(px "${t[1]}") $(px "${t[2]}") $(px "${t[3]}")"
  got=$(client_rect "$w")
  within "$got" "$want" ||
    desk_fail "$name's client area at $got (x y width height), designed $want;" \
      "frame $(frame_or_none "$w")"
  read -r -a f <<<"$(frame_or_none "$w")"
  read -r -a a <<<"$(work_area)"
  read -r -a t <<<"$got"
  ((t[0] - f[0] >= a[0] && t[1] - f[2] >= a[1] && t[0] + t[2] + f[1] <= a[0] + a[2] &&
    t[1] + t[3] + f[3] <= a[1] + a[3])) ||
    desk_fail "$name with its frame ${f[*]} outside the work area ${a[*]} (client $got)"
}

# The window's place once the window manager is done with it: the same twice in a row.
settled() {
  local a
  a=$(client_rect "$1")
  sleep 0.1
  [ "$(client_rect "$1")" = "$a" ]
}

# shown NAME WINDOW CYCLE: a show checked; every show lands where the first did.
declare -A first_place
shown() {
  local name=$1 w=$2 got
  desk_wait 5 "$name to settle" settled "$w"
  check_window "$name" "$w"
  got=$(client_rect "$w")
  if [ "$3" -eq 1 ]; then
    first_place[$name]=$got
    desk_note "$name: client $got, frame $(frame_or_none "$w")"
    shot "$w" "$screens/frames-$desktop-$name.png"
  fi
  within "$got" "${first_place[$name]}" ||
    desk_fail "$name at $got on show $3, at ${first_place[$name]} on the first"
}

# The window with its frame, so the caption bar shows too.
shot() {
  local f r
  read -r -a f <<<"$(frame_or_none "$1")"
  read -r -a r <<<"$(client_rect "$1")"
  import -window root \
    -crop "$((r[2] + f[0] + f[1]))x$((r[3] + f[2] + f[3]))+$((r[0] - f[0]))+$((r[1] - f[2]))" \
    +repage "$2"
  desk_note "screenshot $2"
}

# The buttons lie inside the client area, every one of them. Controls are X windows of their own
# only when Qt is asked for native windows (QT_USE_NATIVE_WINDOWS).
controls_inside() {
  local name=$1 w=$2 width height wanted size count c seen
  read -r _ _ width height <<<"$(client_rect "$w")"
  read -r -a wanted <<<"$(controls "$name")"
  # The client window's own children: "WIDTHxHEIGHT+X+Y".
  local children
  children=$(xwininfo -tree -id "$w" | awk '/^     0x/ {
    for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+[+-]/) { print $i; break } }')
  for ((i = 0; i < ${#wanted[@]}; i += 2)); do
    size=${wanted[i]}
    count=${wanted[i + 1]}
    seen=0
    for c in $children; do
      [[ $c =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || desk_fail "unreadable geometry $c"
      [ "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" = "$size" ] || continue
      local cw=${BASH_REMATCH[1]} ch=${BASH_REMATCH[2]} cx=${BASH_REMATCH[3]} cy=${BASH_REMATCH[4]}
      ((cx >= 0 && cy >= 0 && cx + cw <= width && cy + ch <= height)) ||
        desk_fail "$name: a control at $c cut off by the client area ${width}x${height}"
      seen=$((seen + 1))
    done
    ((seen == count)) || desk_fail "$name: $seen controls of $size found, $count expected"
    desk_note "$name: $count of $size inside the client area ${width}x${height}"
  done
}

desk_step "Virtual display, $desktop desktop, trayer"
desk_start_display
case $desktop in
bare) ;;
openbox) desk_start_openbox ;;
tall) desk_start_openbox "$here/tall-caption.themerc" ;;
*) desk_fail "unknown desktop $desktop" ;;
esac
desk_start_tray
# One name too wide for its label: cut, it starts at the label's left edge, or stays centred in
# the quick window (see the screenshots).
"$hotsyncctl" add upm1 "Upper Memo Conduit One"
for ((i = 1; i < conduits - 8; i++)); do
  "$hotsyncctl" add "$(printf 'f%03d' "$i")" "$(printf 'Frame Conduit %d' "$i")"
done
desk_start_app "$zelvanta"

# Clicks a button of a window at the middle of its designed rectangle (twips).
click_designed() {
  desk_pointer_into "$1" "$(px $(($2 + $4 / 2)))" "$(px $(($3 + $5 / 2)))"
  xdotool click 1
}

desk_step "$cycles times: the quick window from the tray, its Advanced button (which hides it)," \
  "Esc in the Advanced window"
for ((i = 1; i <= cycles; i++)); do
  desk_double_click_icon
  desk_wait_window "Zelvanta - Simple"
  simple=$DESK_WIN
  desk_pointer_away
  shown Simple "$simple" "$i"
  click_designed "$simple" 2040 2040 975 375
  desk_wait_window "Zelvanta - Advanced"
  desk_wait_closed "Zelvanta - Simple"
  desk_pointer_away
  shown FrmAdv "$DESK_WIN" "$i"
  desk_focus "$DESK_WIN"
  xdotool key Escape
  desk_wait_closed "Zelvanta - Advanced"
done

desk_step "$cycles times: the Information window from the quick window, closed by Enter" \
  "(OK has the focus)"
desk_double_click_icon
desk_wait_window "Zelvanta - Simple"
simple=$DESK_WIN
for ((i = 1; i <= cycles; i++)); do
  desk_focus "$simple"
  xdotool key alt+i
  desk_wait_window "Information"
  shown FrmInfo "$DESK_WIN" "$i"
  desk_focus "$DESK_WIN"
  xdotool key Return
  desk_wait_closed "Information"
done

desk_step "$cycles times: the About window from the Information window, closed by Esc"
desk_focus "$simple"
xdotool key alt+i
desk_wait_window "Information"
info=$DESK_WIN
for ((i = 1; i <= cycles; i++)); do
  desk_focus "$info"
  xdotool key alt+a
  desk_wait_window "About Zelvanta"
  shown FrmAbout "$DESK_WIN" "$i"
  desk_focus "$DESK_WIN"
  xdotool key Escape
  desk_wait_closed "About Zelvanta"
done
desk_focus "$info"
xdotool key Escape
desk_wait_closed "Information"
desk_exit_through_menu
[ "$EXIT_STATUS" -eq 0 ] || desk_fail "expected exit status 0 (got $EXIT_STATUS)"

desk_step "Every button inside its window (the controls as X windows of their own)"
# By keys from window to window: with every control a window, the tray menu's search for its
# pop-up takes long.
QT_USE_NATIVE_WINDOWS=1 desk_start_app "$zelvanta"
desk_double_click_icon
desk_wait_window "Zelvanta - Simple"
simple=$DESK_WIN
desk_focus "$simple"
check_window Simple "$simple"
controls_inside Simple "$simple"
xdotool key alt+i
desk_wait_window "Information"
info=$DESK_WIN
check_window FrmInfo "$info"
controls_inside FrmInfo "$info"
desk_focus "$info"
xdotool key alt+a
desk_wait_window "About Zelvanta"
check_window FrmAbout "$DESK_WIN"
controls_inside FrmAbout "$DESK_WIN"
desk_focus "$DESK_WIN"
xdotool key Escape
desk_wait_closed "About Zelvanta"
# Advanced with the mouse (its key, Alt+A, is the keyboard way).
click_designed "$simple" 2040 2040 975 375
desk_wait_window "Zelvanta - Advanced"
check_window FrmAdv "$DESK_WIN"
controls_inside FrmAdv "$DESK_WIN"
kill "$APP_PID"
desk_wait_exit "$APP_PID" 10

elapsed=$(($(desk_now_ms) - DESK_T0))
desk_step "Passed in $((elapsed / 1000)).$((elapsed % 1000 / 100)) s; screenshots in $screens"
