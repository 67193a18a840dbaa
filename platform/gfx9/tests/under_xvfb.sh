#!/usr/bin/env bash
# under_xvfb.sh none|openbox PROGRAM [ARGUMENTS...]
# Runs PROGRAM on an X server of its own (Xvfb, one 1280 x 1024 screen),
# without a window manager or under openbox, and stops the server after it.
# Exits 77, which the test runner counts as skipped, where Xvfb or the
# window manager is not installed. Under CI (CI set) a window test never
# skips: a missing program, or a test of PROGRAM that skips, fails the run,
# so that a green run has run every window test on a real X server.
set -euo pipefail
manager=$1
shift

# Skipped, or failed under CI.
skip() {
  if [ -n "${CI:-}" ]; then
    echo "under_xvfb.sh: $1, and under CI a window test does not skip"
    exit 1
  fi
  echo "under_xvfb.sh: $1"
  exit 77
}
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
if [ "$manager" != none ]; then
  command -v "$manager" >/dev/null || skip "$manager is not installed"
fi

folder=$(mktemp -d)
server=""
wm=""
stop() {
  set +e
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$folder"
}
trap stop EXIT

# A display number of its own, high above those people and other runs
# start by hand; one that another server holds is passed over.
for number in $(seq 140 239); do
  [ -e "/tmp/.X$number-lock" ] && continue
  : >"$folder/ready"
  Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -displayfd 3 3>"$folder/ready" \
    >"$folder/server.log" 2>&1 &
  server=$!
  # The server writes its number once it takes connections.
  for _ in $(seq 200); do
    [ -s "$folder/ready" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$folder/ready" ] && break
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  server=""
done
[ -n "$server" ] || { echo "under_xvfb.sh: no X server started"; cat "$folder/server.log"; exit 1; }
export DISPLAY=":$number"
echo "under_xvfb.sh: Xvfb on $DISPLAY, window manager: $manager"

if [ "$manager" != none ]; then
  # The program waits until the manager announces itself on the root window.
  "$manager" >"$folder/manager.log" 2>&1 &
  wm=$!
  export KV_TEST_WINDOW_MANAGER=$manager
fi

export SDL_VIDEODRIVER=x11 KV_TEST_X_SERVER=1
set +e
"$@" 2>&1 | tee "$folder/program.log"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -eq 0 ] && [ -n "${CI:-}" ] && grep -q '^\[  SKIPPED \]' "$folder/program.log"; then
  echo "under_xvfb.sh: a test of $1 skipped, and under CI a window test does not skip"
  exit 1
fi
exit "$status"
