# The web edition: the tool's own objects linked as a WASI command with
# Debian's clang (cmake/wasm32-wasi.cmake), which any WASI host runs:
# - map-data-tool.wasm: the module the page holds and the suite runs (under
#   Node.js, by tests/web/page-tool.mjs);
# - web/: the page (index.html, which holds all it runs, and the LICENSE
#   its footer links to), which runs the module in the browser on a folder
#   held in memory (web/tool-run.js);
# - map-data-tool-<version>-web.zip of that folder, the same bytes from any
#   clone.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(WASM_OPT wasm-opt REQUIRED)
# Debian's esbuild (0.17 on Debian 12): only options 0.17 has.
find_program(ESBUILD esbuild REQUIRED)

# Small: the page carries it. Its files open through WASI's path_open in the
# folder the host opens for it; malloc is exported for the room binaryen's
# asyncify keeps the tool's call stack in while it waits for a line. The
# link keeps the functions' names for asyncify below, and its -O0 (the last
# -O the driver sees) only keeps clang from running wasm-opt itself, which
# would drop them: the objects are optimized for size, and so is the module.
target_compile_options(map-data-tool-objects PRIVATE -Oz -flto)
target_sources(map-data-tool-objects PRIVATE ${PROJECT_SOURCE_DIR}/src/console/wasi_heap.cpp)
set_target_properties(map-data-tool PROPERTIES OUTPUT_NAME map-data-tool-linked)
target_link_options(map-data-tool PRIVATE -flto -Wl,--gc-sections -Wl,--export=malloc -O0)

# A read of standard input waits for the person's line: the tool is unwound
# out of that read, and wound back into it once the line is there. fd_read
# is the one import that may wait, and only a read of an answer waits: the
# C library's functions that write, seek, close or read a file whole are
# never on the stack then, so asyncify leaves them (and the tool's functions
# that only call them) as they are, a sixth of the module less. Names, the
# C library's debugging sections and what only a linker reads go at the end.
set(module ${CMAKE_CURRENT_BINARY_DIR}/map-data-tool.wasm)
set(never_waiting fwrite fputs putchar __overflow __towrite __toread fflush fclose fseek fread
  __stdio_exit exit __wasm_call_dtors _Exit)
list(JOIN never_waiting , never_waiting)
add_custom_command(OUTPUT ${module}
  COMMAND ${WASM_OPT} --asyncify --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read
    --pass-arg=asyncify-removelist@${never_waiting}
    -Oz --strip-debug --strip-producers --strip-target-features $<TARGET_FILE:map-data-tool> -o ${module}
  DEPENDS map-data-tool VERBATIM)

set(web_source ${PROJECT_SOURCE_DIR}/web)
set(page_folder ${CMAKE_CURRENT_BINARY_DIR}/web)
set(page_parts ${CMAKE_CURRENT_BINARY_DIR}/page-parts)
file(MAKE_DIRECTORY ${page_folder} ${page_parts})
# The map table's layout, which the page reads from map-layout.js.
include(${CMAKE_CURRENT_LIST_DIR}/map-layout.cmake)
set(layout_module ${page_parts}/map-layout.js)
map_layout_module(${layout_module})
# The page's modules bundled into the one script at the end of its body: an
# IIFE, since a module script cannot load from file://, minified, its
# imports of "map-layout" the module above. Every module imports what it
# uses, so esbuild finds them all from page.js.
file(GLOB page_modules CONFIGURE_DEPENDS ${web_source}/*.js)
add_custom_command(OUTPUT ${page_parts}/page-rooms.js
  COMMAND ${ESBUILD} page.js --bundle --format=iife --minify --charset=utf8
    --legal-comments=none "--banner:js=\"use strict\";"
    --alias:map-layout=${layout_module} --log-level=warning
    --outfile=${page_parts}/page-rooms.js
  WORKING_DIRECTORY ${web_source}
  DEPENDS ${page_modules} ${layout_module} VERBATIM)
# The page's style, minified by esbuild too: what each browser that opens
# the page is sent, and not its comments and indentation.
add_custom_command(OUTPUT ${page_parts}/page.css
  COMMAND ${ESBUILD} page.css --minify --charset=utf8 --log-level=warning
    --outfile=${page_parts}/page.css
  WORKING_DIRECTORY ${web_source}
  DEPENDS ${web_source}/page.css VERBATIM)
# The WebAssembly goes into a script, so that the page compiles it
# itself: opened from file:// there is nothing it could fetch, and the
# page allows no connection anyway.
add_custom_command(OUTPUT ${page_parts}/map-data-tool-wasm.js
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/embed-wasm.py
    ${module} ${page_parts}/map-data-tool-wasm.js
  DEPENDS ${module} ${CMAKE_CURRENT_LIST_DIR}/embed-wasm.py VERBATIM)
# The page is one file, its stylesheet and scripts in it (each file loaded
# from file:// is a wait), and the LICENSE its footer links to.
add_custom_command(OUTPUT ${page_folder}/index.html
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/inline-page.py
    ${page_folder}/index.html ${web_source}/index.html
    page.css=${page_parts}/page.css
    map-data-tool-wasm.js=${page_parts}/map-data-tool-wasm.js
    page-rooms.js=${page_parts}/page-rooms.js
  DEPENDS ${web_source}/index.html ${page_parts}/page.css ${page_parts}/map-data-tool-wasm.js
    ${page_parts}/page-rooms.js ${CMAKE_CURRENT_LIST_DIR}/inline-page.py
  VERBATIM)
add_custom_command(OUTPUT ${page_folder}/LICENSE
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${page_folder}/LICENSE
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE VERBATIM)
set(page_files index.html LICENSE)
set(page_outputs ${page_folder}/index.html ${page_folder}/LICENSE)

set(web_zip_name map-data-tool-${MAP_DATA_TOOL_VERSION}-web)
set(web_zip ${CMAKE_CURRENT_BINARY_DIR}/${web_zip_name}.zip)
add_custom_command(OUTPUT ${web_zip}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make-web-zip.py
    ${web_zip} ${web_zip_name} ${page_folder} ${page_files}
  DEPENDS ${page_outputs} ${CMAKE_CURRENT_LIST_DIR}/make-web-zip.py VERBATIM)
add_custom_target(web-page ALL DEPENDS ${web_zip})
