# Holds every function the Linux tool imports against the two lists of
# library_calls.txt: those the fault library makes fail, and those that
# cannot fail in a way the tool must handle. Fails on a function on neither,
# and on one of the first list that the fault library does not stand in
# front of. Run as cmake -DNM=nm -DTOOL=map-data-tool
# -DFAULT_LIBRARY=libmap-data-tool-faults.so -DLISTS=library_calls.txt -P this file.
cmake_minimum_required(VERSION 3.20)

# The names of `nm_options`' symbols of `binary`, without their versions.
function(symbols out binary nm_options)
  execute_process(COMMAND ${NM} ${nm_options} ${binary}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} ${nm_options} ${binary} failed: ${failed}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *[0-9a-fA-F]* *[A-Za-z] ([^@ ]+)")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

set(failed_heading "[made to fail by tests/fault_library.cpp]")
set(exempt_heading "[cannot fail in a way the tool must handle]")
file(STRINGS ${LISTS} lines)
set(section "")
set(failed_list "")
set(exempt_list "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  elseif(line STREQUAL failed_heading)
    set(section failed)
  elseif(line STREQUAL exempt_heading)
    set(section exempt)
  elseif(section STREQUAL "failed" AND line MATCHES "^([^ ]+)$")
    list(APPEND failed_list ${CMAKE_MATCH_1})
  elseif(section STREQUAL "exempt" AND line MATCHES "^([^ ]+)  +[^ ]")
    list(APPEND exempt_list ${CMAKE_MATCH_1})
  else()
    message(FATAL_ERROR "${LISTS}: \"${line}\" is no line of a list: a function alone under "
      "${failed_heading}, a function, two blanks and its reason under ${exempt_heading}")
  endif()
endforeach()

symbols(imported ${TOOL} "-D;--undefined-only")
symbols(stood_in_front_of ${FAULT_LIBRARY} "-D;--defined-only")
get_filename_component(tool_name ${TOOL} NAME)
set(problems "")
foreach(function IN LISTS imported)
  if(NOT function IN_LIST failed_list AND NOT function IN_LIST exempt_list)
    string(APPEND problems "${tool_name} calls ${function}, which is on neither list in "
      "tests/library_calls.txt.\n  Put it under ${failed_heading} once the fault library "
      "fails it\n  (the fault cases then fail its every call), or under ${exempt_heading}\n"
      "  with the reason.\n")
  endif()
endforeach()
foreach(function IN LISTS failed_list)
  if(NOT function IN_LIST stood_in_front_of)
    string(APPEND problems "${function} is under ${failed_heading} in "
      "tests/library_calls.txt,\n  but the fault library does not define it, so no call of it "
      "fails.\n")
  endif()
endforeach()
list(LENGTH imported count)
if(problems)
  # As written: an error's text would be reflowed.
  message(NOTICE "${problems}")
  message(FATAL_ERROR "Not every C library call of ${TOOL} is on a list of ${LISTS}")
endif()
message(STATUS "Each of the ${count} symbols ${TOOL} imports is on a list of ${LISTS}")
