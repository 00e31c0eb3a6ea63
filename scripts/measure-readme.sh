#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the README's figures as a newcomer meets them: a fresh, minimal Debian 12 root made
# with debootstrap (git and nothing else), a clone of this tree's committed HEAD under /root in
# it, then the play command and the test command there, pinned to two cores (taskset -c 0,1,
# SABELOT_JOBS=2): what each installs (packages, megabytes to fetch and on disk), its build steps,
# and its times. Run by hand: it needs root and the package mirror, and takes a while.
#   sudo bash scripts/measure-readme.sh [ROOT]         (default /var/tmp/sabelot-measure)
# SABELOT_MIRROR names the mirror (default http://deb.debian.org/debian). SABELOT_MEASURE_LOAD=1
# keeps a writer busy on the disk meanwhile, as on a computer with other work. The root is kept
# for a look, with its logs beside it (ROOT.log, ROOT.log.play, ROOT.log.test); the next run
# replaces it. In a chroot Linux refuses new user namespaces, so the
# test command's full-disk cases also show the method they fall back to.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" -eq 0 ] || { echo "measure-readme: run it as root (debootstrap, chroot)" >&2; exit 1; }
sh scripts/install-deps.sh --no-install-recommends scripts/packages-measure.txt

root=${1:-/var/tmp/sabelot-measure}
mirror=${SABELOT_MIRROR:-http://deb.debian.org/debian}
tree=$(pwd)
log=$root.log

unmount_all() {
    for point in dev/pts dev sys proc; do
        umount -l "$root/$point" 2>/dev/null || true
    done
}
load=
stop_all() {
    [ -z "$load" ] || kill "$load" 2>/dev/null || true
    unmount_all
}
trap stop_all EXIT

now() { date +%s; }
in_root() {
    chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb \
        bash -c "cd /root/sabelot && $1"
}
# "N packages, X MB to fetch, Y MB on disk" for the lists, as apt counts them before installing.
#   sizes APT_OPTION LIST...      (APT_OPTION: --no-install-recommends, or "" for all)
sizes() {
    local option=$1 report count fetch disk
    shift
    report=$(in_root "apt-get install --assume-no $option \$(sed 's/#.*//' $*) 2>&1" || true)
    count=$(printf '%s\n' "$report" | grep -o '[0-9]* newly installed' | grep -o '^[0-9]*' || echo 0)
    fetch=$(printf '%s\n' "$report" | sed -n 's/^Need to get \([^/]*B\).*/\1/p' | sed 's/ of archives\.//' | head -1)
    disk=$(printf '%s\n' "$report" | sed -n 's/^After this operation, \(.*B\) of additional.*/\1/p' | head -1)
    echo "$count packages, ${fetch:-0 B} to fetch, ${disk:-0 B} on disk"
}
# The build steps of the first build in a command's output, as Ninja counts them.
steps() {
    grep -m1 -o '^\[1/[0-9]*\]' "$1" | sed 's,^\[1/\([0-9]*\)\],\1,'
}

unmount_all
rm -rf "$root"
echo "== a fresh Debian 12 root in $root (log: $log)"
start=$(now)
debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$mirror" >"$log" 2>&1
echo "debootstrap: $(($(now) - start)) s"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts devpts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q "$tree" "$root/root/sabelot"
in_root "apt-get update -qq" >>"$log" 2>&1

if [ "${SABELOT_MEASURE_LOAD:-0}" = 1 ]; then
    sh -c "while :; do dd if=/dev/zero of='$root/var/tmp/load.bin' bs=1M count=200 conv=fsync status=none; done" &
    load=$!
    echo "with a disk writer running"
fi

echo "== play.sh"
play_sizes=$(sizes --no-install-recommends scripts/packages-play.txt)
start=$(now)
in_root "taskset -c 0,1 sh scripts/install-deps.sh --no-install-recommends scripts/packages-play.txt" >>"$log" 2>&1
play_install=$(($(now) - start))
start=$(now)
play_status=0
in_root "QT_QPA_PLATFORM=offscreen SABELOT_JOBS=2 taskset -c 0,1 bash scripts/play.sh --version" >"$log.play" 2>&1 || play_status=$?
play_build=$(($(now) - start))
play_steps=$(steps "$log.play")
echo "play.sh: installs $play_sizes in $play_install s; builds $play_steps steps and runs in $play_build s (exit $play_status); in all $((play_install + play_build)) s"
# The headless route, with no display: it installs its virtual X server and starts in it.
xvfb_status=0
in_root "SABELOT_XVFB=1 bash scripts/play.sh --version" >>"$log" 2>&1 || xvfb_status=$?
echo "SABELOT_XVFB=1 play.sh --version: exit $xvfb_status"

echo "== test.sh, after play.sh"
test_sizes=$(sizes "" scripts/packages-play.txt scripts/packages-package.txt scripts/packages-test.txt)
start=$(now)
in_root "taskset -c 0,1 sh scripts/install-deps.sh scripts/packages-play.txt scripts/packages-package.txt scripts/packages-test.txt" >>"$log" 2>&1
test_install=$(($(now) - start))
start=$(now)
test_status=0
in_root "SABELOT_JOBS=2 taskset -c 0,1 bash scripts/test.sh" >"$log.test" 2>&1 || test_status=$?
test_run=$(($(now) - start))
ci_steps=$(steps "$log.test")
echo "test.sh: installs $test_sizes in $test_install s; builds ($ci_steps steps in its first build) and runs in $test_run s (exit $test_status); in all $((test_install + test_run)) s"
# ctest shows a passing test's output only in its log.
grep -h 'tst_DiskFaults: full disk method' "$root"/root/sabelot/build/*/Testing/Temporary/LastTest.log | sort -u || true
grep -h 'tests passed\|tests failed\|cannot make a full disk' "$log.test" || true
[ "$play_status" -eq 0 ] && [ "$xvfb_status" -eq 0 ] && [ "$test_status" -eq 0 ]
