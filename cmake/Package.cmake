# The Debian package (scripts/package): everything the install rules put
# below /usr. Its dependencies are the Debian packages of the libraries the
# programs link, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarrivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Orvane <support@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dial, meter and bill Internet connections charged by time or traffic")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Tarrivo dials Internet connections (modem, PPPoE, a LAN dial server) and meters\n"
  "them while they run: time, traffic and the fee of each account's tariff or\n"
  "package. Every connection is stored as a record, which the history browser\n"
  "totals, charts and prints. The suite holds the meter (tollgauge), the toolbox,\n"
  "the history browser, the page catcher, the clock and the console companion\n"
  "tarrivo. Each user's settings and records live in ~/.local/share/tarrivo.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.orvane.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page catcher reads the pages of a Chromium; Chinese texts need a font
# with the glyphs; a real dial-up line runs through pppd.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ppp")
# Removal ends the suite's line helpers (no line stays up unseen).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
