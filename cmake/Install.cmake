# Installation: `cmake --install <build> [--prefix DIR]` puts the game in <prefix>/bin and its
# packaged packs in <prefix>/share/velmora, where the game looks relative to itself, so an
# installed game needs no environment variables. A desktop entry and the icon, rendered from our
# own SVG into the hicolor theme, let desktops list it.

set(VELMORA_ICON_SOURCE "${CMAKE_SOURCE_DIR}/Resources/desktop/velmora.svg")
set(VELMORA_ICON_DIR "${CMAKE_BINARY_DIR}/share/icons/hicolor")
include("${CMAKE_SOURCE_DIR}/tools/cache/AssetSteps.cmake")
set(icons)
foreach(size 48 128 256)
  set(icon "${VELMORA_ICON_DIR}/${size}x${size}/apps/velmora.png")
  velmora_asset_step(OUTPUT "${icon}"
    COMMAND "${VELMORA_RSVG}" -w ${size} -h ${size} -o "${icon}" "${VELMORA_ICON_SOURCE}"
    INPUTS "${VELMORA_ICON_SOURCE}"
    TOOLS rsvg-convert
    COMMENT "Rendering the ${size} px icon")
  list(APPEND icons "${icon}")
endforeach()
add_custom_target(velmora_icons ALL DEPENDS ${icons})
# The window's own icon, read beside the packaged assets (and installed with them): built with the
# game, so a game run from the build has it too.
velmora_asset_step(OUTPUT "${VELMORA_ASSET_DIR}/window_icon.png"
  COMMAND "${VELMORA_RSVG}" -w 128 -h 128 -o "${VELMORA_ASSET_DIR}/window_icon.png" "${VELMORA_ICON_SOURCE}"
  INPUTS "${VELMORA_ICON_SOURCE}"
  TOOLS rsvg-convert
  COMMENT "Rendering the window icon")
add_custom_target(velmora_window_icon ALL DEPENDS "${VELMORA_ASSET_DIR}/window_icon.png")
add_dependencies(velmora velmora_window_icon)

install(TARGETS velmora RUNTIME DESTINATION bin)
install(DIRECTORY "${VELMORA_ASSET_DIR}/" DESTINATION share/velmora)
install(CODE "set(VELMORA_DESKTOP_SOURCE \"${CMAKE_SOURCE_DIR}/Resources/desktop/velmora.desktop.in\")
  set(VELMORA_DESKTOP_WORK \"${CMAKE_BINARY_DIR}\")")
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake")
install(DIRECTORY "${VELMORA_ICON_DIR}/" DESTINATION share/icons/hicolor)
