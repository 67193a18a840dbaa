#!/usr/bin/env bash
# tools/tests/parallel_levels.sh <source root> <scratch folder>
# tools/build.sh and tools/test.sh, with cmake and ctest stand-ins that
# note their arguments, run as many jobs and tests at once as
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL say, and one per
# processor where they are not set.
set -euo pipefail
source_root=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/root/tools" "$scratch/bin"
cp "$source_root/tools/build.sh" "$source_root/tools/test.sh" "$scratch/root/tools/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$scratch/root/tools/install-deps.sh"
for tool in cmake ctest; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n' "$tool" "$scratch/calls" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done

cores=$(nproc)
failures=0
# build level, test level (empty: not set), the jobs and the tests expected
while read -r build_level test_level jobs tests; do
  rm -f "$scratch/calls"
  (
    unset CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL
    [ "$build_level" = - ] || export CMAKE_BUILD_PARALLEL_LEVEL=$build_level
    [ "$test_level" = - ] || export CTEST_PARALLEL_LEVEL=$test_level
    PATH="$scratch/bin:$PATH" bash "$scratch/root/tools/test.sh" "$scratch/build" >/dev/null
  )
  jobs=${jobs/cores/$cores}
  tests=${tests/cores/$cores}
  for expected in "cmake --build $scratch/build -j $jobs" "ctest --test-dir $scratch/build --output-on-failure --no-tests=error -j $tests"; do
    if ! grep -qxF -- "$expected" "$scratch/calls"; then
      echo "levels $build_level $test_level: no call \"$expected\" among:" >&2
      cat "$scratch/calls" >&2
      failures=$((failures + 1))
    fi
  done
done <<'ROWS'
- - cores cores
3 - 3 cores
- 2 cores 2
5 1 5 1
ROWS
rm -rf "$scratch"
[ "$failures" -eq 0 ]
