#!/bin/bash
# SPDX-FileCopyrightText: 2026 Norvalex
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Sabelot: build/play/sabelot_<version>-1_amd64.deb, which
#   sudo apt install ./build/play/sabelot_*.deb
# installs with its menu entry, icon and guide (and `sudo apt remove sabelot` removes again).
# SABELOT_JOBS sets the number of parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/build-jobs.sh

sh scripts/install-deps.sh --no-install-recommends scripts/packages-play.txt scripts/packages-package.txt
cmake --preset play
cmake --build --preset play -j "$(build_jobs)"
(cd build/play && cpack -G DEB)
echo
echo "Install it with: sudo apt install ./$(ls build/play/sabelot_*_amd64.deb)"
