#!/bin/sh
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
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update
    # sudo would drop DEBIAN_FRONTEND from the environment; env passes it through.
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -o Dpkg::Progress-Fancy=1 $apt_options $missing
fi
