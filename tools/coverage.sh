#!/usr/bin/env bash
# Builds the tool with gcov's counters, runs the whole suite against it, and
# prints line and branch coverage of src/, then every line the suite never ran
# and the lines that only a Windows build compiles, which it cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/build-coverage

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAP_DATA_TOOL_COVERAGE=ON >/dev/null
cmake --build "$build" >/dev/null
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" >/dev/null

report=$build/coverage-report
rm -rf "$report" && mkdir -p "$report"
cd "$report"
objects=$build/CMakeFiles/map-data-tool-objects.dir
for source in $(cd "$top" && git ls-files 'src/*.cpp'); do
  gcov -b "$objects/$source.gcda" 2>/dev/null |
    awk -v file="$source" '
      /^File / { mine = index($0, file) > 0 }
      mine && /^(Lines|Branches|Taken)/ && !seen[$0]++ { print file ": " $0 }'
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
