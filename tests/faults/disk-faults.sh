#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs tst_DiskFaults on a real full disk made by the first method this machine allows, and says
# which one:
#   1. a tmpfs in a user and mount namespace of the test's own (unshare -rm);
#   2. as root, a tmpfs in a mount namespace of its own (unshare -m), or mounted where the test
#      runs when that is refused (a chroot or a container may allow one and not the other);
#   3. the library FullDiskPreload in LD_PRELOAD: SQLite's writes fail with SQLITE_FULL and the
#      export's write() with ENOSPC once the room is gone.
#   disk-faults.sh TEST PRELOAD_LIBRARY [TEST OPTIONS]
# SABELOT_TEST_DISK_REFUSE lists methods to take as refused, to try the others here:
#   SABELOT_TEST_DISK_REFUSE="unshare mount" runs the LD_PRELOAD method.
test=$1
library=$2
shift 2

refused() {
    case " ${SABELOT_TEST_DISK_REFUSE:-} " in
    *" $1 "*) return 0 ;;
    esac
    return 1
}

if ! refused unshare && unshare -rm true 2>/dev/null; then
    echo "tst_DiskFaults: full disk method: tmpfs in a namespace of its own (unshare -rm)"
    SABELOT_TEST_DISK=tmpfs exec unshare -rm "$test" "$@"
fi
if ! refused mount && [ "$(id -u)" = 0 ]; then
    if ! refused unshare && unshare -m true 2>/dev/null; then
        echo "tst_DiskFaults: full disk method: tmpfs mounted by root in a mount namespace of its own (unshare -m)"
        SABELOT_TEST_DISK=tmpfs exec unshare -m "$test" "$@"
    fi
    probe=$(mktemp -d "${TMPDIR:-/tmp}/sabelot-mount-XXXXXX")
    if mount -t tmpfs -o size=64k sabelot-probe "$probe" 2>/dev/null; then
        umount "$probe"
        rmdir "$probe"
        echo "tst_DiskFaults: full disk method: tmpfs mounted by root (no namespace of its own)"
        SABELOT_TEST_DISK=tmpfs exec "$test" "$@"
    fi
    rmdir "$probe"
fi
# The test itself checks that the library is loaded and is SQLite's default VFS.
if ! refused preload && [ -f "$library" ]; then
    echo "tst_DiskFaults: full disk method: LD_PRELOAD of $library (SQLITE_FULL and ENOSPC after a given number of bytes)"
    LD_PRELOAD="$library${LD_PRELOAD:+:$LD_PRELOAD}" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        SABELOT_TEST_DISK=preload exec "$test" "$@"
fi
echo "tst_DiskFaults: cannot make a full disk here: needs one of unshare -rm, mount, LD_PRELOAD"
exit 1
