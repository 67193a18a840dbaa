#!/usr/bin/env bash
# Installs what is missing, builds the game folder and starts the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
bash "$root/tools/build.sh" "$root/build"
game="$root/build/game"
if [ -x "$game/tovrick3d" ]; then
  exec "$game/tovrick3d" "$@"
fi
echo "The game folder is staged in $game ($(ls "$game/Plugins" | tr '\n' ' '))."
echo "The game program is not built yet; this command will start $game/tovrick3d once it is."
