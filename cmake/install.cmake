# Installing gor as a Unix program, and its Debian package.
#
#   cmake --install build [--prefix /usr/local]
#       bin/gor, share/man/man1/gor.1, share/doc/gor/README.md, LICENSE
#       and the README's pictures in share/doc/gor/docs
#   (cd build && cpack -G DEB)
#       gor_<version>_<arch>.deb with the same files under /usr; its
#       dependencies are found by dpkg-shlibdeps from the shared libraries
#       the binary links (none when gor is linked statically, GOR_STATIC);
#       making it needs Debian's dpkg-dev and file
include(GNUInstallDirs)

install(TARGETS gor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/gor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/gor)
# The README's pictures, where its links find them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/gor/docs
        FILES_MATCHING PATTERN "*.png")

set(CPACK_PACKAGE_NAME gor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "gor developers")
set(CPACK_PACKAGE_CONTACT "gor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "numerology horoscope with a Russian text-mode interface")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# F9 prints through lp.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
# The extended description; CPack puts the summary before it and a space
# before each line, as debian/control has them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "You type a first name, a patronymic, a surname and the date and hour of
birth; every letter carries a number, the sums reduce to planets, and for
each of the five planets gor shows a characteristics text that can be
printed or appended to the report file gor.rep. It draws an 80x25 colour
text screen in the terminal, and reads the keyboard and the mouse.")

include(CPack)
