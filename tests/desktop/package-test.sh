#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a player installs it: built by CPack from this build folder, checked by
# lintian, installed with apt, started from /usr/bin under a real X server with an empty home,
# and removed again, also when a step fails.
#   package-test.sh BUILD_DIR VERSION SOURCE_DIR
# It installs into this computer's /usr, so it runs as root, one at a time (a lock serialises
# runs from several build folders), and refuses to replace a sabelot package that it did not
# install itself.
set -eu
build=$(cd "$1" && pwd)
version=$2
source=$3
deb_version="$version-1"

fail() {
    echo "package test: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "it installs a package with apt-get, so it must run as root"
for tool in cpack lintian apt-get dpkg-query flock xvfb-run sqlite3 desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/packages-test.txt)"
done

exec 9>/run/lock/sabelot-package-test.lock
flock 9

installed() {
    dpkg-query -W -f='${Status}' sabelot 2>/dev/null | grep -q "install ok installed"
}

# A run that was killed outright leaves its mark, so that the next run may replace its package.
marker=/var/tmp/sabelot-package-test.installed
if installed && [ ! -e "$marker" ]; then
    fail "a sabelot package is installed on this computer and this test would replace and remove it; remove it first (apt-get remove sabelot)"
fi

apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=600 "$@"
}

out="$build/package-test"
cleanup() {
    status=$?
    if installed && [ -e "$marker" ]; then
        apt_get remove sabelot >/dev/null || status=1
    fi
    rm -f "$marker"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

echo "== cpack"
rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out"
deb="$out/sabelot_${deb_version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
dpkg-deb --field "$deb" Version Depends

echo "== lintian"
lintian --fail-on error "$deb" || fail "lintian finds errors in $deb"

echo "== apt-get install"
touch "$marker"
apt_get install "$deb"
installed || fail "sabelot is not installed after apt-get install"
[ "$(dpkg-query -W -f='${Version}' sabelot)" = "$deb_version" ] || fail "installed version is not $deb_version"
for file in /usr/bin/sabelot /usr/share/applications/es.norvalex.Sabelot.desktop \
    /usr/share/icons/hicolor/scalable/apps/es.norvalex.Sabelot.svg \
    /usr/share/metainfo/es.norvalex.Sabelot.metainfo.xml /usr/share/man/man1/sabelot.1.gz \
    /usr/share/doc/sabelot/copyright /usr/share/doc/sabelot/changelog.Debian.gz \
    /usr/share/doc/sabelot/guia.html /usr/share/doc-base/sabelot.guia; do
    [ -f "$file" ] || fail "not installed: $file"
done
# Every picture the installed guide shows is installed beside it.
for picture in $(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' /usr/share/doc/sabelot/guia.html); do
    [ -f "/usr/share/doc/sabelot/$picture" ] || fail "the guide's picture $picture is not installed"
done
# No error, no warning, not even a hint (a second main category shows the program twice in menus).
hints=$(desktop-file-validate /usr/share/applications/es.norvalex.Sabelot.desktop 2>&1) ||
    fail "desktop-file-validate refuses the desktop entry: $hints"
[ -z "$hints" ] || fail "desktop-file-validate says: $hints"

echo "== the guide's commands"
# Every program the installed guide tells its reader to run is in the package: sabelot itself and
# the scripts it names by their installed path; none is a path of the source tree.
files=$(dpkg-query -L sabelot)
commands=$(tr '\n' ' ' </usr/share/doc/sabelot/guia.html | grep -o '<code>[^<]*' | sed 's/^<code>//; s/^sudo[[:space:]]*//' |
    awk 'NF { print $1 }' | sort -u)
checked=0
for command in $commands; do
    case $command in
    scripts/* | resources/*)
        # Named for readers with the sources, always beside the installed path.
        continue ;;
    sabelot) path=/usr/bin/sabelot ;;
    /usr/*) path=$command ;;
    *.sh) fail "the guide names $command, which is not an installed path" ;;
    *) continue ;;
    esac
    printf '%s\n' "$files" | grep -qx "$path" || fail "the guide names $command, which the package does not install"
    [ -x "$path" ] || fail "the guide names $command, which is not executable"
    checked=$((checked + 1))
done
[ "$checked" -ge 2 ] || fail "found only $checked of the guide's commands: sabelot and the server script"
/usr/share/sabelot/setup-shared-server.sh --help >/dev/null || fail "the installed setup-shared-server.sh --help fails"
for file in /usr/share/sabelot/schema/postgresql.sql /usr/share/sabelot/catalogue/preguntas.csv; do
    [ -f "$file" ] || fail "not installed: $file"
done
echo "the guide's commands are installed ($checked checked)"
appstreamcli validate --no-net --strict /usr/share/metainfo/es.norvalex.Sabelot.metainfo.xml

echo "== sabelot --version"
shown=$(/usr/bin/sabelot --version)
echo "$shown"
[ "$shown" = "Sabelot $version" ] || fail "sabelot --version says '$shown', not 'Sabelot $version'"

echo "== first start under Xvfb"
sh "$source/tests/shell/first-start-xvfb.sh" /usr/bin/sabelot
sh "$source/tests/desktop/window-class-xvfb.sh" /usr/bin/sabelot /usr/share/applications/es.norvalex.Sabelot.desktop

echo "== apt-get remove"
apt_get remove sabelot
rm -f "$marker"
! installed || fail "sabelot is still installed after apt-get remove"
[ ! -e /usr/bin/sabelot ] || fail "/usr/bin/sabelot is still there after apt-get remove"
echo "package test: $deb built, installed, started and removed"
