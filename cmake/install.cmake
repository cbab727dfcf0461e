# Installing gor as a Unix program, and its Debian package.
#
#   cmake --install build [--prefix /usr/local]
#       bin/gor, share/man/man1/gor.1.gz, share/doc/gor/README.md, LICENSE,
#       copyright and changelog.gz, and the README's pictures in
#       share/doc/gor/docs
#   (cd build && cpack -G DEB)
#       gor_<version>_<arch>.deb with the same files under /usr; its
#       dependencies are found by dpkg-shlibdeps from the shared libraries
#       the binary links; making it needs Debian's dpkg-dev and file, and
#       the package test checks it with lintian
include(GNUInstallDirs)

# The build's own gor is linked statically (it starts faster, GOR_STATIC).
# The installed one is the same program, built from gor's sources with gor's
# libraries, linked library by library as follows:
#   libc (the C library) and libtinfo (ncurses' terminfo reader, the only
#       part of ncurses gor calls): shared, as a Debian package must link
#       them; a static copy would miss their security updates (lintian:
#       statically-linked-binary, embedded-library), and tinfo must read the
#       terminfo database of the system it runs on.
#   libncursesw: not linked at all. Its link names tinfo too, and
#       --as-needed leaves out a library none of whose symbols is used, so
#       the binary needs no package beyond libc6 and libtinfo6.
#   libstdc++ and libgcc (the C++ runtime: operator new, the guards of local
#       statics, the unwinder under them): static, -static-libstdc++
#       -static-libgcc. Only the objects gor uses are copied in (about
#       220 KB of the file, most of it the unwinder and the demangler that
#       std::terminate's handler brings, pages a run does not touch and so
#       never loads); shared, they cost a start more than all the rest of it
#       (finding, mapping and relocating the whole of libstdc++, 2 MB, and
#       libgcc_s), and they are the compiler's own runtime, which a program
#       may carry (lintian's embedded-library check does not name them).
# A sanitizer build installs its gor as it is: the sanitizers' runtime needs
# the shared libraries.
if(NOT GOR_SANITIZE)
  get_target_property(gor_sources gor SOURCES)
  get_target_property(gor_source_dir gor SOURCE_DIR)
  list(TRANSFORM gor_sources PREPEND ${gor_source_dir}/)
  add_executable(gor_installed ${gor_sources})
  foreach(property IN ITEMS LINK_LIBRARIES COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
    get_target_property(value gor ${property})
    if(value)
      set_property(TARGET gor_installed PROPERTY ${property} ${value})
    endif()
  endforeach()
  target_link_options(gor_installed PRIVATE -static-libstdc++ -static-libgcc LINKER:--as-needed)
  set_target_properties(gor_installed PROPERTIES OUTPUT_NAME gor
                        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/installed)
  install(TARGETS gor_installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(TARGETS gor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Who the package names as its maintainer: whoever builds it for others sets
# this to their name and mail address.
set(GOR_PACKAGE_MAINTAINER "gor developers <gor@invalid.invalid>"
    CACHE STRING "The Maintainer of the Debian package: a name and <a mail address>")

# The documents of a Debian package: the copyright in Debian's format, with
# the licence of LICENSE, and the changelog; the manual page and the
# changelog compressed, without a time stamp (gzip -n), as Debian has them.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(GOR_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby" license_start)
string(SUBSTRING "${license}" ${license_start} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n" "\n " license_text " ${license_text}")
string(REPLACE "\n \n" "\n .\n" GOR_LICENSE_TEXT "${license_text}")
set(debian_dir ${PROJECT_BINARY_DIR}/package-documents)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${debian_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_dir}/changelog @ONLY)
foreach(document IN ITEMS ${PROJECT_SOURCE_DIR}/man/gor.1 ${debian_dir}/changelog)
  get_filename_component(name ${document} NAME)
  add_custom_command(OUTPUT ${debian_dir}/${name}.gz
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${document} ${debian_dir}/${name}.gz
    DEPENDS ${document} VERBATIM)
  list(APPEND compressed_documents ${debian_dir}/${name}.gz)
endforeach()
add_custom_target(gor_documents ALL DEPENDS ${compressed_documents})

install(FILES ${debian_dir}/gor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${debian_dir}/copyright
              ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/gor)
# The README's pictures, where its links find them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/gor/docs
        FILES_MATCHING PATTERN "*.png")

set(CPACK_PACKAGE_NAME gor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "gor developers")
set(CPACK_PACKAGE_CONTACT "${GOR_PACKAGE_MAINTAINER}")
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
