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

# The value of a definition NAME="value" in a list of compile definitions.
function(salon_definition out name definitions)
  set(value "")
  foreach(d ${definitions})
    if(d MATCHES "^${name}=\"?([^\"]*)\"?$")
      set(value "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(SALON_WEB_LINK_OPTIONS
  -pthread -fwasm-exceptions
  -sPTHREAD_POOL_SIZE=2          # the capture's PNG worker starts without waiting for a new worker
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sENVIRONMENT=web,worker
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[FS,callMain,UTF8ToString]
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_salon.js")
# The browser's game: build-web/salon.js, .wasm, .data, .worker.js beside index.html.
# The files the game reads at run time (its fonts) are preloaded into the browser's
# file system at the paths the desktop reads them from, cut down to what the game draws.
function(salon_web_game)
  set(files "")
  set(deps "")
  get_directory_property(defs DIRECTORY "${CMAKE_SOURCE_DIR}" COMPILE_DEFINITIONS)
  salon_definition(text_font SALON_FONT_PATH "${defs}")
  if(NOT text_font)
    set(text_font "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")  # the renderer's default
  endif()
  get_target_property(defs game INTERFACE_COMPILE_DEFINITIONS)
  salon_definition(emoji_font SALON_EMOJI_FONT_PATH "${defs}")
  salon_definition(fallback_font SALON_FALLBACK_FONT_PATH "${defs}")
  if(fallback_font AND NOT fallback_font STREQUAL text_font)
    list(APPEND files "SHELL:--preload-file ${fallback_font}@${fallback_font}")
    list(APPEND deps "${fallback_font}")
  endif()
  # The fonts cut down to what the game draws (web/cut_font.py): Latin text (names and
  # numbers are made at run time), and the emoji the sources name.
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*.cpp" "${CMAKE_SOURCE_DIR}/game/*.cpp")
  set(cut_text "${CMAKE_BINARY_DIR}/text.ttf")
  add_custom_command(OUTPUT "${cut_text}"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/web/cut_font.py" --keep "U+0020-007E,U+00A0-00FF,U+2010-203A,U+20AC,U+2122"
      "${text_font}" "${cut_text}" ${sources}
    DEPENDS "${CMAKE_SOURCE_DIR}/web/cut_font.py" "${text_font}" ${sources} VERBATIM)
  list(APPEND files "SHELL:--preload-file ${cut_text}@${text_font}"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@${SALON_ASSETS_DIR}" "SHELL:--exclude-file *.blend1"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/test"
    # Load on demand (web/pre.js): the customers (only the one a scene draws) and the
    # level kits (a level's own props).
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/customers" "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/kits")
  file(GLOB_RECURSE models CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  list(APPEND deps "${cut_text}" ${models})
  set(cuts "${cut_text}")
  if(emoji_font)
    set(cut "${CMAKE_BINARY_DIR}/emoji.ttf")
    add_custom_command(OUTPUT "${cut}"
      COMMAND python3 "${CMAKE_SOURCE_DIR}/web/cut_font.py" "${emoji_font}" "${cut}" ${sources}
      DEPENDS "${CMAKE_SOURCE_DIR}/web/cut_font.py" ${sources} VERBATIM)
    list(APPEND files "SHELL:--preload-file ${cut}@${emoji_font}")
    list(APPEND deps "${cut}")
    list(APPEND cuts "${cut}")
  endif()
  add_custom_target(salon_web_fonts DEPENDS ${cuts})
  add_executable(salon app/web_main.cpp app/web_phone.cpp)
  add_dependencies(salon salon_web_fonts)
  target_link_libraries(salon PRIVATE salon_app CLI11::CLI11)
  target_link_options(salon PRIVATE ${SALON_WEB_LINK_OPTIONS} ${files})
  set_target_properties(salon PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${SALON_WEB_OUTPUT}"
    LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js;${CMAKE_SOURCE_DIR}/web/library_salon.js;${deps}")
  # The page, the manifest, the on-demand models and the service worker stamped with
  # this build's version, after every link and whenever one of them changes.
  set(site_sources "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/sw.js"
    "${CMAKE_SOURCE_DIR}/web/manifest.webmanifest" "${CMAKE_SOURCE_DIR}/web/make_site.py")
  file(GLOB icons CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/icons/*.png")
  file(GLOB on_demand CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/customers/*.glb" "${CMAKE_SOURCE_DIR}/assets/kits/*.glb")
  add_custom_target(salon_web_site ALL
    COMMAND python3 "${CMAKE_SOURCE_DIR}/web/make_site.py" "${SALON_WEB_OUTPUT}" "${CMAKE_SOURCE_DIR}/web"
      "${CMAKE_SOURCE_DIR}/assets" "${SALON_ASSETS_DIR}"
    DEPENDS ${site_sources} ${icons} ${on_demand} VERBATIM)
  add_dependencies(salon_web_site salon)
endfunction()
