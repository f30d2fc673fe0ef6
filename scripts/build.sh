#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with Ninja, on $JOBS cores
# (all it may run on when unset). The build is optimised as the package ships
# it, without debug information (nothing here reads it, and writing it costs a
# quarter of the compile); BUILD_TYPE=RelWithDebInfo keeps it for a debugger.
# TARGET names what to build (everything when unset; several names separated by
# spaces); the configuration is the same either way, so a later full build
# reuses what a partial one made.
#
# The compiler is Clang unless CXX (or CC and CXX) name another: it builds this code
# in about three fifths of GCC's time, chiefly because it reads only what a
# source uses of the precompiled Qt header, where GCC loads all of it (some
# 300 MB) for every source. A C++ compiler named alone brings the C compiler of
# its family. A folder keeps the compiler it was first configured with (CC and
# CXX are read for a new folder only).
#
# Compiles go through ccache where it is installed. The precompiled Qt header
# makes every compile uncacheable unless ccache may ignore its defines and
# time stamps; paths relative to the source tree and no working folder in the
# hash let several checkouts share one cache.
#
# Programs and libraries are linked by lld where it is installed: it links the
# test programs several times faster than the default linker, and with
# --gdb-index it puts one name index in each program in place of the name
# tables that split debug information leaves in every object, which more than
# halves each program; the debug sections are compressed as well, which costs
# the link next to nothing and takes a further third off.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
choices=()
if [ ! -f "$build/CMakeCache.txt" ] && [ -z "${CXX:-}${CC:-}" ]; then
  choices+=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
fi
if command -v ccache >/dev/null; then
  launcher="env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;CCACHE_BASEDIR=$PWD;CCACHE_NOHASHDIR=1;ccache"
  choices+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher")
fi
if command -v ld.lld >/dev/null; then
  link="-fuse-ld=lld -Wl,--gdb-index -Wl,--compress-debug-sections=zlib"
  choices+=(-DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link")
fi
cmake -S . -B "$build" -G Ninja "${choices[@]}" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" "$@" >/dev/null
# shellcheck disable=SC2086 # TARGET may name several targets
cmake --build "$build" -j"${JOBS:-$(nproc)}" ${TARGET:+--target $TARGET}
