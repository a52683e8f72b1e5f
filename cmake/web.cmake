# The browser build's wiring, read right after project() by the `web` preset
# (CMAKE_PROJECT_INCLUDE). The libraries were built for WebAssembly by scripts/web.sh into
# PAINTBOT_WEB_DEPS; the header-only ones are described here, as the desktop's package configs
# point at /usr/include, which would hide emscripten's own C library.
if(NOT EMSCRIPTEN)
  return()
endif()

set(PAINTBOT_WEB_DEPS "$ENV{PAINTBOT_WEB_DEPS}" CACHE PATH "The WebAssembly libraries built by scripts/web.sh")
if(NOT EXISTS "${PAINTBOT_WEB_DEPS}/.complete")
  message(FATAL_ERROR "web: no libraries at '${PAINTBOT_WEB_DEPS}'; run scripts/web.sh (it builds them once and sets PAINTBOT_WEB_DEPS)")
endif()
list(PREPEND CMAKE_PREFIX_PATH "${PAINTBOT_WEB_DEPS}")
list(PREPEND CMAKE_FIND_ROOT_PATH "${PAINTBOT_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${PAINTBOT_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ZLIB_ROOT "${PAINTBOT_WEB_DEPS}")

# Header-only libraries: one small package config each, so that the find_package calls of the
# project find them unchanged.
set(_web_cfg "${CMAKE_BINARY_DIR}/web-config")
function(_web_header_only package target defines)
  file(WRITE "${_web_cfg}/${package}/${package}Config.cmake"
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${PAINTBOT_WEB_DEPS}/include\"\n"
    "    INTERFACE_COMPILE_DEFINITIONS \"${defines}\")\n"
    "endif()\n")
  set(${package}_DIR "${_web_cfg}/${package}" CACHE PATH "" FORCE)
endfunction()
_web_header_only(nlohmann_json nlohmann_json::nlohmann_json "")
_web_header_only(fmt fmt::fmt "FMT_HEADER_ONLY=1")
_web_header_only(spdlog spdlog::spdlog "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL")
_web_header_only(CLI11 CLI11::CLI11 "")
_web_header_only(FastFloat FastFloat::fast_float "")

# What the browser cannot have: tests, benchmarks and fuzzers run on the desktop build.
set(PAINTBOT_TESTS OFF CACHE BOOL "" FORCE)
set(PAINTBOT_BENCH OFF CACHE BOOL "" FORCE)
set(PAINTBOT_FUZZ OFF CACHE BOOL "" FORCE)

# The game's link: our own page (emscripten's HTML step fails at -O2), the assets, the generated
# workbook and the subset font preloaded, a growable heap, IndexedDB for the data folder.
set(PAINTBOT_WEB_LINK_OPTIONS
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sSTACK_SIZE=1MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMIN_WEBGL_VERSION=1
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS -lidbfs.js
  CACHE STRING "Link options of the browser build")

# SDL2_image reads PNG and JPEG with its built-in stb decoders here, but its package config still
# asks for libpng and libjpeg; empty targets answer that.
foreach(_t JPEG::JPEG PNG::PNG)
  if(NOT TARGET ${_t})
    add_library(${_t} INTERFACE IMPORTED)
  endif()
endforeach()

# The SDL satellite libraries are built static; their package configs name only the -static
# targets. The names the project links resolve to them when the build is generated.
foreach(_lib SDL2_ttf SDL2_mixer SDL2_image)
  if(NOT TARGET ${_lib}::${_lib})
    add_library(${_lib}::${_lib} INTERFACE IMPORTED)
    set_target_properties(${_lib}::${_lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${_lib}::${_lib}-static)
  endif()
endforeach()
