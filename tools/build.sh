#!/usr/bin/env bash
# tools/build.sh [build folder] [extra CMake options...]
# Configures and builds the project; the game folder lands in <build>/game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DKV_WARNINGS_AS_ERRORS=$werror "$@" >/dev/null
# A CMAKE_BUILD_PARALLEL_LEVEL of the caller sets the number of jobs.
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
