# A Windows desktop under Wine for the tests of the Windows build: a fresh prefix in the scratch
# folder, Wine's virtual desktop on the Xvfb display with its task bar and notification area, the
# fake HotSync control library registered. Source after tests/e2e/desktop.sh; call win_begin,
# then win_start_session.

WIN_BUILD="" # the cross build, whose programs run here
WIN_RUN=""   # cmake/wine-run.sh

# win_env BUILD: Wine's environment for this run; the prefix itself comes with win_prefix (or
# with the first Windows program the build runs).
win_env() {
  WIN_BUILD=$1
  WIN_RUN=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../cmake" && pwd)/wine-run.sh
  export WINEPREFIX=$DESK_TMP/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Qt for Windows picks its own platform; the one for Linux would not load there.
  unset QT_QPA_PLATFORM
}

win_wine() { "$WIN_RUN" "$@"; }

# win_script WHAT ARGS...: for the tests run as SCRIPT SOURCE_DIR BUILD_DIR SCREENS_DIR: checks
# the arguments, sets src, build and screens, then win_begin.
win_script() {
  local what=$1
  shift
  [ $# -eq 3 ] || {
    echo "usage: $0 SOURCE_DIR BUILD_DIR SCREENS_DIR" >&2
    exit 2
  }
  src=$(cd "$1" && pwd)
  build=$2
  screens=$3
  win_begin "$what" "$src" "$build"
}

# win_begin WHAT SOURCE_DIR BUILD_DIR: ends with 77 (skipped) where the Windows tests are switched
# off, a program is missing or the build made no Windows program (no Qt for Windows; WHAT names
# the test); otherwise the private environment and Wine's. BUILD_DIR is the cross build that
# `cmake --build build` made (cmake/windows_builds.cmake).
win_begin() {
  local what=$1 build=$3 missing
  if [ "${ZELVANTA_WINDOWS_TESTS:-1}" = 0 ]; then
    echo "SKIPPED: ZELVANTA_WINDOWS_TESTS=0"
    exit 77
  fi
  missing=$(win_missing_tools)
  if [ -n "$missing" ]; then
    echo "SKIPPED: $what: not installed: $missing(scripts/test installs them)"
    exit 77
  fi
  if [ ! -f "$build/app/zelvanta.exe" ]; then
    echo "SKIPPED: $what: the build made no $build/app/zelvanta.exe (no Qt for Windows, or"
    echo "ZELVANTA_WINDOWS_BUILDS=OFF; see cmake/windows_builds.cmake)"
    exit 77
  fi

  desk_init
  trap 'win_cleanup; desk_cleanup' EXIT
  win_env "$build"
}

# win_start_session: the display, the prefix and Wine's desktop with its notification area.
win_start_session() {
  desk_step "Virtual display, Wine prefix, Wine's desktop with its notification area"
  desk_start_display
  win_prefix
  win_start_desktop
}

# The missing programs, by name.
win_missing_tools() {
  local t
  for t in Xvfb xdotool xwininfo import convert wine wineboot wineserver; do
    command -v "$t" >/dev/null 2>&1 || printf '%s ' "$t"
  done
}

# win_prefix: the prefix made (unless made already), with Wine's Marlett (Debian's
# fonts-wine) where Windows keeps its fonts, for the caption buttons, and every program opening on
# one virtual desktop the size of the display. Its name, "shell", is the one for which Wine's
# explorer draws a task bar with a notification area. Wine's own Tahoma and MS Sans Serif are
# left out: they draw wider than Windows' (the About box's link falls below its text), so the
# windows take the same stand-ins as on Linux (forms::installFontSubstitutes), and the desktop's
# own fonts (captions, menus, message boxes; Tahoma in Wine) are set to one of them.
win_prefix() {
  local started
  started=$(desk_now_ms)
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >"$DESK_TMP/wineboot.log" 2>&1
  wineserver -w
  if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  win_wintool uifont "Liberation Sans" || desk_fail "the desktop's fonts could not be set"
  win_wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f >/dev/null
  win_wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1280x800 /f >/dev/null
  desk_note "Wine prefix $WINEPREFIX ready in $(($(desk_now_ms) - started)) ms"
}

win_cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  return 0
}

win_desktop_window() { xdotool search --name '^shell - Wine desktop$' 2>/dev/null | head -n1 | grep .; }

win_wintool() { win_wine "$WIN_BUILD/tests/windows/wintool.exe" "$@" | tr -d '\r'; }

# "X Y W H" of the task bar.
win_taskbar() {
  win_wintool list | awk '$2 == "Shell_TrayWnd" && $3 == "visible" {
    split($4, p, ","); split($5, s, "x"); print p[1], p[2], s[1], s[2]; exit }' | grep .
}

# win_start_desktop [WIDTHxHEIGHT]: the virtual desktop (1280x800 unless given) and its task bar;
# WIN_TRAY: "X Y W H" of the task bar's right end, where the notification area draws its icons.
win_start_desktop() {
  win_wine explorer /desktop=shell,"${1:-1280x800}" >"$DESK_TMP/explorer.log" 2>&1 &
  DESK_PIDS+=($!)
  desk_wait 20 "Wine's virtual desktop" win_desktop_window
  desk_wait 10 "the task bar" win_taskbar
  local x y w h
  read -r x y w h <<<"$(win_taskbar)"
  WIN_TRAY="$((x + w - 160)) $y 160 $h"
  desk_note "virtual desktop $(printf '0x%x' "$(win_desktop_window)"), task bar at $x,$y ${w}x$h"
}

# win_shot_rect FILE X Y W H: that part of the screen.
win_shot_rect() {
  local file=$1
  import -window root -crop "${4}x${5}+${2}+${3}" +repage "$file"
}

# The tray's pixels now, for comparing against later.
win_tray_snapshot() {
  # shellcheck disable=SC2086
  win_shot_rect "$1" $WIN_TRAY
}

# win_tray_changed BEFORE: WIN_ICON becomes "X Y" (screen) of the centre of what differs between
# the tray then and now; fails when nothing does.
win_tray_changed() {
  local now=$DESK_TMP/tray-now.png box w h x y tx ty
  win_tray_snapshot "$now"
  box=$(convert "$1" "$now" -compose difference -composite -fuzz 8% -trim -format '%w %h %X %Y' \
    info: 2>/dev/null) || return 1
  read -r w h x y <<<"$box"
  # An image with nothing left after trimming is 1x1 at -1-1.
  [ "$w" -gt 2 ] && [ "$h" -gt 2 ] || return 1
  read -r tx ty _ <<<"$WIN_TRAY"
  WIN_ICON="$((tx + ${x#+} + w / 2)) $((ty + ${y#+} + h / 2))"
}
win_tray_unchanged() { ! win_tray_changed "$1"; }

# The fake library, registered machine-wide (Wine ignores per-user class registrations).
win_register_fake() {
  win_wine regsvr32 /s "$WIN_BUILD/tests/com/palmcntl_fake.dll" ||
    desk_fail "regsvr32 could not register palmcntl_fake.dll"
}

win_fakectl() { win_wine "$WIN_BUILD/tests/com/fakectl.exe" "$@" | tr -d '\r'; }

# win_shown TITLE: a visible window of that title, as Windows sees it.
win_shown() { win_wintool client "$1" >/dev/null; }
win_not_shown() { ! win_shown "$1"; }
win_wait_window() { desk_wait 10 "the window \"$1\" to be shown" win_shown "$1"; }
win_active() { [ "$(win_wintool active)" = "$1" ]; }
# win_wait_active TITLE: shown, the active window, and the one that takes the keyboard. Wine's
# virtual desktop gives each top-level window an X window of its own; without a window manager
# the X focus is set here, as desk_focus does for the Linux windows.
win_wait_active() {
  win_wait_window "$1"
  desk_wait 5 "the window \"$1\" to be the active one" win_active "$1"
  local x
  x=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$x" ] || desk_fail "no X window for \"$1\""
  desk_focus "$x"
}
win_wait_closed() { desk_wait 10 "the window \"$1\" to be hidden or closed" win_not_shown "$1"; }

# win_shot_window TITLE FILE: the window, frame and caption included.
win_shot_window() {
  local rect
  rect=$(win_wintool window "$1") || desk_fail "no window \"$1\" to take a picture of"
  # shellcheck disable=SC2086
  win_shot_rect "$2" $rect
  desk_note "screenshot $2"
}

# win_click TITLE DESIGNED_WIDTH X Y: a click at twips X,Y of a window's client area, scaled by
# its client width against the designed one.
win_click() {
  local cx cy cw ch
  read -r cx cy cw ch <<<"$(win_wintool client "$1")" || desk_fail "no window \"$1\" to click"
  desk_pointer_to $((cx + $3 * cw / $2)) $((cy + $4 * cw / $2))
  xdotool click 1
}

win_popup_open() { win_wintool popup >/dev/null; }
# Where the pointer raises no tool tip and highlights nothing: the empty desktop.
win_pointer_away() { desk_pointer_to 1100 150; }
win_popup_closed() { ! win_popup_open; }
