#!/usr/bin/env bash
# Runs one Qt Test suite of the Windows build under Wine and checks its totals line as well as its
# status: a crash under Wine can end with status 0. Usage: qtest_wine.sh SUITE.exe [ARGS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Qt Test writes its log to the debugger where a program has no console, as under Wine: into a
# file instead.
log=$(mktemp "${TMPDIR:-/tmp}/qtest.XXXXXX")
trap 'rm -f "$log"' EXIT
output=$("$here/../../cmake/wine-run.sh" "$@" -o "$log,txt" 2>&1)
status=$?
output=$(cat "$log")$'\n'$output
printf '%s\n' "$output"
totals=$(printf '%s\n' "$output" | tr -d '\r' | grep -E '^Totals: [0-9]+ passed, [0-9]+ failed' | tail -n 1)
if [ -z "$totals" ]; then
  echo "$(basename "$1") printed no totals (status $status)"
  exit 1
fi
read -r _ passed _ failed _ <<<"$totals"
failed=${failed%,}
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
  echo "$(basename "$1") failed (status $status, $totals)"
  exit 1
fi
