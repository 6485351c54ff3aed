# Installing the reader like any other desktop program (GNU directories under any prefix), and the
# Debian package made from the same rules (cpack -G DEB).
#
#   bin/                                  zemrak, zemrak-start and the issue tools
#   share/zemrak/                         the bundled issue: zemrak6.dat, zemrak6.s3m
#   share/applications/, share/metainfo/  the desktop entry and its AppStream metadata
#   share/icons/hicolor/<n>x<n>/apps/     the icons
#   share/man/man1/, share/man/man6/      the manual pages
#   share/doc/zemrak/                     README, copyright

install(TARGETS zemrak ${ZEMRAK_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZEMRAK_RUN_DIR}/zemrak6.dat ${ZEMRAK_RUN_DIR}/zemrak6.s3m
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zemrak)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ZEMRAK_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ZEMRAK_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${ZEMRAK_ICON_SIZES})
  install(FILES ${ZEMRAK_ICON_DIR}/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${ZEMRAK_APP_ID}.png)
endforeach()
file(GLOB ZEMRAK_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/man/*.[1-9])
foreach(page ${ZEMRAK_MAN_PAGES})
  string(REGEX MATCH "[1-9]$" section ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/dist/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- The Debian package ------------------------------------------------------------------------
# Its dependencies are worked out by dpkg-shlibdeps from the libraries the installed programs
# link. Build it from an optimised build (a sanitizer build would depend on the sanitizers'
# libraries): cmake --build build/release && cd build/release && cpack -G DEB
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zemrak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zemrak reader project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader of an issue of the Russian computer magazine Zemrak")
set(CPACK_PACKAGE_DESCRIPTION
  "The reader of one electronic issue of the 1990s Russian computer magazine Zemrak, remade for
today's desktops: a 640 x 480 hi-colour screen in a window with a title picture, a cover menu,
section lists, articles with pictures and links, bar charts, an information panel, animations,
background music and export of articles to text files. A sample issue is included, with the
tools that build, inspect and check issue data files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zemrak reader project <zemrak@invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
