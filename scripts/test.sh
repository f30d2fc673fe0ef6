#!/usr/bin/env bash
# Installs, builds and runs every test, then checks the installed tree and the
# Debian package as a user gets them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The benchmark is built as well, so that a change that breaks it is seen.
scripts/build.sh -DPOMU_BUILD_BENCH=ON
build=${BUILD_DIR:-build}
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${JOBS:-$(nproc)}")
scripts/check-install.sh "$build"
