#!/usr/bin/env bash
# The Qt Test suites of the Windows build, cross-built and run under Wine on Wine's virtual desktop
# (on Xvfb): the CTest of the cross build, where each suite's totals line is checked
# (qtest_wine.sh). Usage: suites.sh SOURCE_DIR BUILD_DIR [CTEST_ARGS...]
set -euo pipefail

[ $# -ge 2 ] || {
  echo "usage: $0 SOURCE_DIR BUILD_DIR [CTEST_ARGS...]" >&2
  exit 2
}
src=$(cd "$1" && pwd)
build=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/desktop.sh
. "$src/tests/e2e/desktop.sh"
# shellcheck source=wine_desk.sh
. "$here/wine_desk.sh"

if [ "${ZELVANTA_WINDOWS_TESTS:-1}" = 0 ]; then
  echo "SKIPPED: ZELVANTA_WINDOWS_TESTS=0"
  exit 77
fi
missing=$(win_missing_tools)
if [ -n "$missing" ]; then
  echo "SKIPPED: the Windows suites need $missing(scripts/test installs them)"
  exit 77
fi

desk_init
trap 'win_cleanup; desk_cleanup' EXIT
win_env "$build"

desk_step "Cross build"
build_status=0
"$here/cross_build.sh" "$src" "$build" >"$DESK_TMP/build.log" 2>&1 || build_status=$?
if [ "$build_status" -eq 77 ]; then
  cat "$DESK_TMP/build.log"
  exit 77
fi
[ "$build_status" -eq 0 ] || { tail -n 40 "$DESK_TMP/build.log"; desk_fail "the cross build failed"; }

desk_step "Virtual display, Wine prefix, Wine's desktop with its notification area"
desk_start_display
win_prefix
win_start_desktop

desk_step "The suites under Wine"
# A failing suite is reported by CTest, not by the error trap.
trap - ERR
set +e
(cd "$build" && ctest --output-on-failure "$@")
