#!/usr/bin/env bash
# tools/tests/no_tests_fail.sh <source root> <scratch folder>
# tools/test.sh over a build folder that holds no tests (a cmake stand-in
# builds nothing, the real ctest runs) ends with a failure, not with status
# 0 for a run of no tests, and the failure is ctest's refusal of a run of
# none ("No tests were found"), not any other fault of the script.
set -euo pipefail
source_root=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/root/tools" "$scratch/bin" "$scratch/build"
cp "$source_root/tools/build.sh" "$source_root/tools/test.sh" "$scratch/root/tools/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$scratch/root/tools/install-deps.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
status=0
PATH="$scratch/bin:$PATH" bash "$scratch/root/tools/test.sh" "$scratch/build" >"$scratch/output" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  echo "tools/test.sh passed a build folder without tests:" >&2
  cat "$scratch/output" >&2
  rm -rf "$scratch"
  exit 1
fi
if ! grep -qF "No tests were found" "$scratch/output"; then
  echo "tools/test.sh failed with status $status over a build folder without tests, but not with ctest's refusal:" >&2
  cat "$scratch/output" >&2
  rm -rf "$scratch"
  exit 1
fi
rm -rf "$scratch"
