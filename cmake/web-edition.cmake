# The web edition, built with emscripten from the same objects as every
# other build:
# - map-data-tool.js: the tool for Node.js, one file that opens real files
#   relative to the current folder, which the suite runs against;
# - web/: the page (index.html, which holds all it runs, and the LICENSE
#   its footer links to), which runs the tool in the browser on a folder
#   held in memory;
# - map-data-tool-<version>-web.zip of that folder, the same bytes from any
#   clone.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The page is tested with one emscripten: web/page-open.cpp stands in for
# its C library's __syscall_open, as 3.1.6 names and calls it, and the
# browser cases are what shows that its WebAssembly makes no call but those
# web/tool-run.js answers (web/README.md lists them).
set(page_emscripten 3.1.6)
if(NOT EMSCRIPTEN_VERSION VERSION_EQUAL page_emscripten)
  message(FATAL_ERROR "The web page is tested with emscripten ${page_emscripten} only, and this "
    "emcc is ${EMSCRIPTEN_VERSION}. Build it with emscripten ${page_emscripten}, or check the "
    "calls web/README.md lists against this one, run the browser cases, and then change "
    "page_emscripten in cmake/web-edition.cmake.")
endif()

# Node.js: its own file system and console, the runtime ended by the exit.
# The WebAssembly is embedded: Node's fetch refuses a path beside the .js.
target_link_options(map-data-tool PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)

# The page: the tool's WebAssembly alone, built for WASI, which the page
# instantiates afresh for every session and runs itself (web/tool-run.js):
# no JavaScript of emscripten's. Its one call beyond WASI opens a file in
# the page's folder (web/page-open.cpp). A read of standard input waits for
# the person's line, so that read is an asynchronous import (asyncify).
set(web_source ${PROJECT_SOURCE_DIR}/web)
add_executable(map-data-tool-page ${web_source}/page-open.cpp)
set_target_properties(map-data-tool-page PROPERTIES SUFFIX .wasm)
target_link_libraries(map-data-tool-page PRIVATE map-data-tool-objects)
target_link_options(map-data-tool-page PRIVATE
  -sSTANDALONE_WASM=1 -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['wasi_snapshot_preview1.fd_read']"
  "-sEXPORTED_FUNCTIONS=['_malloc']" -sALLOW_MEMORY_GROWTH=0 -Oz
  # The page's import (page.open) is no function of emscripten's; embed-wasm.py
  # holds the imports to those web/tool-run.js answers.
  -sERROR_ON_UNDEFINED_SYMBOLS=0 -sWARN_ON_UNDEFINED_SYMBOLS=0)

set(page_folder ${CMAKE_CURRENT_BINARY_DIR}/web)
set(page_parts ${CMAKE_CURRENT_BINARY_DIR}/page-parts)
file(MAKE_DIRECTORY ${page_folder} ${page_parts})
# The rooms' scripts, in the order they run, as one script.
set(page_rooms file-facts.js tool-run.js console.js folder.js saving.js guided.js drag.js page.js)
list(TRANSFORM page_rooms PREPEND ${web_source}/)
add_custom_command(OUTPUT ${page_parts}/page-rooms.js
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/join-scripts.py
    ${page_parts}/page-rooms.js ${page_rooms}
  DEPENDS ${page_rooms} ${CMAKE_CURRENT_LIST_DIR}/join-scripts.py VERBATIM)
# The WebAssembly goes into a script, so that the page compiles it
# itself: opened from file:// there is nothing it could fetch, and the
# page allows no connection anyway.
add_custom_command(OUTPUT ${page_parts}/map-data-tool-wasm.js
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/embed-wasm.py
    $<TARGET_FILE:map-data-tool-page> ${page_parts}/map-data-tool-wasm.js
  DEPENDS map-data-tool-page ${CMAKE_CURRENT_LIST_DIR}/embed-wasm.py VERBATIM)
# The page is one file, its stylesheet and scripts in it (each file loaded
# from file:// is a wait), and the LICENSE its footer links to.
add_custom_command(OUTPUT ${page_folder}/index.html
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/inline-page.py
    ${page_folder}/index.html ${web_source}/index.html
    page.css=${web_source}/page.css
    map-data-tool-wasm.js=${page_parts}/map-data-tool-wasm.js
    page-rooms.js=${page_parts}/page-rooms.js
  DEPENDS ${web_source}/index.html ${web_source}/page.css ${page_parts}/map-data-tool-wasm.js
    ${page_parts}/page-rooms.js ${CMAKE_CURRENT_LIST_DIR}/inline-page.py
  VERBATIM)
add_custom_command(OUTPUT ${page_folder}/LICENSE
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${page_folder}/LICENSE
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE VERBATIM)
set(page_files index.html LICENSE)
set(page_outputs ${page_folder}/index.html ${page_folder}/LICENSE)

set(web_zip_name map-data-tool-${PROJECT_VERSION}-web)
set(web_zip ${CMAKE_CURRENT_BINARY_DIR}/${web_zip_name}.zip)
add_custom_command(OUTPUT ${web_zip}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make-web-zip.py
    ${web_zip} ${web_zip_name} ${page_folder} ${page_files}
  DEPENDS ${page_outputs} ${CMAKE_CURRENT_LIST_DIR}/make-web-zip.py VERBATIM)
add_custom_target(web-page ALL DEPENDS ${web_zip})
