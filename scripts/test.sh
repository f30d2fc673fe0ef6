#!/usr/bin/env bash
# Installs, builds and runs every test, then checks the installed tree and the
# Debian package as a user gets them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The benchmark is built as well, so that a change that breaks it is seen.
scripts/build.sh -DPOMU_BUILD_BENCH=ON
build=${BUILD_DIR:-build}
# Two tests per core: much of a test's time is spent waiting on its windows,
# timers, child programs and disk syncs, and a core left idle meanwhile makes
# the whole run longer (on two cores, 317 s against 481 with one per core).
# The tests wait on conditions, never on the clock, so a busier machine only
# makes them slower.
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${JOBS:-$((2 * $(nproc)))}")
scripts/check-install.sh "$build"
