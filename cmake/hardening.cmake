# The compiler's and the linker's protections for the tool itself (not its
# test helpers).
#
# Linux: what Debian's dpkg-buildflags gives with hardening=+all, with
# _FORTIFY_SOURCE=3 in place of 2: level 3 also checks the reads into the
# staging area, whose size only the running tool knows (fread becomes
# __fread_chk). Fortified calls need an optimising build, so a Debug build
# and the coverage build go without them.
#
# Windows (mingw-w64): the stack protector and fortified calls, and no debug
# info, linked with -s (running strip afterwards would write the current
# time into the PE header). The linker's defaults give ASLR with high
# entropy and DEP, which tools/check-windows-package.py reads back.

option(MAP_DATA_TOOL_HARDEN "Build the tool with the compiler's and the linker's protections" ON)
if(NOT MAP_DATA_TOOL_HARDEN)
  return()
endif()

include(CheckCXXCompilerFlag)
set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
if(MAP_DATA_TOOL_COVERAGE)
  set(optimised 0)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(hardening_options -fstack-protector-strong -Wformat -Werror=format-security -Wdate-time)
  # Stack clash and control-flow protection exist for some processors only.
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "have${flag}" have_flag)
    check_cxx_compiler_flag(${flag} ${have_flag})
    if(${have_flag})
      list(APPEND hardening_options ${flag})
    endif()
  endforeach()
  # ARM's counterpart of control-flow protection: return addresses signed
  # (PAC) and branch targets marked (BTI).
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    list(APPEND hardening_options -mbranch-protection=standard)
  endif()
  target_compile_options(map-data-tool-objects PRIVATE ${hardening_options}
    # Some compilers define a level of their own; ours replaces it.
    "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set_target_properties(map-data-tool-objects map-data-tool PROPERTIES
    POSITION_INDEPENDENT_CODE ON)
  target_link_options(map-data-tool PRIVATE -Wl,-z,relro -Wl,-z,now)
elseif(MINGW)
  target_compile_options(map-data-tool-objects PRIVATE -fstack-protector-strong
    "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  target_link_options(map-data-tool PRIVATE -fstack-protector-strong "$<${optimised}:-s>")
endif()
