#!/usr/bin/env bash
# The 64-bit installer under Wine, as a Windows user meets it: an older version installed silently,
# the program started the way its Start-menu shortcut starts it (tray icon, an OK that reaches the
# fake library), the current version installed over it while it runs (it is ended first, and one
# uninstall entry is left), "Start with Windows" chosen, then uninstalled: no file, shortcut,
# uninstall entry or Run value left, the HotSync configuration untouched.
# Usage: installer.sh SOURCE_DIR BUILD_DIR SCREENS_DIR   (BUILD_DIR: the 64-bit cross build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/desktop.sh
. "$here/../e2e/desktop.sh"
# shellcheck source=wine_desk.sh
. "$here/wine_desk.sh"

win_script "the Windows installer test" "$@"
older=$(ls "$build"/older/Zelvanta-older-setup.exe 2>/dev/null | head -n1)
newer=$(ls "$build"/Zelvanta-*-setup.exe 2>/dev/null | head -n1)
[ -n "$older" ] && [ -n "$newer" ] || desk_fail "the build made no installers in $build (nsis)"
version=$(basename "$newer" | sed 's/^Zelvanta-\(.*\)-setup\.exe$/\1/')
mkdir -p "$screens"

win_start_session
tray_empty=$DESK_TMP/tray-empty.png
win_tray_snapshot "$tray_empty"

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvanta'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
program_dir=$WINEPREFIX/drive_c/"Program Files"/Zelvanta
menu_dir=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/"Start Menu"/Programs/Zelvanta
shortcut='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Zelvanta\Zelvanta.lnk'

# entry NAME: one value of the uninstall entry.
entry() {
  win_wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
    awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
# Uninstall entries whose name is Zelvanta, however keyed.
zelvanta_entries() {
  win_wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /v DisplayName \
    2>/dev/null | tr -d '\r' | grep -c 'DisplayName.*Zelvanta$' || true
}
run_value() { win_wine reg query "$run_key" /v Zelvanta 2>/dev/null | tr -d '\r' | grep Zelvanta; }
no_run_value() { ! run_value; }
actions_of() { win_fakectl list | awk -F'\t' -v c="$1" '$1 == c { print $2, $3 }'; }
program_gone() { [ ! -e "$program_dir" ]; }
no_installer_key() { ! win_wine reg query 'HKLM\Software\The Zelvanta developers\Zelvanta' >/dev/null 2>&1; }
tray_icon() { win_tray_changed "$tray_empty"; }
no_tray_icon() { win_tray_unchanged "$tray_empty"; }

desk_step "The fake HotSync control library, a user and three conduits"
win_register_fake
win_fakectl reset
win_fakectl user 1001 "Ana Lima"
win_fakectl conduit date "Date Book"
win_fakectl conduit addr "Address Book"
win_fakectl conduit memo "Memo Pad"

desk_step "The older version installed silently (/S)"
win_wine "$older" /S || desk_fail "the older installer ended with status $?"
desk_expect "zelvanta.exe in Program Files" [ -f "$program_dir/zelvanta.exe" ]
desk_expect "the Start-menu shortcut" [ -f "$menu_dir/Zelvanta.lnk" ]
desk_expect "an uninstaller" [ -f "$program_dir/Uninstall.exe" ]
older_version=$(entry DisplayVersion)
desk_note "uninstall entry: $(entry DisplayName) $older_version, $(entry Publisher), $(entry EstimatedSize) KiB"
desk_expect "the entry's name" [ "$(entry DisplayName)" = Zelvanta ]
desk_expect "the entry's publisher" [ "$(entry Publisher)" = "The Zelvanta developers" ]
desk_expect "the entry's icon, zelvanta.exe" grep -qi 'zelvanta\.exe$' <<<"$(entry DisplayIcon)"
desk_expect "the entry's uninstaller" grep -qi 'Uninstall\.exe"$' <<<"$(entry UninstallString)"
size=$(($(entry EstimatedSize)))
desk_expect "the entry's size, in KiB, near what was installed" \
  [ "$size" -ge $(($(du -sk "$program_dir" | cut -f1) / 2)) ]
desk_expect "no Run value: \"Start with Windows\" was not chosen" no_run_value

desk_step "Started as its shortcut starts it: the icon, and an OK that reaches the fake"
win_wine start "$shortcut" >/dev/null 2>&1 || desk_fail "the shortcut did not start"
desk_wait 20 "the Zelvanta icon in the notification area" tray_icon
# shellcheck disable=SC2086
desk_pointer_to $WIN_ICON
xdotool click --repeat 2 --delay 80 1
win_wait_active "Zelvanta - Simple"
win_pointer_away
sleep 0.5
# Date Book's row by its name, then OK.
win_click "Zelvanta - Simple" 3105 $((240 + 1335 / 2)) $((150 + 255 / 2))
xdotool key alt+o
win_wait_closed "Zelvanta - Simple"
desk_expect "date: next-sync 3 stored (got: $(actions_of date))" [ "$(actions_of date)" = "0 3" ]

desk_step "The current version over it, silently, with \"Start with Windows\", while it runs"
win_wine "$newer" /S /AUTOSTART || desk_fail "the newer installer ended with status $?"
desk_wait 10 "the running Zelvanta ended by the installer, its icon gone" no_tray_icon
desk_expect "one uninstall entry (got $(zelvanta_entries))" [ "$(zelvanta_entries)" -eq 1 ]
desk_expect "the entry's version $version (was $older_version)" [ "$(entry DisplayVersion)" = "$version" ]
desk_expect "the Run value" run_value
run_value | grep -i "Program Files\\\\Zelvanta\\\\zelvanta\\.exe\"\$" >/dev/null ||
  desk_fail "expected the Run value to name the installed zelvanta.exe in quotes: $(run_value)"
win_wine start "$shortcut" >/dev/null 2>&1 || desk_fail "the shortcut did not start"
desk_wait 20 "the newer Zelvanta's icon" tray_icon
# shellcheck disable=SC2086
desk_pointer_to $WIN_ICON
xdotool click 3
desk_wait 5 "the tray menu to open" win_popup_open
# shellcheck disable=SC2046
win_shot_rect "$screens/windows-installed-menu.png" $(win_wintool popup | awk '{ print $1 - 8, $2 - 8, $3 + 16, $4 + 40 }')
xdotool key Escape
desk_wait 5 "the tray menu to close" win_popup_closed

desk_step "Uninstalled as Apps & Features does it, silently, while Zelvanta runs"
uninstaller=$(entry UninstallString | tr -d '"')
win_wine "$uninstaller" /S || desk_fail "the uninstaller ended with status $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
desk_wait 30 "the program's folder removed" program_gone
desk_wait 10 "Zelvanta ended, its icon gone" no_tray_icon
desk_expect "no Start-menu folder" [ ! -e "$menu_dir" ]
desk_expect "no uninstall entry" [ "$(zelvanta_entries)" -eq 0 ]
desk_expect "no Run value" no_run_value
desk_expect "no key of the installer's own left" no_installer_key
desk_expect "the HotSync configuration kept (date: $(actions_of date))" [ "$(actions_of date)" = "0 3" ]
leftovers=$(find "$WINEPREFIX/drive_c" -iname '*zelvanta*' ! -path '*/users/*/Temp/*' 2>/dev/null || true)
[ -z "$leftovers" ] || desk_fail "left behind: $leftovers"

desk_step "Done"
