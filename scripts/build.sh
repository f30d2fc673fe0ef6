#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with Ninja, on $JOBS cores
# (all it may run on when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"
