#!/usr/bin/env bash
# Cross-builds the whole program and its Windows tests with mingw-w64 against a Qt for Windows:
# the one ZELVANTA_QT_WINDOWS names (built for mingw-w64, with lib/cmake/Qt6/qt.toolchain.cmake),
# or else the static Qt of <source>/../shared/qt6-mingw64/qt6-mingw64.tar.xz, unpacked beside the
# build folder. Build-time tools of ours run under Wine (WINEPREFIX as the caller set it).
# Usage: cross_build.sh SOURCE_DIR BUILD_DIR
# Exit 77 when there is no Qt for Windows.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$2

if [ -n "${ZELVANTA_QT_WINDOWS:-}" ]; then
  qt=$ZELVANTA_QT_WINDOWS
  [ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] ||
    { echo "ZELVANTA_QT_WINDOWS=$qt holds no lib/cmake/Qt6/qt.toolchain.cmake"; exit 1; }
else
  archive=$src/../shared/qt6-mingw64/qt6-mingw64.tar.xz
  if [ ! -f "$archive" ]; then
    echo "SKIPPED: no Qt for Windows: $archive is not there and ZELVANTA_QT_WINDOWS is not set"
    exit 77
  fi
  mkdir -p "$build"
  unpacked=$(cd "$build/.." && pwd)
  qt=$unpacked/qt6-mingw64
  # Unpacked once per archive: its size and time are the stamp.
  stamp=$(stat -c '%s %Y' "$archive")
  if [ "$(cat "$qt/.unpacked-from" 2>/dev/null)" != "$stamp" ]; then
    echo "Unpacking $(basename "$archive") into $unpacked"
    rm -rf "$qt"
    tar -xJf "$archive" -C "$unpacked"
    echo "$stamp" >"$qt/.unpacked-from"
  fi
fi

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-widl wine; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh lists its package)"; exit 1; }
done

cmake -S "$src" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"
