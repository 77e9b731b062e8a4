#!/usr/bin/env bash
# Runs the COM backend's test against the fake HotSync control library under Wine in a fresh
# prefix. Usage: wine_test.sh <folder of tst_com.exe and palmcntl_fake.dll>: tests/com of the
# Windows build that `cmake --build build` made (cmake/windows_builds.cmake).
# ZELVANTA_WINDOWS_TESTS=0 skips it (exit 77, which CTest reports as skipped).
set -euo pipefail
bin=$1

if [ "${ZELVANTA_WINDOWS_TESTS:-1}" = 0 ]; then
  echo "Skipped: ZELVANTA_WINDOWS_TESTS=0"
  exit 77
fi
for tool in wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh lists its package)"; exit 1; }
done
if [ ! -f "$bin/tst_com.exe" ]; then
  echo "Skipped: the build made no $bin/tst_com.exe (ZELVANTA_WINDOWS_BUILDS=OFF or no mingw-w64)"
  exit 77
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zelvanta-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

started=$(date +%s)
wineboot -i >/dev/null 2>&1
# Machine-wide, under HKCR: Wine ignores per-user class registrations.
wine regsvr32 /s "$bin/palmcntl_fake.dll" || { echo "regsvr32 could not register palmcntl_fake.dll"; exit 1; }

status=0
output=$(cd "$bin" && wine ./tst_com.exe 2>&1) || status=$?
printf '%s\n' "$output"
echo "Wine part: $(($(date +%s) - started)) s"

# A crash under Wine can end with status 0: the summary line is what counts.
summary=$(printf '%s\n' "$output" | tr -d '\r' | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1 || true)
if [ -z "$summary" ]; then
  echo "tst_com.exe printed no summary (status $status)"
  exit 1
fi
read -r passed _ failed _ <<<"$summary"
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
  echo "tst_com.exe failed (status $status, $summary)"
  exit 1
fi
