# Installing the reader like any other desktop program (GNU directories under any prefix). The
# Debian packages (debian/) are made from the same rules, split in three: the reader, its issue
# and the tools.
#
#   bin/                                  zemrak, zemrak-start and the issue tools
#   share/zemrak/                         the bundled issue: zemrak6.dat, zemrak6.s3m
#   share/applications/, share/metainfo/  the desktop entry and its AppStream metadata
#   share/icons/hicolor/<n>x<n>/apps/     the icons
#   share/man/man1/, share/man/man6/      the manual pages
#   share/doc/zemrak/                     README, copyright, COPYING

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
  ${CMAKE_SOURCE_DIR}/COPYING
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

