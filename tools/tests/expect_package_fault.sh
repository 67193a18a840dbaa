#!/usr/bin/env bash
# tools/tests/expect_package_fault.sh <check> <build folder> <package list> <source root> <package> <line>
# Runs the package check with the list less one package the build needs and
# passes only when the check fails and names the file and its package with
# the line: a check that prints the line but lets the list through fails
# here. Skipped (77) where the check is.
set -euo pipefail
check=$1 build=$2 list=$3 source_root=$4 package=$5 line=$6
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
grep -vx "$package" "$list" >"$scratch/packages.txt"
status=0
output=$(bash "$check" "$build" "$scratch/packages.txt" "$source_root" 2>&1) || status=$?
[ "$status" -eq 77 ] && { echo "$output"; exit 77; }
if [ "$status" -eq 0 ]; then
  printf 'The package check passed the list without %s:\n%s\n' "$package" "$output"
  exit 1
fi
if ! grep -qF -- "$line" <<<"$output"; then
  printf 'The package check failed without the line "%s":\n%s\n' "$line" "$output"
  exit 1
fi
echo "Refused with the line \"$line\""
