# The Debian package: the game and its tools under games/, the desktop entry and the icon
# in the hicolor theme, gzipped manual pages and changelog, a machine-readable copyright file, and
# stripped programs. scripts/package.sh builds it from the release tree and runs lintian on it.
find_program(PAINTBOT_GZIP gzip REQUIRED)
set(PAINTBOT_PKG_DIR "${CMAKE_BINARY_DIR}/packaging")

# The icon: the window's (beside the atlases, where the game looks for its pictures) and the
# theme's sizes, rasterized from our own SVG like the rest of the art.
set(PAINTBOT_ICON_SVG "${CMAKE_SOURCE_DIR}/packaging/paintbot.svg")
set(PAINTBOT_ICON_SIZES 16 24 32 48 64 128 256)
set(PAINTBOT_ICON_OUTPUTS "${PAINTBOT_ATLAS_DIR}/icon.png")
add_custom_command(
  OUTPUT "${PAINTBOT_ATLAS_DIR}/icon.png"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PAINTBOT_ATLAS_DIR}"
  COMMAND ${PAINTBOT_RSVG_CONVERT} -w 64 -h 64 -o "${PAINTBOT_ATLAS_DIR}/icon.png" "${PAINTBOT_ICON_SVG}"
  DEPENDS "${PAINTBOT_ICON_SVG}"
  COMMENT "Rasterizing the window icon"
  VERBATIM)
foreach(size ${PAINTBOT_ICON_SIZES})
  set(png "${PAINTBOT_PKG_DIR}/icons/${size}x${size}/apps/paintbot.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PAINTBOT_PKG_DIR}/icons/${size}x${size}/apps"
    COMMAND ${PAINTBOT_RSVG_CONVERT} -w ${size} -h ${size} -o "${png}" "${PAINTBOT_ICON_SVG}"
    DEPENDS "${PAINTBOT_ICON_SVG}"
    VERBATIM)
  list(APPEND PAINTBOT_ICON_OUTPUTS "${png}")
  install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES "${PAINTBOT_ICON_SVG}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES "${PAINTBOT_ATLAS_DIR}/icon.png" DESTINATION ${CMAKE_INSTALL_DATADIR}/paintbot/assets/art)

# Manual pages and the changelog, gzipped the way Debian ships them (-n: no name or time stamp,
# so the same sources give the same package).
set(PAINTBOT_MAN_PAGES paintbot.6 paintbot-levels.6 paintbot-tables.6 paintbot-time-server.6 paintbot-atlas.6)
set(PAINTBOT_GZ_OUTPUTS "")
foreach(page ${PAINTBOT_MAN_PAGES})
  string(REGEX REPLACE ".*\\." "" section "${page}")
  set(gz "${PAINTBOT_PKG_DIR}/man/${page}.gz")
  add_custom_command(
    OUTPUT "${gz}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PAINTBOT_PKG_DIR}/man"
    COMMAND sh -c "${PAINTBOT_GZIP} -9nc \"$1\" > \"$2\"" sh "${CMAKE_SOURCE_DIR}/docs/man/${page}" "${gz}"
    DEPENDS "${CMAKE_SOURCE_DIR}/docs/man/${page}"
    VERBATIM)
  list(APPEND PAINTBOT_GZ_OUTPUTS "${gz}")
  install(FILES "${gz}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
set(gz "${PAINTBOT_PKG_DIR}/changelog.gz")
add_custom_command(
  OUTPUT "${gz}"
  COMMAND sh -c "${PAINTBOT_GZIP} -9nc \"$1\" > \"$2\"" sh "${CMAKE_SOURCE_DIR}/packaging/changelog" "${gz}"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/changelog"
  VERBATIM)
list(APPEND PAINTBOT_GZ_OUTPUTS "${gz}")
add_custom_target(paintbot_packaging ALL DEPENDS ${PAINTBOT_ICON_OUTPUTS} ${PAINTBOT_GZ_OUTPUTS})

install(FILES "${gz}" DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/paintbot.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# What the build makes for the package, one path a line: scripts/test.sh packages the tree as soon
# as the build has made all of these, beside the rest of the build.
set(PAINTBOT_PACKAGE_INPUTS ${PAINTBOT_ICON_OUTPUTS} ${PAINTBOT_GZ_OUTPUTS} "${PAINTBOT_WORKBOOK}"
  "${PAINTBOT_ATLAS_DIR}/art@1x.json" "${PAINTBOT_ATLAS_DIR}/art@2x.json")
foreach(program paintbot paintbot-levels paintbot-tables paintbot-time-server paintbot-atlas)
  list(APPEND PAINTBOT_PACKAGE_INPUTS "$<TARGET_FILE:${program}>")
endforeach()
list(JOIN PAINTBOT_PACKAGE_INPUTS "\n" inputs)
file(GENERATE OUTPUT "${PAINTBOT_PKG_DIR}/inputs.txt" CONTENT "${inputs}\n")

set(CPACK_PACKAGE_NAME "paintbot")
set(CPACK_PACKAGE_VENDOR "paintbot developers")
set(CPACK_PACKAGE_CONTACT "paintbot developers <dev@paintbot.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maze-painting puzzle: slide the robot and paint every tile")
set(CPACK_PACKAGE_DESCRIPTION
    "In each level of paintbot a swipe sends a robot sliding through a room laid
out on a grid of floor tiles; furniture and the walls stop it, and every tile
it crosses is painted. The level is won when no unpainted tile is left.
Rooms hold cats to rescue, dirt to wipe and red envelopes on the floor.
.
Around the puzzle sit red envelopes, withdrawal tiers, a seven-day sign-in,
daily tasks and a lottery wheel, counted in yuan; in this desktop build the
videos, payouts and sign-ins are simulated. The interface is in Chinese.
.
The package also holds the designers' tools: paintbot-levels (generate,
solve, verify and render levels), paintbot-tables (the configuration
workbook), paintbot-time-server and paintbot-atlas (the texture atlases).")
set(CPACK_PACKAGE_HOMEPAGE_URL "")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei")
# paintbot-atlas runs rsvg-convert.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "librsvg2-bin")
include(CPack)
