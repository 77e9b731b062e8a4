#!/usr/bin/env bash
# The Debian package as a user gets it. Checks, in this order:
#  1. cpack builds it from the install rules;
#  2. its control fields: name, version, section, maintainer, and dependencies that
#     dpkg-shlibdeps found (the Qt and SQLite libraries) plus Qt's platform plugins; all of them
#     fulfilled on this system, so dpkg would install it here;
#  3. exactly the files a user needs: both commands, their manual pages, the icons, the desktop
#     entry, the AppStream metadata, the copyright and the changelog (of this version);
#  4. lintian reports no error;
#  5. unpacked into a private root (dpkg -x), zelvanta --version and hotsyncctl --help and list
#     run from there.
# Usage: package.sh CPACK CPACK_CONFIG WORK_DIR VERSION
set -euo pipefail
cpack=$1 config=$2 work=$3 version=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }

for tool in lintian dpkg-shlibdeps dpkg-parsechangelog dpkg-checkbuilddeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"

step "1. cpack builds the package from the install rules"
"$cpack" -G DEB --config "$config" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$work/zelvanta_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { cat "$work/cpack.log"; fail "no $deb"; }
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -I "$deb" control

step "2. control fields and dependencies"
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
    local got
    got=$(field "$1")
    [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2'"
}
expect_field Package zelvanta
expect_field Version "$version"
expect_field Section otherosfs
expect_field Priority optional
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libsqlite3-0 \
    qt6-qpa-plugins; do
    [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] ||
        fail "Depends lacks $lib: $depends"
done
# dpkg-checkbuilddeps weighs any dependency list against what is installed here.
printf 'Source: zelvanta\n\nPackage: zelvanta\nArchitecture: any\n' >"$work/control"
dpkg-checkbuilddeps -d "$depends" "$work/control" ||
    fail "the package's dependencies are not fulfilled on this system: $depends"

step "3. the files in the package"
expected=(
    ./usr/bin/hotsyncctl
    ./usr/bin/zelvanta
    ./usr/share/applications/zelvanta.desktop
    ./usr/share/doc/zelvanta/changelog.gz
    ./usr/share/doc/zelvanta/copyright
    ./usr/share/man/man1/hotsyncctl.1.gz
    ./usr/share/man/man1/zelvanta.1.gz
    ./usr/share/metainfo/org.example.zelvanta.metainfo.xml
)
for size in 16 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/zelvanta.png")
done
# Regular files only, owned by root as dpkg will leave them.
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ && $2 == "root/root" { print $6 }' | sort >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package holds other files than expected (- expected, + in the package)"

root=$work/root
dpkg -x "$deb" "$root"
zcat "$root/usr/share/doc/zelvanta/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's latest entry is $changelog_version, the package $version (resources/debian/changelog)"
for page in zelvanta hotsyncctl; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^$page \\\\- " ||
        fail "$page.1 has no NAME line for $page"
done

step "4. lintian"
lintian_rc=0
lintian --fail-on error --tag-display-limit 0 --display-info "$deb" >"$work/lintian.log" 2>&1 ||
    lintian_rc=$?
cat "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"
[ "$lintian_rc" -eq 0 ] || fail "lintian ended with $lintian_rc"

step "5. the commands from the unpacked package"
unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8 LANGUAGE=
out=$("$root/usr/bin/zelvanta" --version) || fail "zelvanta --version failed"
[ "$out" = "Zelvanta $version" ] || fail "zelvanta --version printed '$out'"
"$root/usr/bin/hotsyncctl" --help >"$work/help" || fail "hotsyncctl --help failed"
grep -q '^Usage: .*hotsyncctl \[options\] command' "$work/help" ||
    { cat "$work/help"; fail "hotsyncctl --help printed no usage"; }
# The default desktop, read through the packaged SQLite store.
conduits=$("$root/usr/bin/hotsyncctl" list | cut -f1 | tr '\n' ' ')
[ "$conduits" = "date addr todo memo npad exps inst psys " ] ||
    fail "hotsyncctl list printed '$conduits'"
echo "zelvanta --version: $out; hotsyncctl list: $conduits"
echo "PASS"
