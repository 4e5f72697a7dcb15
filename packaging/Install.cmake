# What `cmake --install` puts where, and the Debian packages `cpack -G DEB` makes of it: the game
# (realmtap: the window, realmtap-cli, the game's data, the desktop entry, manual pages and
# documentation) and the server (realmtap-server: the program, its systemd unit, the sample
# config). The programs find the data at ../share/realmtap from their own folder
# (src/app/DataFolder.h), so the layout below is what they expect under any prefix.
include(GNUInstallDirs)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(game_data ${CMAKE_INSTALL_DATADIR}/realmtap)

install(TARGETS realmtap realmtap-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${game_data} COMPONENT game)
install(FILES ${packaging}/realmtap.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${packaging}/realmtap.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/realmtap COMPONENT game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/realmtap COMPONENT game)

# Manual pages carry the project's version.
foreach(page realmtap.6 realmtap-cli.6 realmtap-server.8)
  set(VERSION ${PROJECT_VERSION})
  configure_file(${packaging}/man/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  string(REGEX MATCH "[0-9]$" section ${page})
  set(component game)
  if(page MATCHES "server")
    set(component server)
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()

if(TARGET realmtap-server)
  install(TARGETS realmtap-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${packaging}/server.conf
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/realmtap-server/examples COMPONENT server)
  # The unit names the program under the prefix it is installed to (cpack installs to /usr),
  # so it is written at install time.
  install(CODE "
    set(REALMTAP_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    configure_file(${packaging}/realmtap-server.service.in
      ${PROJECT_BINARY_DIR}/systemd/realmtap-server.service @ONLY)" COMPONENT server)
  install(FILES ${PROJECT_BINARY_DIR}/systemd/realmtap-server.service
    DESTINATION lib/systemd/system COMPONENT server)
endif()

set(CPACK_PACKAGE_NAME realmtap)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Realmtap maintainers <maintainers@realmtap.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime dependencies are the packages of the libraries the programs link (dpkg-shlibdeps),
# plus what they open at run time: the fonts of the window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME realmtap)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "fonts-noto-cjk")
# The first line of a description is the package's summary.
set(CPACK_DEBIAN_GAME_DESCRIPTION "idle tap RPG
Pick one of three races, tap through endless enemy waves, raise companions, collect treasures, \
fight race wars and march through dungeons; in a window or headless (realmtap-cli).")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME realmtap-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "Realmtap reference game server
The game pages and the platform service of Realmtap over SQLite or PostgreSQL, with its \
systemd unit and a commented sample config.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${packaging}/debian/postinst ${packaging}/debian/prerm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
