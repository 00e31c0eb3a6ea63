#!/bin/sh
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages named in the given lists (one a line, # starts a comment) that are
# not installed yet. --no-install-recommends leaves out what the packages only recommend.
#   scripts/install-deps.sh [--no-install-recommends] LIST...
set -eu
apt_options=""
if [ "${1:-}" = --no-install-recommends ]; then
    apt_options=$1
    shift
fi
missing=""
for list in "$@"; do
    for pkg in $(sed 's/#.*//' "$list"); do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $pkg"
        fi
    done
done
# Another apt or dpkg (a fresh desktop's automatic updates, say) may hold apt's locks: apt-get
# waits for them up to lock_wait seconds, and this says so first.
lock_wait=600
lock_note="If another apt or dpkg is running (automatic updates, say), this waits up to $((lock_wait / 60)) minutes for it to finish."
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    echo "$lock_note"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    # apt-get update waits for the package lists' lock by itself only in later apt versions:
    # a refusal for a lock is tried again, with a message, until lock_wait is over.
    waited=0
    until output=$($sudo_cmd apt-get -o DPkg::Lock::Timeout="$lock_wait" update 2>&1); do
        if ! printf '%s\n' "$output" | grep -q 'Could not get lock' || [ "$waited" -ge "$lock_wait" ]; then
            printf '%s\n' "$output" >&2
            exit 1
        fi
        [ "$waited" -eq 0 ] && echo "apt's package lists are locked by another apt; waiting for it..."
        sleep 5
        waited=$((waited + 5))
    done
    printf '%s\n' "$output"
    # sudo would drop DEBIAN_FRONTEND from the environment; env passes it through.
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -o Dpkg::Progress-Fancy=1 -o DPkg::Lock::Timeout="$lock_wait" \
        $apt_options $missing
fi
