#!/usr/bin/env bash
# under_xvfb_ci.sh <under_xvfb.sh>
# A window test skips where Xvfb or the window manager is missing, or where
# its program skips a test, but never under CI: there each of these fails
# the run. Missing programs are left out of PATH; the skipping program is a
# script that prints the line GoogleTest prints for a skipped test.
set -uo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A PATH with what the script uses and neither Xvfb nor openbox.
mkdir "$scratch/bin"
for tool in bash mktemp seq kill sleep cat tee grep rm; do
  found=$(type -P "$tool") && ln -s "$found" "$scratch/bin/$tool"
done
printf '#!/usr/bin/env bash\necho "[  SKIPPED ] Window.Test"\n' >"$scratch/skips"
chmod +x "$scratch/skips"

failed=0
# expect <what> <status wanted> <line wanted> <command...>
expect() {
  local what=$1 wanted=$2 line=$3
  shift 3
  local output status=0
  output=$("$@" 2>&1) || status=$?
  if [ "$status" -ne "$wanted" ] || ! grep -qF -- "$line" <<<"$output"; then
    printf '%s: status %s (wanted %s), output:\n%s\n' "$what" "$status" "$wanted" "$output"
    failed=1
  fi
}
without_x() { env -u CI PATH="$scratch/bin" "$@"; }
expect "no Xvfb" 77 "Xvfb is not installed" without_x bash "$script" none /bin/true
expect "no Xvfb under CI" 1 "under CI a window test does not skip" \
  env PATH="$scratch/bin" CI=1 bash "$script" none /bin/true
if type -P Xvfb >/dev/null; then
  expect "no window manager under CI" 1 "no-such-manager is not installed, and under CI" \
    env CI=1 bash "$script" no-such-manager /bin/true
  expect "a skipped test" 0 "[  SKIPPED ] Window.Test" env -u CI bash "$script" none "$scratch/skips"
  expect "a skipped test under CI" 1 "under CI a window test does not skip" \
    env CI=1 bash "$script" none "$scratch/skips"
fi
[ "$failed" -eq 0 ] && echo "Window tests skip outside CI and fail under it"
exit "$failed"
