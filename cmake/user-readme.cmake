# MAP_DATA_TOOL_USER_README: the user's part of README.md, which the
# packages carry as their README: every line before the heading
# "## Building from source", where the part for people who build the tool
# begins, without the empty lines before that heading.

file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "\n## Building from source\n" users_end)
if(users_end EQUAL -1)
  message(FATAL_ERROR "README.md lacks the heading \"## Building from source\", "
    "which ends the user's part that the packages carry")
endif()
string(SUBSTRING "${readme}" 0 ${users_end} readme)
string(REGEX REPLACE "\n+$" "" readme "${readme}")
set(MAP_DATA_TOOL_USER_README "${readme}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
