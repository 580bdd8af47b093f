# The contributor's check, `cmake --workflow --preset check`: as ctest
# tests, the GCC, Clang and sanitizer builds with their suites, the web
# edition's tests that need no browser (where its compiler, libraries and
# Node.js are here), and the linters (tools/lint.sh; eslint and prettier
# where tests/browser/node_modules is). A workflow's steps share one
# configure preset, whose source is this folder: so the preset `check`
# configures the project without its own tests and has CMake include this
# file (CMAKE_PROJECT_INCLUDE), and each test here builds and runs the
# presets as a contributor would, in their usual folders, with all the cores
# (taskset's share) for itself: ctest runs these one at a time.
include_guard(GLOBAL)
enable_testing()

function(check_test name)
  add_test(NAME check.${name} COMMAND sh -c "${ARGN}" WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(check.${name} PROPERTIES LABELS check)
endfunction()

# Each build a fixture of its suite's, so that a failed build skips it.
function(check_preset preset test_preset)
  check_test(${preset}.build "cmake --preset ${preset} >/dev/null && cmake --build --preset ${preset} -j \"$(nproc)\"")
  string(JOIN " " options ${ARGN})
  check_test(${preset}.suite "ctest --preset ${test_preset} -j \"$(nproc)\" ${options}")
  set_tests_properties(check.${preset}.build PROPERTIES FIXTURES_SETUP ${preset})
  set_tests_properties(check.${preset}.suite PROPERTIES FIXTURES_REQUIRED ${preset})
endfunction()

check_preset(default default)
check_preset(clang clang)
check_preset(sanitize sanitize)

find_program(CHECK_WASM_LD wasm-ld)
find_program(CHECK_WASM_OPT wasm-opt)
find_program(CHECK_ESBUILD esbuild)
find_program(CHECK_NODE node)
if(CHECK_WASM_LD AND CHECK_WASM_OPT AND CHECK_ESBUILD AND CHECK_NODE AND EXISTS /usr/include/wasm32-wasi/stdio.h)
  check_test(web.build "cmake --preset web >/dev/null && cmake --build --preset web -j \"$(nproc)\"")
  set_tests_properties(check.web.build PROPERTIES FIXTURES_SETUP web)
  check_preset(web-tests web-tests -LE browser)
  set_tests_properties(check.web-tests.build PROPERTIES FIXTURES_REQUIRED web)
else()
  message(STATUS "check: the web edition's tests left out: its packages are not all here "
    "(CONTRIBUTING.md names them)")
endif()

check_test(formatting "tools/lint.sh formatting")
check_test(shellcheck "tools/lint.sh shellcheck")
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/browser/node_modules)
  check_test(javascript "tools/lint.sh javascript")
else()
  message(STATUS "check: eslint and prettier left out: no tests/browser/node_modules "
    "((cd tests/browser && npm ci) brings them)")
endif()
