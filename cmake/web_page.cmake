# The page: build-web/cellbreak.html with its .js, .wasm and .data (the shipped settings).
set(web_dir ${CMAKE_SOURCE_DIR}/web)
set(CELLBREAK_WEB_OUT ${CMAKE_BINARY_DIR}/.. CACHE PATH "where the page's files go")
set_target_properties(cellbreak PROPERTIES SUFFIX ".html"
                      RUNTIME_OUTPUT_DIRECTORY ${CELLBREAK_WEB_OUT})
target_link_options(cellbreak PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFETCH=1 -lidbfs.js
  # SDL's audio calls dynCall; Debian's 3.1.6 cannot minify the page (a bug in its htmlmin call).
  -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=['FS','ENV','addRunDependency','removeRunDependency','ccall','UTF8ToString']
  # (SHELL: keeps CMake from merging the repeated flags.)
  "SHELL:--shell-file ${web_dir}/shell.html"
  "SHELL:--pre-js ${web_dir}/storage.js" "SHELL:--pre-js ${web_dir}/compat.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/src/content/settings.json@/content/settings.json")
set_property(TARGET cellbreak APPEND PROPERTY LINK_DEPENDS
             ${web_dir}/shell.html ${web_dir}/storage.js ${web_dir}/compat.js ${CMAKE_SOURCE_DIR}/src/content/settings.json)

# The store on the page's file system, under Node (web/test/store_test.mjs): one run a visit,
# with the page's storage script.
add_executable(store_probe ${CMAKE_SOURCE_DIR}/web/test/store_probe.cpp)
target_link_libraries(store_probe PRIVATE cellbreak_platform cellbreak_platform_includes)
set_target_properties(store_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CELLBREAK_WEB_OUT})
target_link_options(store_probe PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=createStoreProbe
  -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=['FS','ENV','addRunDependency','removeRunDependency']
  "SHELL:--pre-js ${web_dir}/storage.js")
set_property(TARGET store_probe APPEND PROPERTY LINK_DEPENDS ${web_dir}/storage.js)

# The floating-point conversions the older libc++ lacks (cmake/web-include/charconv), under Node.
add_executable(charconv_probe ${CMAKE_SOURCE_DIR}/web/test/charconv_probe.cpp)
set_target_properties(charconv_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CELLBREAK_WEB_OUT})
# One file (the module inside): this Emscripten would fetch() a path, which Node does not take.
target_link_options(charconv_probe PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1)
