#!/bin/sh
# Runs a command on a private session bus where a StatusNotifier watcher with a host is up, so
# that the program under test finds a notification area there.
#   with_sni_watcher.sh SNI_HOST COMMAND [ARG...]
set -eu
if ! command -v dbus-run-session >/dev/null; then
  echo "dbus-run-session is not installed" >&2
  exit 77
fi
sni_host=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
dbus-run-session -- sh -c '
  sni_host=$1 dir=$2
  shift 2
  "$sni_host" watch "$dir/ready" "$dir/items" 2>"$dir/watcher.log" &
  watcher=$!
  tries=0
  while [ ! -e "$dir/ready" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$watcher" 2>/dev/null; then
      echo "the StatusNotifier watcher did not come up:" >&2
      cat "$dir/watcher.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  status=0
  "$@" || status=$?
  kill "$watcher"
  exit "$status"' sh "$sni_host" "$dir" "$@" || status=$?
exit "$status"
