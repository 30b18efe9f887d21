# The Windows program's resource script (icon, manifest, version) for target
# velarion. The .ico holds the application icon drawn from its SVG picture at
# the sizes Windows asks for (rsvg-convert draws them, ImageMagick packs them).
find_program(VELARION_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VELARION_IMAGEMAGICK_CONVERT convert REQUIRED)

set(windows_resources ${PROJECT_BINARY_DIR}/resources/windows)
set(VELARION_ICO ${windows_resources}/velarion.ico)
set(VELARION_MANIFEST ${windows_resources}/velarion.manifest)
set(icon_svg ${PROJECT_SOURCE_DIR}/resources/icons/application.svg)
set(ico_pngs "")
foreach(size IN ITEMS 16 20 24 32 40 48 64 256)
  set(png ${windows_resources}/velarion-${size}.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${VELARION_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
                     DEPENDS ${icon_svg})
  list(APPEND ico_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${VELARION_ICO}
                   COMMAND ${VELARION_IMAGEMAGICK_CONVERT} ${ico_pngs} ${VELARION_ICO}
                   DEPENDS ${ico_pngs}
                   COMMENT "Drawing the application icon for Windows")

configure_file(${CMAKE_CURRENT_LIST_DIR}/velarion.manifest.in ${VELARION_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/velarion.rc.in ${windows_resources}/velarion.rc @ONLY)
target_sources(velarion PRIVATE ${windows_resources}/velarion.rc)
set_source_files_properties(${windows_resources}/velarion.rc
                            PROPERTIES OBJECT_DEPENDS "${VELARION_ICO};${VELARION_MANIFEST}")
