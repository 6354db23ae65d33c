# Runs at install time: the desktop entry starts the launcher by its full path under the prefix
# given then, which need not be the one the build was configured with. Each prefix gets its own
# staged copy, so that installs into several prefixes at once do not mix their entries.
set(launcher "${CMAKE_INSTALL_PREFIX}/bin/tarvolin")
string(MD5 staging "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(entry "${TARVOLIN_DESKTOP_STAGING}/${staging}/tarvolin.desktop")
configure_file("${TARVOLIN_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL "${entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
