#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with Ninja, on $JOBS cores
# (all it may run on when unset). The build is optimised as the package ships
# it, without debug information (nothing here reads it, and writing it costs a
# quarter of the compile); BUILD_TYPE=RelWithDebInfo keeps it for a debugger.
# TARGET names what to build (everything when unset); the configuration is the
# same either way, so a later full build reuses what a partial one made.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" "$@" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" ${TARGET:+--target "$TARGET"}
