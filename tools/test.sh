#!/usr/bin/env bash
# tools/test.sh [build folder] [extra CMake options...]
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
bash "$root/tools/install-deps.sh"
bash "$root/tools/build.sh" "$build" "$@"
# Tests never open windows or sound devices of their own.
export KV_HEADLESS=${KV_HEADLESS:-1}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# A CTEST_PARALLEL_LEVEL of the caller sets the number of tests run at once.
# A build folder without tests fails instead of passing with none run.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
