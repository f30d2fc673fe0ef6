# What `cmake --install` puts on a Linux desktop, under the usual FHS folders:
# the program, the new-book template it reads at run time, the desktop entry,
# the icon in the hicolor theme and the AppStream description. `cpack -G DEB`
# makes a Debian package of the same tree.
include(GNUInstallDirs)

set(POMU_APP_ID jp.kirafu.pomuzenit)

install(TARGETS pomuzenit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pomu-ver1table RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pomuzenit)
install(FILES ${CMAKE_BINARY_DIR}/src/NewPomuZenit.pbk
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pomuzenit)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${POMU_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${POMU_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/pomuzenit.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${POMU_APP_ID}.svg)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/pomuzenit-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${POMU_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pomuzenit)
set(CPACK_PACKAGE_VERSION 3.0.0)
set(CPACK_PACKAGE_VENDOR Kirafu)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "household account book with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Income, expenses and transfers between your own accounts, with categories, budgets, scheduled entries, a diary, annual tables, passbooks, charts, printing, spreadsheet export, backups and imports.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kirafu <pomuzenit@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries the program links are found by dpkg-shlibdeps; what it
# loads at run time without linking is named here: the Japanese face its pages
# and prints are laid out for, and Qt's Japanese texts for its own dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-ipafont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
