#!/usr/bin/env bash
# Installs, builds and starts the program. Only the program and what it reads
# at run time are built, not the tests (scripts/test.sh builds those).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
TARGET=pomu_program scripts/build.sh
exec "${BUILD_DIR:-build}/src/pomuzenit"
