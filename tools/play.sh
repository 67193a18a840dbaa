#!/usr/bin/env bash
# tools/play.sh [program options...]
# Installs what is missing, builds and stages the game folder and starts the
# game with the options given. Without a display the game runs headless and
# leaves the menus through a replay: Escape, then Y to confirm.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A relative KV_BUILD_DIR is taken from the current folder, said in full:
# inside the checkout git ignores only the folders named build*.
build=$(realpath -m -- "${KV_BUILD_DIR:-$root/build}")
game="$build/game"

fail() {
  echo "play.sh: $*" >&2
  exit 1
}

echo "play.sh: building into $build"
bash "$root/tools/install-deps.sh" || fail "the Debian packages of tools/debian-packages.txt could not be installed"
bash "$root/tools/build.sh" "$build" || fail "the build failed"

for piece in tovrick3d Plugins/base.kv Plugins/config.kvx Plugins/Drawcore.kvx Plugins/input.kvx \
  Data/config.txt Data/Shader/2d.sha; do
  [ -e "$game/$piece" ] || fail "the game folder $game lacks $piece"
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${KV_HEADLESS:-}" ]; then
  exec "$game/tovrick3d" "$@"
fi

# An input record file: the tag, then records newest first, each the frame,
# the event type | modifiers << 8 | character << 16, and the value (the key).
le32() {
  local value=$1
  printf "\\x$(printf %02x $((value & 255)))\\x$(printf %02x $(((value >> 8) & 255)))"
  printf "\\x$(printf %02x $(((value >> 16) & 255)))\\x$(printf %02x $(((value >> 24) & 255)))"
}
replay="$build/play-headless.rec"
{
  le32 17
  printf 'Event record file'
  # frame, type (6 pressed, 7 released), key (6 Escape, 54 Y)
  for record in "121 7 54" "120 6 54" "61 7 6" "60 6 6"; do
    read -r frame type key <<<"$record"
    le32 "$frame"
    le32 "$type"
    le32 "$key"
  done
} >"$replay"

echo "play.sh: no display; the game runs headless and quits through $replay"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export KV_HEADLESS=1 KV_FRAME_MS=${KV_FRAME_MS:-16}
status=0
timeout 120 "$game/tovrick3d" --replay "$replay" "$@" || status=$?
[ "$status" -eq 124 ] && fail "the game did not quit through the replay within 120 seconds"
[ "$status" -eq 0 ] || fail "the game ended with status $status"
echo "play.sh: the game ran and quit"
