# The web edition, built with emscripten from the same objects as every
# other build:
# - map-data-tool.js: the tool for Node.js, one file that opens real files
#   relative to the current folder, which the suite runs against;
# - web/: the page (index.html and the few files it loads, and the LICENSE
#   its footer links to), which runs the tool in the browser on a folder
#   held in memory;
# - map-data-tool-<version>-web.zip of that folder, the same bytes from any
#   clone.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Node.js: its own file system and console, the runtime ended by the exit.
# The WebAssembly is embedded: Node's fetch refuses a path beside the .js.
target_link_options(map-data-tool PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)

# The page: a module the page starts afresh for every session. Standard
# input and output are the page's console (web/console-streams.js); a read
# of standard input waits for the user's line, so the reads are asynchronous
# imports.
set(web_source ${PROJECT_SOURCE_DIR}/web)
add_executable(map-data-tool-page)
target_link_libraries(map-data-tool-page PRIVATE map-data-tool-objects)
target_link_options(map-data-tool-page PRIVATE
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createMapDataTool
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['wasi_snapshot_preview1.fd_read']" -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=['_main']" "-sEXPORTED_RUNTIME_METHODS=['ccall','FS']"
  -sFORCE_FILESYSTEM=1 -sALLOW_MEMORY_GROWTH=0 -sDYNAMIC_EXECUTION=0
  --js-library ${web_source}/console-streams.js)
set_property(TARGET map-data-tool-page APPEND PROPERTY
  LINK_DEPENDS ${web_source}/console-streams.js)

set(page_folder ${CMAKE_CURRENT_BINARY_DIR}/web)
# The license goes beside index.html, whose footer links to it.
set(page_sources ${web_source}/index.html ${web_source}/page.css ${web_source}/file-facts.js
  ${web_source}/console.js ${web_source}/folder.js ${web_source}/saving.js ${web_source}/guided.js
  ${web_source}/drag.js ${web_source}/page.js ${PROJECT_SOURCE_DIR}/LICENSE)
set(page_files map-data-tool-page.js map-data-tool-wasm.js)
set(page_outputs "")
foreach(from IN LISTS page_sources)
  get_filename_component(file ${from} NAME)
  add_custom_command(OUTPUT ${page_folder}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${page_folder}/${file}
    DEPENDS ${from} VERBATIM)
  list(APPEND page_files ${file})
  list(APPEND page_outputs ${page_folder}/${file})
endforeach()
# The WebAssembly goes into a script, so that the page hands it to the
# module itself: opened from file:// there is nothing it could fetch, and the
# page allows no connection anyway.
add_custom_command(
  OUTPUT ${page_folder}/map-data-tool-page.js ${page_folder}/map-data-tool-wasm.js
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:map-data-tool-page>
    ${page_folder}/map-data-tool-page.js
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/embed-wasm.py
    $<TARGET_FILE_DIR:map-data-tool-page>/map-data-tool-page.wasm
    ${page_folder}/map-data-tool-wasm.js
  DEPENDS map-data-tool-page ${CMAKE_CURRENT_LIST_DIR}/embed-wasm.py VERBATIM)
list(APPEND page_outputs ${page_folder}/map-data-tool-page.js ${page_folder}/map-data-tool-wasm.js)

set(web_zip_name map-data-tool-${PROJECT_VERSION}-web)
set(web_zip ${CMAKE_CURRENT_BINARY_DIR}/${web_zip_name}.zip)
add_custom_command(OUTPUT ${web_zip}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make-web-zip.py
    ${web_zip} ${web_zip_name} ${page_folder} ${page_files}
  DEPENDS ${page_outputs} ${CMAKE_CURRENT_LIST_DIR}/make-web-zip.py VERBATIM)
add_custom_target(web-page ALL DEPENDS ${web_zip})
