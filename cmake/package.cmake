# The Debian package, made from the install rules: cmake --build build --target package.
# tests/package builds it, checks it with lintian and runs it from a private root.

# What Debian wants beside the program in every package: the copyright and the changelog.
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/copyright
  ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog
  ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
# Version numbers without a Debian revision make this a native package, whose changelog is
# changelog.gz; -n keeps the bytes the same from build to build.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/debian/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvanta)
set(CPACK_PACKAGE_VENDOR "The Zelvanta developers")
set(CPACK_PACKAGE_CONTACT "The Zelvanta developers <${ZELVANTA_FEEDBACK_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray companion that sets what the next HotSync does")
set(CPACK_PACKAGE_DESCRIPTION [=[
Zelvanta is a small companion to the HotSync software of a handheld
organizer. It lives in the notification area and lets you decide, conduit
by conduit, what the next HotSync does: synchronize, let the desktop
overwrite the handheld, let the handheld overwrite the desktop, or do
nothing; and, if you like, makes that the conduit's permanent setting.

hotsyncctl, also in this package, edits the HotSync configuration that
Zelvanta shares with the HotSync side.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Where Debian keeps the other handheld (Palm) synchronization tools, such as pilot-link.
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELVANTA_HOME_PAGE}")
# The libraries from what the binaries link (dpkg-shlibdeps); what Qt loads at run time is not
# linked: the X11 platform plugin is needed, Wayland's and Qt's German texts are welcome.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
