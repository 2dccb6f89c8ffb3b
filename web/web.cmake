# The web build's engine backends and executable (included by the top-level
# CMakeLists.txt when building with emscripten).
#
# The video sources that the desktop loads as a module are linked into the game here,
# with the browser's backends (platform/*/web_*.cpp): the canvas and its WebGL 2
# context, the main loop, storage kept in IndexedDB, fetch, URLs, clipboard and share.

set(SALON_WEB_OUTPUT "${CMAKE_SOURCE_DIR}/build-web" CACHE PATH "where the page and the game go")
# The SDL window's place is taken by web_video.cpp.
list(REMOVE_ITEM VIDEO_SOURCES "${CMAKE_SOURCE_DIR}/platform/runtime/sdl_video.cpp")
add_library(platform_web OBJECT ${VIDEO_SOURCES} ${WEB_SOURCES})
target_link_libraries(platform_web PUBLIC platform_runtime_api PkgConfig::SDL2)
list(APPEND PLATFORM_MODULES platform_web)

# The files the game reads at run time, preloaded into the browser's file system at
# the paths the desktop reads them from.
set(SALON_WEB_FILES "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

set(SALON_WEB_LINK_OPTIONS
  -pthread -fexceptions
  -sPTHREAD_POOL_SIZE=2          # the capture's PNG worker starts without waiting for a new worker
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sENVIRONMENT=web,worker
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[FS,callMain]
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_salon.js")
foreach(file ${SALON_WEB_FILES})
  list(APPEND SALON_WEB_LINK_OPTIONS "SHELL:--preload-file ${file}@${file}")
endforeach()

# The browser's game: build-web/salon.js, .wasm, .data, .worker.js beside index.html.
function(salon_web_game)
  add_executable(salon app/web_main.cpp)
  target_link_libraries(salon PRIVATE salon_app CLI11::CLI11)
  target_link_options(salon PRIVATE ${SALON_WEB_LINK_OPTIONS})
  set_target_properties(salon PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${SALON_WEB_OUTPUT}"
    LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js;${CMAKE_SOURCE_DIR}/web/library_salon.js")
  add_custom_command(TARGET salon POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/web/index.html" "${SALON_WEB_OUTPUT}/index.html")
endfunction()
