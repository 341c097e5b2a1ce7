# What an installation holds besides the programs (each program's folder calls lumivo_install_program):
# share/lumivo/help and share/lumivo/translations, the launcher, the AppStream metainfo, the icon in the
# hicolor theme and the man pages; then the Debian package (cpack -G DEB).
set(LUMIVO_APP_ID cz.lumivo.Lumivo)
set(desktop ${PROJECT_SOURCE_DIR}/resources/desktop)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help/ DESTINATION ${LUMIVO_INSTALL_DATADIR}/help
        PATTERN "*.qrc" EXCLUDE)
install(FILES ${desktop}/${LUMIVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/${LUMIVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop}/icons/${LUMIVO_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
file(GLOB icon_pngs ${desktop}/icons/${LUMIVO_APP_ID}-*.png)
foreach(png IN LISTS icon_pngs)
  string(REGEX REPLACE ".*-([0-9]+)\\.png$" "\\1" size ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${LUMIVO_APP_ID}.png)
endforeach()

# Man pages: lumivo-cli's lists the commands the built program reports, so it never misses one.
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(man_pages ${man_dir}/lumivo.1)
add_custom_command(OUTPUT ${man_dir}/lumivo.1
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/resources/man/lumivo.1.in -DOUTPUT=${man_dir}/lumivo.1
          -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/man/lumivo.1.in ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  VERBATIM)
if(TARGET lumivo-cli)
  list(APPEND man_pages ${man_dir}/lumivo-cli.1)
  add_custom_command(OUTPUT ${man_dir}/lumivo-cli.1
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/resources/man/lumivo-cli.1.in
            -DOUTPUT=${man_dir}/lumivo-cli.1 -DVERSION=${PROJECT_VERSION} -DCLI=$<TARGET_FILE:lumivo-cli>
            -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS lumivo-cli ${PROJECT_SOURCE_DIR}/resources/man/lumivo-cli.1.in ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    VERBATIM)
endif()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: the files above under /usr. Dependencies come from the shared libraries the programs use
# (dpkg-shlibdeps), plus what Qt loads at run time that no library names: the platform plugins and Qt's own
# Czech texts for the standard buttons.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivo)
set(CPACK_PACKAGE_VENDOR Lumivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "camera control, capture and picture editing for microscope and macro photography")
set(CPACK_PACKAGE_DESCRIPTION "Lumivo drives a still camera over its cable, shows the camera's live picture, keeps
four capture profiles and hands each captured picture to a single-picture editor. Includes lumivo-cli for
scripts and batch jobs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lumivo developers")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
include(CPack)
