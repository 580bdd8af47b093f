#!/usr/bin/env bash
# Builds the tool with gcov's counters, runs the whole suite against it, and
# prints line and branch coverage of src/, then every line the suite never ran
# and every branch it never took, and the lines that only a Windows build
# compiles, which it cannot run. Fails where a line or a branch of the Linux
# build's src/ never ran.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
for tool in git cmake ctest gcov; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool (Debian: git, cmake, g++)" >&2; exit 1; }
done
# The web edition's heap is built for WebAssembly alone; the page's suite
# runs it.
mapfile -t sources < <(git ls-files 'src/*.cpp' ':(exclude)src/console/wasi_heap.cpp')
[ ${#sources[@]} -gt 0 ] || { echo "$0: no tracked source under src/ to measure" >&2; exit 1; }
build=$top/build-coverage

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAP_DATA_TOOL_COVERAGE=ON >/dev/null
cmake --build "$build" -j "${MAP_DATA_TOOL_BUILD_JOBS:-$(nproc)}" >/dev/null
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --no-tests=error -j "${MAP_DATA_TOOL_TEST_JOBS:-$(nproc)}" >/dev/null

report=$build/coverage-report
rm -rf "$report" && mkdir -p "$report"
cd "$report"
# The objects name their sources relative to the source folder.
ln -s "$top/src" src
objects=$build/CMakeFiles/map-data-tool-objects.dir
counters=()
for source in "${sources[@]}"; do
  [ -f "$objects/$source.gcda" ] || { echo "$0: the suite left no counters for $source" >&2; exit 1; }
  counters+=("$objects/$source.gcda")
done
# One gcov over all objects sums each header's counts over its includers.
gcov -b -c "${counters[@]}" >gcov.txt 2>gcov-errors.txt ||
  { cat gcov-errors.txt >&2; echo "$0: gcov failed" >&2; exit 1; }
awk '/^$/ { mine = 0 }
  /^File / { mine = ($2 ~ /^.src\//); file = substr($2, 2, length($2) - 2); next }
  mine && /^(Lines|Branches|Taken)/ { print file ": " $0 }' gcov.txt
# Every line of src/ that ran never, and every branch never taken, by the
# line it stands on.
unrun=$(awk '
  FNR == 1 { mine = 0 }
  /^ *-: *0:Source:src\// { mine = 1; file = substr($0, index($0, "Source:") + 7) }
  !mine { next }
  /^ *[^ :]+: *[0-9]+:/ {
    split($0, fields, ":"); count = fields[1]; gsub(/ /, "", count)
    line = fields[2] + 0
    if (count == "#####" || count == "=====") print "  " file " line " line ": never run"
    next }
  /^branch +[0-9]+ (never executed|taken 0( |$))/ {
    print "  " file " line " line ": branch " $2 " never taken" }' ./*.gcov)
[ -n "$(awk '/^File .src\//' gcov.txt)" ] || { echo "$0: gcov measured nothing in src/" >&2; exit 1; }
echo "Lines and branches the suite never ran:"
echo "${unrun:-  none}"
echo "Lines built only for Windows, not measured here:"
cd "$top"
git ls-files 'src/*.cpp' 'src/*.h' | xargs awk '
  function report() { if (first) printf "  %s lines %d to %d\n", name, first, last; first = 0 }
  FNR == 1 { report(); windows = 0 }
  /^#if(def)? .*_WIN32/ { windows = 1; next }
  /^#ifndef _WIN32/ { windows = -1; next }
  /^#else/ && windows != 0 { report(); windows = -windows; next }
  /^#endif/ && windows != 0 { report(); windows = 0; next }
  windows == 1 { if (!first) first = FNR; last = FNR; name = FILENAME; found = 1 }
  END { report(); if (!found) print "  none" }'
if [ -n "$unrun" ]; then
  echo "$0: the suite leaves lines or branches of src/ unrun (listed above)" >&2
  exit 1
fi
