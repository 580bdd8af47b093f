# Builds the web edition's WebAssembly as a WASI command with Debian's clang,
# its C and C++ libraries for WebAssembly and binaryen (apt-get install clang
# lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 binaryen). Debian's
# clang finds the WASI headers and libraries itself.
#
# CMake before 3.31 knows no WASI system: Generic is a system with no
# operating system of its own, which is what the module sees of the page.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(MAP_DATA_TOOL_WASI ON)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
