# The Debian packages that building, testing and running need: one list, in one place.
# Sourced by scripts/test and scripts/run.
ZELVANTA_PACKAGES=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-wayland
  libbenchmark-dev libsqlite3-dev
  xvfb xauth trayer xdotool imagemagick x11-utils openbox
  dbus appstream desktop-file-utils weston
  fonts-liberation2 fonts-dejavu-core
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
)
# The Windows cross build of the COM backend and its run under Wine (tst_com_wine).
if [ "${ZELVANTA_WINDOWS_TESTS:-1}" != 0 ]; then
  ZELVANTA_PACKAGES+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine)
fi

zelvanta_install_deps() {
  local missing=()
  local p
  for p in "${ZELVANTA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

zelvanta_build() {
  local top=$1
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$top/build" -j"$(nproc)"
}
