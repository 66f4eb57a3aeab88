# Installing the programs and the Debian package.
#   cmake --install build --prefix P   puts the programs in P/bin, so that a pharmacy's
#                                      scheduler finds the converter plancon on the PATH
#                                      beside the export;
#   cd build && cpack -G DEB           makes the package, its run-time dependencies declared.
include(GNUInstallDirs)

set(TOLVO_INSTALLED_PROGRAMS tolvo trova__x plancon xbeval dbfdump mksuite regdemo prodpanel)
install(TARGETS ${TOLVO_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME "tolvo")
set(CPACK_PACKAGE_VENDOR "Pelago")
set(CPACK_PACKAGE_VERSION "1.0.0")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Pelago pharmacy back office: accounting export, equivalence table and maintenance tools")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "tolvo")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pelago maintainers <maintainers@pelago.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
# The shared libraries the programs link (ncursesw, fmt, the C++ runtime, libedit where the
# dot prompt uses it) are found by dpkg-shlibdeps; programs started through the command
# interpreter are named here: 7z unpacks the suite's reference and price archives.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "p7zip-full")
include(CPack)
