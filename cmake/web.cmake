# The browser build (scripts/web runs CMake with Emscripten's toolchain and
# CELLBREAK_WEB_DEPS pointing at the libraries it compiled from Debian's sources). Defines
# the targets the rest of the build links under the names the desktop build finds them by.
if(NOT CELLBREAK_WEB_DEPS)
  message(FATAL_ERROR "the browser build needs CELLBREAK_WEB_DEPS (scripts/web sets it)")
endif()
set(web_inc ${CELLBREAK_WEB_DEPS}/include)
set(web_lib ${CELLBREAK_WEB_DEPS}/lib)
# Without threads (they would need cross-origin isolation headers from every host): the game
# runs on the page's main thread; exceptions are caught as on the desktop.
set(CELLBREAK_WEB_FLAGS -fexceptions)
add_compile_options(${CELLBREAK_WEB_FLAGS})
# Standard headers Emscripten's older libc++ lacks under their standard names.
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web-include)
# Headers that use std::nullptr_t and friends without <cstddef> (libstdc++ brings it along).
add_compile_options(-include cstddef)
# Coroutines resume one another through tail calls (symmetric transfer): WebAssembly's
# tail-call feature (Chrome 112, Firefox 121, Safari 18.2 and later).
add_compile_options(-mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)
add_link_options(${CELLBREAK_WEB_FLAGS})

function(cellbreak_web_library name)  # name include-dirs... LIBS libs...
  cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${arg_LIBS})
    if(NOT EXISTS ${web_lib}/lib${l}.a)
      message(FATAL_ERROR "${web_lib}/lib${l}.a is missing: run scripts/web")
    endif()
    list(APPEND libs ${web_lib}/lib${l}.a)
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
                        INTERFACE_LINK_LIBRARIES "${libs}"
                        INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}")
endfunction()

cellbreak_web_library(PkgConfig::BULLET INCLUDES ${web_inc}/bullet
  LIBS BulletSoftBody BulletDynamics BulletCollision LinearMath)
cellbreak_web_library(PkgConfig::PUGIXML INCLUDES ${web_inc} LIBS pugixml)
cellbreak_web_library(nlohmann_json::nlohmann_json INCLUDES ${web_inc})
cellbreak_web_library(SQLite::SQLite3 INCLUDES ${web_inc} LIBS sqlite3)
cellbreak_web_library(PkgConfig::SDL2 INCLUDES ${web_inc}/SDL2 ${web_inc} LIBS SDL2 stb)
cellbreak_web_library(CLI11::CLI11 INCLUDES ${web_inc})
cellbreak_web_library(PkgConfig::IMGUI INCLUDES ${web_inc}/imgui LIBS imgui
  DEFINES IMGUI_IMPL_OPENGL_ES3)
# WebGL 2 comes with Emscripten's own GL library (linked with -sUSE_WEBGL2).
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)
# The browser's fetch stands in for libcurl (the remote configuration's transport).
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
set_target_properties(CURL::libcurl PROPERTIES INTERFACE_LINK_OPTIONS "-sFETCH=1")
find_path(RECAST_INCLUDE_DIR Recast.h PATHS ${web_inc}/recastnavigation NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(RECAST_LIB ${web_lib}/libRecast.a)
set(DETOUR_LIB ${web_lib}/libDetour.a)
set(DETOUR_CROWD_LIB ${web_lib}/libDetourCrowd.a)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
