# The browser build (Emscripten): configured by scripts/web.sh with
#   emcmake cmake -S . -B build-web/wasm -DMORVIK_HOST_TOOLS=build-web/host
# The embedded data is made by the same build-time programs as in a native build,
# compiled natively into MORVIK_HOST_TOOLS, so the page embeds the very same bytes.
# Nothing is fetched: no Emscripten ports, no SDL, no zlib; the web platform layer
# (platform/web/*.cpp) talks to the page through its own JavaScript.
set(MORVIK_HOST_TOOLS "" CACHE PATH "Native build holding morvik_bin2cpp, morvik_artgen and morvik_compose")
if(NOT MORVIK_HOST_TOOLS)
  message(FATAL_ERROR "The browser build needs MORVIK_HOST_TOOLS, a native build of the tools (see scripts/web.sh)")
endif()
foreach(tool_path morvik_bin2cpp art/morvik_artgen music/morvik_compose)
  get_filename_component(tool ${tool_path} NAME)
  get_filename_component(location ${MORVIK_HOST_TOOLS}/tools/${tool_path} ABSOLUTE)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${location})
endforeach()

# The page: morvik.html (the shell below, with the loader inlined), morvik.js and
# morvik.wasm. The show's main loop blocks in waitFrame as on the PC; Asyncify
# lets it yield to the browser there (and while the progress line is drawn).
# Only direct calls lead to those waits, so indirect calls are not instrumented.
function(morvik_add_web_page)
  add_executable(morvik_web
    ${PROJECT_SOURCE_DIR}/app/web_main.cpp
    ${PROJECT_SOURCE_DIR}/app/options.cpp
    ${PROJECT_SOURCE_DIR}/app/command_line.cpp)
  target_compile_definitions(morvik_web PRIVATE MORVIK_VERSION="${PROJECT_VERSION}")
  target_link_libraries(morvik_web PRIVATE morvik_show morvik_platform_web)
  set(page ${PROJECT_SOURCE_DIR}/platform/web)
  set_target_properties(morvik_web PROPERTIES OUTPUT_NAME morvik SUFFIX ".html"
    LINK_DEPENDS "${page}/shell.html;${page}/pre.js;${page}/page.js")
  target_link_options(morvik_web PRIVATE
    -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT -sASYNCIFY_STACK_SIZE=65536
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
    -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_FUNCTIONS=_main,_webRenderAudio,_webShowEnd,_webSilentShowFrames,_malloc
    -sEXPORTED_RUNTIME_METHODS=callMain,ENV
    -sENVIRONMENT=web -sMINIFY_HTML=0
    --shell-file ${page}/shell.html
    --pre-js ${page}/pre.js
    --post-js ${page}/page.js)
  # cmake --install of this build: the page where a native install puts it.
  include(GNUInstallDirs)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/morvik.html ${CMAKE_CURRENT_BINARY_DIR}/morvik.js
                ${CMAKE_CURRENT_BINARY_DIR}/morvik.wasm DESTINATION ${CMAKE_INSTALL_DATADIR}/morvik/web)
endfunction()
