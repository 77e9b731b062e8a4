#!/usr/bin/env bash
# Runs a command on a virtual desktop of its own (desktop.sh's), with one kind of notification
# area, for the benchmarks that measure the real program there:
#   desk_run.sh trayer|none|watcher=SNI_HOST COMMAND [ARG...]
# trayer: an XEmbed tray; watcher=SNI_HOST: a private session bus with our StatusNotifier
# watcher (tests/e2e/sni_host); none: neither. The command gets DISPLAY, the private
# configuration and runtime folders, the bus where there is one, and ZELVANTA_DESK_HOST (the
# kind). Ends with the command's status, 77 where a program the desktop needs is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop.sh
. "$here/desktop.sh"
[ $# -ge 2 ] || {
  echo "usage: $0 trayer|none|watcher=SNI_HOST COMMAND [ARG...]" >&2
  exit 2
}
host=$1
shift
tools=()
[[ $host == watcher=* ]] && tools=(dbus-daemon "${host#watcher=}")
desk_begin "a desktop with notification area \"$host\"" "HOST COMMAND" 2 "${tools[@]}"
desk_start_display
case $host in
trayer) desk_start_tray ;;
none) ;;
watcher=*)
  desk_start_session_bus
  : >"$DESK_TMP/ready"
  "${host#watcher=}" watch "$DESK_TMP/ready" "$DESK_TMP/items" >"$DESK_TMP/watcher.log" 2>&1 &
  DESK_PIDS+=($!)
  desk_wait 10 "the watcher to own org.kde.StatusNotifierWatcher" grep -q ready "$DESK_TMP/ready"
  host=watcher
  ;;
*)
  echo "usage: $0 trayer|none|watcher=SNI_HOST COMMAND [ARG...]" >&2
  exit 2
  ;;
esac
export ZELVANTA_DESK_HOST=$host
status=0
"$@" || status=$?
exit "$status"
