# The Debian packages that building, testing and running need: one list, in one place.
# Sourced by scripts/test and scripts/run.
ZELVANTA_PACKAGES=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-wayland
  libbenchmark-dev libsqlite3-dev libxcb1-dev libxcb-xfixes0-dev
  xvfb xauth trayer xdotool imagemagick x11-utils openbox
  dbus appstream desktop-file-utils libglib2.0-bin weston
  xfce4-panel xfconf
  fonts-liberation2 fonts-dejavu-core
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  help2man dpkg-dev file lintian
)
# The Windows cross builds (64-bit for the tests, 32-bit that ships), their installers (nsis;
# p7zip-full lists what one holds) and their runs under Wine (tst_com_wine, windows_suites_wine,
# e2e_windows, installer_windows); fonts-wine brings Marlett, which Wine draws caption buttons with.
if [ "${ZELVANTA_WINDOWS_TESTS:-1}" != 0 ]; then
  ZELVANTA_PACKAGES+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
    wine64 wine fonts-wine nsis p7zip-full)
fi

# apt-get that waits, up to ZELVANTA_APT_WAIT seconds (300 by default), while another program
# holds the package manager's locks, as a desktop's updater often does. DPkg::Lock::Timeout
# covers dpkg's locks only; the package lists' and the download folder's locks fail at once, so
# those failures are tried again until the time is up. In English, to tell them apart.
zelvanta_apt_get() {
  local deadline=$((SECONDS + ${ZELVANTA_APT_WAIT:-300}))
  local sudo=() err rc
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  err=$(mktemp)
  while :; do
    # Its errors both shown and kept.
    {
      "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
        apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" \
        2>&1 >&3 3>&- | tee "$err" >&2
      rc=${PIPESTATUS[0]}
    } 3>&1 || :
    if [ "$rc" -eq 0 ] || [ "$SECONDS" -ge "$deadline" ] || ! grep -q '^E: Could not get lock' "$err"; then
      rm -f "$err"
      return "$rc"
    fi
    echo "Another program holds the package manager's lock; trying again in 5 s" \
      "(for $((deadline - SECONDS)) s more)." >&2
    sleep 5
  done
}

zelvanta_install_deps() {
  local missing=()
  local p
  for p in "${ZELVANTA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  zelvanta_apt_get update -qq
  zelvanta_apt_get install -y --no-install-recommends "${missing[@]}"
}

zelvanta_build() {
  local top=$1 windows=OFF
  # zelvanta_build TOP windows: with the Windows programs and installers (cmake/windows_builds.cmake),
  # made here, before ctest runs their tests.
  [ "${2:-}" = windows ] && [ "${ZELVANTA_WINDOWS_TESTS:-1}" != 0 ] && windows=ON
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANTA_WINDOWS_BUILDS=$windows
  cmake --build "$top/build" -j"$(nproc)"
}
