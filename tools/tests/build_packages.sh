#!/usr/bin/env bash
# tools/tests/build_packages.sh <build folder> <package list> <source root>
#
# Every file from outside the checkout that the configured build uses comes
# from a package that a clean Debian 12 has once the package list is
# installed: a package of the list, of the base system (essential and
# required), or one that these depend on or pre-depend on, followed
# recursively. Fails naming each file that does not, with its package, so
# that a package which only happens to be on this machine shows before a
# clean machine fails to configure or build.
#
# The files: every header the compiler read (the build's dependency log),
# every library the link commands name, the CMake package configurations
# the configure loaded and the files the project's own find_file calls
# found; the font files fontconfig gives for the faces the tests open by
# name (the names the test sources pass to OpenFace and IdentifyFace, names
# no font has among them, which give the fallback face, and the faces of the
# staged screen files), each in the four styles, found as the game finds
# them (face_files); and
# the programs the tests start: those the test commands name, those the
# test scripts look for with "command -v" and those the tests start with
# RunChild by name. What the find modules look up beyond that (X11 and
# OpenGL components the build does not link) is left out: configure does
# without them. Dependencies are read from the installed packages alone, without
# apt lists or the network: of alternatives "a | b" the first installed one
# counts, and a virtual package counts through its installed providers.
# Exits 77 (skipped) without dpkg or without a Ninja build to read.
set -euo pipefail
build=$(cd "$1" && pwd)
list=$2
source_root=$(cd "$3" && pwd)

command -v dpkg-query >/dev/null || { echo "no dpkg-query: not a Debian system"; exit 77; }
cache=$build/CMakeCache.txt
ninja=$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$cache" 2>/dev/null || true)
if [ ! -f "$build/build.ninja" ] || [ -z "$ninja" ]; then
  echo "$build is no configured Ninja build"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

outside_tree() {
  grep -E '^/' | grep -vE "^($source_root|$build)/" || true
}
{
  # Headers: the indented lines of the dependency log.
  "$ninja" -C "$build" -t deps | sed -n 's/^ \+//p' | outside_tree
  # Libraries named by path, and those named by -l as the compiler finds them.
  commands=$("$ninja" -C "$build" -t commands)
  grep -oE '(^| )/[^ ]+\.(so|a)(\.[0-9.]+)?( |$)' <<<"$commands" | tr -d ' ' | outside_tree
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
  grep -oE '(^| )-l[A-Za-z0-9_+.-]+' <<<"$commands" | sed 's/^ *-l//' | sort -u | while read -r name; do
    for file in "lib$name.so" "lib$name.a"; do
      found=$("$compiler" -print-file-name="$file")
      if [ "$found" != "$file" ]; then
        realpath -s "$found"
        break
      fi
    done
  done
  # Package configurations (SDL2_DIR and its kin) and the project's own finds.
  sed -n 's/^[A-Za-z0-9_]*_DIR:PATH=\(\/.*\)$/\1/p' "$cache" | while read -r folder; do
    ls "$folder"/*[Cc]onfig.cmake 2>/dev/null || true
  done
  sed -n 's/^KV_[A-Z0-9_]*:FILEPATH=\(\/.*\)$/\1/p' "$cache"
  # Fonts: the faces the tests open by name and those of the staged screen files.
  layers=()
  for layer in core platform engine plugins game tools; do
    [ -d "$source_root/$layer" ] && layers+=("$source_root/$layer")
  done
  mapfile -t faces < <({
    grep -rhoE --include='*.cpp' --include='*.h' '(OpenFace|IdentifyFace)\("[^"]+"' "${layers[@]}" |
      sed 's/^[A-Za-z]*("//; s/"$//' || true
    grep -rhoE --include='*.xml' 'Font="[^"]+"' "$build/game" | sed 's/^Font="//; s/"$//' || true
  } | sort -u)
  "$build/platform/font/face_files" "${faces[@]}"
  # Programs: the words of the test commands that name one, what the test
  # scripts look for and what the tests start by name.
  ctest=$(sed -n 's/^CMAKE_CTEST_COMMAND:[A-Z]*=//p' "$cache")
  commands=$("${ctest:-ctest}" --test-dir "$build" -N -V | sed -n 's/^[0-9]*: Test command: //p' | tr -d '"')
  {
    tr ' ' '\n' <<<"$commands"
    tr ' ' '\n' <<<"$commands" | grep -E '\.sh$' | sort -u | while read -r script; do
      if [ -f "$script" ]; then
        grep -ohE 'command -v [A-Za-z0-9_.+-]+' "$script" | sed 's/^command -v //' || true
      fi
    done
    grep -rhoE --include='*.cpp' 'RunChild\(\{"[A-Za-z0-9_.+-]+"' "${layers[@]}" | sed 's/^RunChild({"//; s/"$//' || true
  } | sort -u | while read -r word; do
    case $word in
      /*) if [ -x "$word" ] && [ ! -d "$word" ]; then echo "$word"; fi ;;
      -* | *[!A-Za-z0-9_.+-]* | "") ;;
      *) type -P "$word" || true ;;
    esac
  done | outside_tree
} | sort -u >"$scratch/files"

# The owning packages, one "file<TAB>package, package" a line. The package
# database names some files by the path before /usr was merged (/lib for
# /usr/lib), or by the path a symbolic link resolves to.
owners() {
  xargs -r -d '\n' dpkg-query -S 2>/dev/null | grep -v '^diversion by ' |
    sed -n 's/^\(.*\): \(\/.*\)$/\2\t\1/p' || true
}
owners <"$scratch/files" >"$scratch/owners"
cut -f1 "$scratch/owners" | sort -u | comm -23 "$scratch/files" - >"$scratch/unowned"
while read -r file; do
  for other in "${file#/usr}" "$(realpath "$file" 2>/dev/null)" "$(realpath "$file" 2>/dev/null | sed 's|^/usr||')"; do
    if [ -z "$other" ] || [ "$other" = "$file" ]; then
      continue
    fi
    owner=$(owners <<<"$other" | cut -f2 | head -n1)
    if [ -n "$owner" ]; then
      printf '%s\t%s\n' "$file" "$owner" >>"$scratch/owners"
      break
    fi
  done
done <"$scratch/unowned"

# Every installed package: name, what it provides, what it depends on,
# whether the base system has it.
dpkg-query -W -f='${db:Status-Status}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\t${Essential}\t${Priority}\n' |
  awk -F'\t' '$1 == "installed"' >"$scratch/installed"
grep -Ev '^\s*(#|$)' "$list" | tr -d ' \t' >"$scratch/wanted"

awk -F'\t' -v wanted="$scratch/wanted" -v owners="$scratch/owners" -v files="$scratch/files" -v list="$list" '
function bare(name) { sub(/\(.*/, "", name); gsub(/[ \t]/, "", name); sub(/:.*/, "", name); return name }
function add(name) { if (name != "" && !(name in closure)) { closure[name] = 1; queue[++tail] = name } }
# One dependency "a (>= 1) | b | c": the first alternative installed, as a
# package or through a provider.
function choose(group,    alternatives, count, i, name) {
  count = split(group, alternatives, "|")
  for (i = 1; i <= count; ++i) {
    name = bare(alternatives[i])
    if (name in installed) return name
    if (name in provider) return provider[name]
  }
  return ""
}
{
  installed[$2] = 1
  depends[$2] = $4
  count = split($3, provided, ",")
  for (i = 1; i <= count; ++i) {
    name = bare(provided[i])
    if (name != "" && !(name in provider)) provider[name] = $2
  }
  if ($5 == "yes" || $6 == "required") base[$2] = 1
}
END {
  while ((getline name < wanted) > 0) {
    if (!(name in installed)) {
      printf "%s: %s is not installed (tools/install-deps.sh installs the list)\n", list, name
      failed = 1
    }
    add(name)
  }
  for (name in base) add(name)
  for (head = 1; head <= tail; ++head) {
    count = split(depends[queue[head]], groups, ",")
    for (i = 1; i <= count; ++i) add(choose(groups[i]))
  }
  while ((getline line < owners) > 0) {
    split(line, parts, "\t")
    owner[parts[1]] = parts[2]
  }
  while ((getline file < files) > 0) {
    ++checked
    if (!(file in owner)) {
      printf "%s: no package holds it\n", file
      failed = 1
      continue
    }
    count = split(owner[file], packages, ",")
    covered = 0
    for (i = 1; i <= count; ++i)
      if (bare(packages[i]) in closure) covered = 1
    if (!covered) {
      printf "%s: from %s, which neither %s nor what its packages depend on installs\n", file, bare(packages[1]), list
      failed = 1
    }
  }
  if (failed) exit 1
  printf "%d files the build uses come from packages that %s installs\n", checked, list
}' "$scratch/installed"
