#!/usr/bin/env bash
# The 32-bit program that ships, checked without running it (this machine runs no 32-bit code):
# - zelvanta.exe, as the installer lays it out (I686_BUILD/stage), is a 32-bit GUI program;
# - every DLL it needs, and every DLL those need, from zelvanta.exe and the plugins Qt loads, is a
#   Windows system DLL or in the package, and every DLL in the package is 32-bit;
# - its installer holds the same program files as the 64-bit one, plus Qt's DLLs and plugins.
# Usage: check_i686.sh I686_BUILD WIN64_BUILD
set -euo pipefail
i686=$1
win64=$2

if [ "${ZELVANTA_WINDOWS_TESTS:-1}" = 0 ]; then
  echo "SKIPPED: ZELVANTA_WINDOWS_TESTS=0"
  exit 77
fi
stage=$i686/stage
if [ ! -f "$stage/zelvanta.exe" ]; then
  echo "SKIPPED: the build made no $stage/zelvanta.exe (no ../shared/qt6-windows or i686 mingw-w64)"
  exit 77
fi
for tool in i686-w64-mingw32-objdump 7z; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh lists its package)"; exit 1; }
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
headers() { i686-w64-mingw32-objdump -p "$1"; }
imports() { headers "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'; }

# What every Windows 10 and 11 has in System32 (SysWOW64 for a 32-bit program).
declare -A system=()
for dll in kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32 comctl32 uxtheme \
  dwmapi imm32 winmm ws2_32 version shlwapi netapi32 userenv mpr msvcrt setupapi wtsapi32 d3d9 \
  d3d11 d3d12 dxgi dwrite d2d1 crypt32 bcrypt secur32 iphlpapi authz ntdll rpcrt4 opengl32 \
  shcore dnsapi; do
  system[$dll.dll]=1
done

exe=$stage/zelvanta.exe
pe32() { headers "$1" | grep -cE '^Magic[[:space:]]+010b' >/dev/null; }
pe32 "$exe" || fail "zelvanta.exe is not a 32-bit (PE32) program"
headers "$exe" | grep -cE '^Subsystem[[:space:]]+0+2[[:space:]]' >/dev/null ||
  fail "zelvanta.exe is not a GUI program"
echo "zelvanta.exe: $(file -b "$exe")"

# The package's DLLs by lower-case name.
declare -A packaged=()
while IFS= read -r -d '' f; do
  packaged[$(basename "$f" | tr 'A-Z' 'a-z')]=$f
done < <(find "$stage" -iname '*.dll' -print0)

# Qt loads the plugins by path, not through an import.
todo=("$exe")
while IFS= read -r -d '' f; do todo+=("$f"); done < <(find "$stage" -mindepth 2 -iname '*.dll' -print0)
declare -A seen=()
while [ ${#todo[@]} -gt 0 ]; do
  f=${todo[0]}
  todo=("${todo[@]:1}")
  [ -n "${seen[$f]:-}" ] && continue
  seen[$f]=1
  pe32 "$f" || fail "$(basename "$f") is not 32-bit"
  for dll in $(imports "$f"); do
    if [ -n "${packaged[$dll]:-}" ]; then
      todo+=("${packaged[$dll]}")
    elif [ -z "${system[$dll]:-}" ] && [[ "$dll" != api-ms-win-* ]]; then
      fail "$(basename "$f") needs $dll, which is neither in the package nor a Windows system DLL"
    fi
  done
done
echo "DLLs followed: ${#seen[@]}; in the package: ${!packaged[*]}"
for dll in qt6core.dll qt6gui.dll qt6widgets.dll qwindows.dll qwindowsvistastyle.dll; do
  [ -n "${packaged[$dll]:-}" ] || fail "the package lacks $dll"
done
[ -f "$stage/platforms/qwindows.dll" ] || fail "qwindows.dll is not in platforms/, where Qt looks"

# The installers: their file lists, with the uninstaller and NSIS's own plugins left out.
setup32=$(ls "$i686"/Zelvanta-*-setup.exe 2>/dev/null | head -n1 || true)
setup64=$(ls "$win64"/Zelvanta-*-setup.exe 2>/dev/null | head -n1 || true)
[ -n "$setup32" ] || fail "no 32-bit installer in $i686"
contents() {
  7z l -slt "$1" | sed -n 's/^Path = //p' | tail -n +2 | grep -v '^\$PLUGINSDIR' |
    grep -vi 'uninstall\.exe$' | tr '\\' '/' | sort
}
if [ -n "$setup32" ]; then
  echo "32-bit installer: $(basename "$setup32"), $(stat -c %s "$setup32") bytes;" \
    "installs $(du -sb --exclude='*.a' "$stage" | cut -f1) bytes"
  contents "$setup32" >"$i686/setup-contents.txt"
  sed 's/^/  /' "$i686/setup-contents.txt"
  if [ -n "$setup64" ]; then
    contents "$setup64" >"$i686/setup64-contents.txt"
    # The 64-bit program has Qt inside; everything else the two install is the same.
    extra=$(comm -13 "$i686/setup64-contents.txt" "$i686/setup-contents.txt" | grep -viE '\.dll$' || true)
    missing=$(comm -23 "$i686/setup64-contents.txt" "$i686/setup-contents.txt" || true)
    [ -z "$extra" ] || fail "only the 32-bit installer holds: $extra"
    [ -z "$missing" ] || fail "the 32-bit installer lacks: $missing"
  fi
  [ "$(sort "$i686/setup-contents.txt")" = "$(cd "$stage" && find . -type f ! -name '*.a' | sed 's|^\./||' | sort)" ] ||
    fail "the 32-bit installer does not hold what the install rules lay out in $stage"
fi

[ "$failures" -eq 0 ] || exit 1
echo "OK"
