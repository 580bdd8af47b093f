# Where the tool goes on Linux and other Unix systems, and its Debian package
# and tarball (cpack -G DEB, cpack -G TGZ in the build folder).

set(MAP_DATA_TOOL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

install(TARGETS map-data-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The doc folder's README is the user's part of README.md; the guide it
# links to goes beside it.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/user-readme/README.md "${MAP_DATA_TOOL_USER_README}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/user-readme/README.md GUIDE.md packaging/copyright
  DESTINATION ${MAP_DATA_TOOL_DOC_DIR})
# The man page's header names the version.
configure_file(man/map-data-tool.1.in map-data-tool.1 @ONLY)

# The man page and the changelog are installed compressed, as Debian wants
# them: with the most compression and no time stamp, so that two builds of
# the same source give the same bytes.
find_program(GZIP_PROGRAM gzip)
function(install_gzipped source destination)
  get_filename_component(source ${source} ABSOLUTE)
  get_filename_component(name ${source} NAME)
  if(NOT GZIP_PROGRAM)
    install(FILES ${source} DESTINATION ${destination})
    return()
  endif()
  set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/gzipped
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${gzipped}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(gzip-${name} ALL DEPENDS ${gzipped})
  install(FILES ${gzipped} DESTINATION ${destination})
endfunction()
install_gzipped(${CMAKE_CURRENT_BINARY_DIR}/map-data-tool.1 ${CMAKE_INSTALL_MANDIR}/man1)
install_gzipped(packaging/changelog ${MAP_DATA_TOOL_DOC_DIR})

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_CONTACT "Map Data Tool authors <maintainers@map-data-tool.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tarball names the processor it runs on (x86_64, aarch64), as uname -m
# does.
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${MAP_DATA_TOOL_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR})
if(CMAKE_CROSSCOMPILING)
  # CPack would write this machine's architecture into the package.
  # dpkg-shlibdeps finds the tool's C library where Debian's multiarch puts
  # it (dpkg --add-architecture arm64; apt-get install libc6:arm64), whose
  # symbols file gives the version the tool really needs; the cross
  # compiler's copy has none and would name its own.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  else()
    message(FATAL_ERROR "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
endif()
# The project's description is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "For people who keep the PC and the Mac versions of a game's data in step:
a console tool that copies the table of 95 map records between the PC file
(the game's Windows executable) and the Mac file, in either direction, and
overwrites the destination's table in place. The PC file keeps the table at
one of two places, for the original or the Ostrel map data. The tool asks
for the two file names and the kind of map data at its prompts, which may
also be answered through a pipe.")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
