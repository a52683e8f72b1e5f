# The browser build's wiring, read right after project() by the `web` preset
# (CMAKE_PROJECT_INCLUDE). The libraries were built for WebAssembly by scripts/web.sh into
# PAINTBOT_WEB_DEPS; the header-only ones are described here, as the desktop's package configs
# point at /usr/include, which would hide emscripten's own C library.
if(NOT EMSCRIPTEN)
  return()
endif()

set(PAINTBOT_WEB_DEPS "$ENV{PAINTBOT_WEB_DEPS}" CACHE PATH "The WebAssembly libraries built by scripts/web.sh")
# scripts/web.sh names the folder of the libraries' current key: a new key (a new package or
# recipe) replaces the one an existing build folder remembers.
# What the find calls found in the old folder is forgotten, so they look again in the new one.
if(DEFINED ENV{PAINTBOT_WEB_DEPS} AND NOT "$ENV{PAINTBOT_WEB_DEPS}" STREQUAL "${PAINTBOT_WEB_DEPS}")
  get_cmake_property(_web_cached CACHE_VARIABLES)
  foreach(_v IN LISTS _web_cached)
    string(FIND "${${_v}}" "${PAINTBOT_WEB_DEPS}/" _at)
    if(NOT _v STREQUAL "PAINTBOT_WEB_DEPS" AND (_at GREATER_EQUAL 0 OR _v MATCHES "^__pkg_config_checked_"))
      unset(${_v} CACHE)
    endif()
  endforeach()
  set(PAINTBOT_WEB_DEPS "$ENV{PAINTBOT_WEB_DEPS}" CACHE PATH "The WebAssembly libraries built by scripts/web.sh" FORCE)
endif()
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

# WebAssembly SIMD (every browser of the last years runs it): the pixel loops that use SSE2 on the
# desktop take the same path here, emscripten mapping the SSE2 intrinsics to SIMD instructions,
# and the compiler vectorises plain loops too.
add_compile_options(-msimd128 -msse2)
add_link_options(-msimd128)

# Size first: the game's logic, tables and texts are built for size (a fifth less wasm than -O3),
# the engine, the drawing and the game screen's renderer, where a frame's time goes, for speed.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "" FORCE)
function(_web_fast_targets)
  foreach(_t paintbot_platform paintbot_sdl paintbot_app)
    if(TARGET ${_t})
      target_compile_options(${_t} PRIVATE -O3)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _web_fast_targets)

# What the browser cannot have: tests, benchmarks and fuzzers run on the desktop build.
set(PAINTBOT_TESTS OFF CACHE BOOL "" FORCE)
set(PAINTBOT_BENCH OFF CACHE BOOL "" FORCE)
set(PAINTBOT_FUZZ OFF CACHE BOOL "" FORCE)

# The game's link: our own page (emscripten's HTML step fails at -O2), the assets, the generated
# workbook and the subset font preloaded, a growable heap, IndexedDB for the data folder.
set(PAINTBOT_WEB_LINK_OPTIONS
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMIN_WEBGL_VERSION=1
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS -lidbfs.js -sFETCH=1
  # SDL's audio reaches these from its JavaScript (the SDL port of emscripten would add them).
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/web-sdl-js.json")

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

# The art atlases the desktop build made (tools/paintbot-atlas runs only there).
set(PAINTBOT_WEB_ART "${CMAKE_SOURCE_DIR}/build/debug/assets/art" CACHE PATH "The atlases a desktop build made")

# The game's program as the page loads it: build/web/paintbot.{js,wasm,data} beside the page's own
# files (web/), the icons and the subset font (scripts/web.sh font writes build/web/font.otf).
function(paintbot_web_program target)
  set(out "${CMAKE_BINARY_DIR}")
  set(font "${out}/font.otf")
  foreach(f IN ITEMS "${PAINTBOT_WORKBOOK}" "${PAINTBOT_WEB_ART}/art@1x.json" "${font}")
    if(NOT EXISTS "${f}")
      message(WARNING "web: ${f} is missing (scripts/web.sh builds the desktop game and the font first)")
    endif()
  endforeach()
  # Preloaded into the page's file system: the assets the game reads, without the art's sources.
  set(pre "")
  foreach(d Level config text ui)
    list(APPEND pre "SHELL:--preload-file '${CMAKE_SOURCE_DIR}/assets/${d}@/assets/${d}'")
  endforeach()
  # SHELL: keeps each option with its value (link options are otherwise de-duplicated).
  list(APPEND pre "SHELL:--preload-file '${PAINTBOT_WEB_ART}@/assets/art'"
    "SHELL:--preload-file '${PAINTBOT_WORKBOOK}@/assets/config/配置.xlsx'"
    "SHELL:--preload-file '${font}@/font.otf'")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${out}"
    LINK_DEPENDS "${PAINTBOT_WORKBOOK};${font}")
  target_link_options(${target} PRIVATE ${PAINTBOT_WEB_LINK_OPTIONS} ${pre})

  # The page itself, copied beside the program, and its icons.
  file(GLOB page CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*.html" "${CMAKE_SOURCE_DIR}/web/*.js"
    "${CMAKE_SOURCE_DIR}/web/*.css" "${CMAKE_SOURCE_DIR}/web/*.webmanifest")
  set(copied "")
  foreach(f ${page})
    get_filename_component(n "${f}" NAME)
    add_custom_command(OUTPUT "${out}/${n}" COMMAND ${CMAKE_COMMAND} -E copy_if_different "${f}" "${out}/${n}"
      DEPENDS "${f}" VERBATIM)
    list(APPEND copied "${out}/${n}")
  endforeach()
  # The page's icons are the game's own icon, drawn by rsvg-convert as the art is.
  set(icons "${out}/icon-192.png" "${out}/icon-512.png" "${out}/icon-maskable-512.png")
  add_custom_command(OUTPUT ${icons}
    COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/web/make-icon.py" "${out}" "${CMAKE_SOURCE_DIR}/packaging/paintbot.svg"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/make-icon.py" "${CMAKE_SOURCE_DIR}/packaging/paintbot.svg" VERBATIM)
  add_custom_target(paintbot_web_page ALL DEPENDS ${copied} ${icons})
  add_dependencies(${target} paintbot_web_page)
endfunction()
