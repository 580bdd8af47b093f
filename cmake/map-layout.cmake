# The map table's layout as an ES module, from the tool's own
# src/maptable/map_layout.h, for the page and for the tests of its modules:
# a tiny program (cmake/map-layout-module.cpp) built for this machine by the
# build's C++ compiler, without any target it was given, prints it. It is
# no target of the build, so no check of the tool's objects sees it.
function(map_layout_module output)
  get_filename_component(folder ${output} DIRECTORY)
  set(source ${PROJECT_SOURCE_DIR}/cmake/map-layout-module.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -o ${folder}/map-layout-module ${source}
    COMMAND ${folder}/map-layout-module ${output}
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/src/maptable/map_layout.h VERBATIM)
endfunction()
