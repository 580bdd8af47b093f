# The .exe's version resource and manifest, and the ZIP users unpack next to
# the game (cpack -G ZIP in the build folder): the .exe, the README and the
# license side by side, the texts as files that open with a double-click.

enable_language(RC)
set(MANIFEST_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/map-data-tool.manifest)
# Resource 1 of type 24 (RT_MANIFEST) is the one Windows reads at start.
set(MANIFEST_RESOURCE "1 24 \"${MANIFEST_FILE}\"")
configure_file(packaging/windows/map-data-tool.rc.in map-data-tool.rc @ONLY)
target_sources(map-data-tool PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/map-data-tool.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/map-data-tool.rc
  APPEND PROPERTY OBJECT_DEPENDS ${MANIFEST_FILE})

# The texts begin with UTF-8's byte order mark: without it the Notepad of
# Windows XP and 7 reads them as ANSI, and the README's letters outside ASCII
# ("données") come out garbled.
string(ASCII 239 187 191 utf8_bom)

# The user's part of README.md, with Windows line ends.
string(REPLACE "\n" "\r\n" readme "${MAP_DATA_TOOL_USER_README}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.txt "${utf8_bom}${readme}")

# The guide the README links to, and the license, with Windows line ends too.
file(READ ${PROJECT_SOURCE_DIR}/GUIDE.md guide)
string(REPLACE "\n" "\r\n" guide "${guide}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/GUIDE.txt "${utf8_bom}${guide}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/GUIDE.md)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REPLACE "\n" "\r\n" license "${license}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt "${utf8_bom}${license}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

install(TARGETS map-data-tool RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/GUIDE.txt
  ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)

# The 32-bit .exe is for Windows XP and later: its headers name XP (5.1) as
# the oldest Windows and console it runs on (the linker's default, 4.0, would
# claim Windows NT 4), and the Windows headers declare no function XP lacks.
# tools/check-windows-package.py checks both, and every function it imports.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_definitions(map-data-tool-objects PRIVATE _WIN32_WINNT=0x0501 WINVER=0x0501)
  target_link_options(map-data-tool PRIVATE
    -Wl,--major-os-version,5,--minor-os-version,1
    -Wl,--major-subsystem-version,5,--minor-subsystem-version,1)
endif()
