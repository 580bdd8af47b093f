#!/usr/bin/env bash
# Builds the tool with gcov's counters, runs the whole suite against it, and
# prints line and branch coverage of src/, then every line the suite never ran
# and the lines that only a Windows build compiles, which it cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
for tool in git cmake ctest gcov; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool (Debian: git, cmake, g++)" >&2; exit 1; }
done
sources=$(git ls-files 'src/*.cpp')
[ -n "$sources" ] || { echo "$0: no tracked source under src/ to measure" >&2; exit 1; }
build=$top/build-coverage

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAP_DATA_TOOL_COVERAGE=ON >/dev/null
cmake --build "$build" >/dev/null
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --no-tests=error >/dev/null

report=$build/coverage-report
rm -rf "$report" && mkdir -p "$report"
cd "$report"
objects=$build/CMakeFiles/map-data-tool-objects.dir
for source in $sources; do
  measured=$(gcov -b "$objects/$source.gcda" 2>/dev/null |
    awk -v file="$source" '
      /^File / { mine = index($0, file) > 0 }
      mine && /^(Lines|Branches|Taken)/ && !seen[$0]++ { print file ": " $0 }')
  [ -n "$measured" ] || { echo "$0: gcov measured nothing for $source" >&2; exit 1; }
  echo "$measured"
done
echo "Lines the suite never ran:"
grep -H -n '#####' ./*.cpp.gcov | sed 's/:\([0-9]*\): *#####: *\([0-9]*\):/ line \2:/' || echo "  none"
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
