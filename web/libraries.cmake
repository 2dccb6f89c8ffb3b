# The web build's libraries, as the same targets the desktop build finds: built by
# scripts/build-web from Debian's source packages into SALON_WEB_PREFIX (static, for
# threads), and the installed Debian headers of the header-only ones copied beside them.
set(SALON_WEB_PREFIX "$ENV{HOME}/.cache/salon-web/prefix" CACHE PATH "the libraries scripts/build-web built")
set(P "${SALON_WEB_PREFIX}")

# Threads (the libraries are built for them too) and exceptions (the engine catches at
# each callback); the compatibility header before anything else, and its empty
# stand-ins for the standard headers the web's C++ library lacks.
add_compile_options(-pthread -fwasm-exceptions -include "${CMAKE_SOURCE_DIR}/platform/core/compat.h"
  -Wno-deprecated-experimental-coroutine -Wno-keyword-macro)
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/web/include")
if(NOT EXISTS "${P}/lib/libSDL2.a")
  message(FATAL_ERROR "no web libraries in ${P}: run scripts/build-web")
endif()

function(salon_web_library name)
  cmake_parse_arguments(L "" "" "LIBS;INCLUDES;DEFINES;DEPS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  list(TRANSFORM L_LIBS PREPEND "${P}/lib/")
  list(TRANSFORM L_INCLUDES PREPEND "${P}/include")
  target_link_libraries(${name} INTERFACE ${L_LIBS} ${L_DEPS})
  target_include_directories(${name} SYSTEM INTERFACE "${P}/include" ${L_INCLUDES})
  target_compile_definitions(${name} INTERFACE ${L_DEFINES})
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
salon_web_library(ZLIB::ZLIB LIBS libz.a)
salon_web_library(PNG::PNG LIBS libpng16.a DEPS ZLIB::ZLIB)
salon_web_library(SQLite::SQLite3 LIBS libsqlite3.a)
salon_web_library(glm::glm)
salon_web_library(spdlog::spdlog DEFINES FMT_HEADER_ONLY)
salon_web_library(CLI11::CLI11)
# Built without the picture writer (scripts/build-web): the same header for the game.
salon_web_library(TinyGLTF::TinyGLTF LIBS libtinygltf.a DEFINES TINYGLTF_NO_STB_IMAGE_WRITE)
# The models are preloaded at /assets in the page's file system (web/web.cmake).
set(SALON_ASSETS_DIR "/assets" CACHE PATH "the directory the game reads its models from")
set(BULLET_INCLUDE_DIRS "${P}/include/bullet")
set(BULLET_LIBRARIES "${P}/lib/libBulletDynamics.a" "${P}/lib/libBulletCollision.a" "${P}/lib/libLinearMath.a")
salon_web_library(Freetype::Freetype LIBS libfreetype.a DEPS PNG::PNG ZLIB::ZLIB)
# SDL2 with its text and sound libraries, as one target like the desktop's pkg-config one.
salon_web_library(PkgConfig::SDL2 LIBS libSDL2_ttf.a libSDL2_mixer.a libSDL2.a INCLUDES /SDL2
  DEPS Freetype::Freetype)
