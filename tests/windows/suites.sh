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

win_begin "the Windows suites" "$src" "$build"

win_start_session

desk_step "The suites under Wine"
# A failing suite is reported by CTest, not by the error trap.
trap - ERR
set +e
(cd "$build" && ctest --output-on-failure "$@")
