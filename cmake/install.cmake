# What `cmake --install` puts where, and the Debian package CPack makes of it (`./build.sh package`).
#
#   bin/scv                  a link to lib/scrivona/scv
#   bin/scvc, bin/scvdump
#   lib/scrivona/scv         scv with both viewer images, and scvinfo.exe beside it, where "Information "
#                            looks for it (the directory of scv's own file, which the link leads to)
#   lib/scrivona/slides/     the screen slides
#   share/man/man1, man5     the manual pages, compressed
#   share/doc/scrivona       the copyright notice and the changelog
#   share/lintian/overrides  what lintian may leave unsaid (the slides link nothing, by design)
#
# The sealed programs (scv, scvc, scvinfo.exe) are installed as files, not as targets, so that neither
# `cmake --install --strip` nor the package strips them: stripping would cut off the viewer images and
# the integrity trailer that follow their ELF part. They were stripped before they were sealed.
include(GNUInstallDirs)
set(SCV_LIB_DIR lib/scrivona)

install(PROGRAMS ${SCV_BIN_DIR}/scv DESTINATION ${SCV_LIB_DIR})
set(SCV_SCV_LINK ${CMAKE_BINARY_DIR}/install/scv)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../${SCV_LIB_DIR}/scv ${SCV_SCV_LINK} SYMBOLIC)
install(FILES ${SCV_SCV_LINK} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${SCV_BIN_DIR}/scvc DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS scvdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Built on the branches that make them; each is installed once its target exists.
if(TARGET scvinfo)
  install(PROGRAMS ${SCV_BIN_DIR}/scvinfo.exe DESTINATION ${SCV_LIB_DIR})
endif()
if(TARGET scv_slides)
  install(DIRECTORY ${SCV_BIN_DIR}/ DESTINATION ${SCV_LIB_DIR}/slides USE_SOURCE_PERMISSIONS
          FILES_MATCHING PATTERN "scrslide-*")
endif()

# The manual pages, compressed as Debian keeps them (gzip -n: no name or time in the header, so the
# bytes depend on the page alone).
find_program(SCV_GZIP gzip REQUIRED)
set(SCV_MAN_PAGES scv.1 scvc.1 scvdump.1 scvview.1 scv.5)
set(man_outputs "")
foreach(page IN LISTS SCV_MAN_PAGES)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "'${SCV_GZIP}' -9 -n -c '${PROJECT_SOURCE_DIR}/man/${page}' > '${out}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND man_outputs ${out})
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(scv_man_pages ALL DEPENDS ${man_outputs})

set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "'${SCV_GZIP}' -9 -n -c '${PROJECT_SOURCE_DIR}/packaging/changelog' > '${changelog}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(scv_package_docs ALL DEPENDS ${changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME scrivona)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivona)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "Scrivona maintainers <maintainers@users.noreply.c-seed-43870730.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode authoring system for executable text documents")
# The long description; CPack indents its lines and marks the empty one as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Scrivona turns plain text documents, with words marked as HyperText
buttons, into executable text files: small programs that show their
documents in any terminal, with scrolling, searching, printing and
explanations of their buttons, and need nothing but the C library.

This package holds the authoring program scv (editor, compilers,
HyperText utility, sound playback), the command-line compiler scvc,
the inspector scvdump and the screen slides.")
# The libraries the programs are linked with, as dpkg-shlibdeps finds them, each named once; the CUPS
# library is opened at run time only, for printing, and without it the printer is "not ready"; ALSA and
# libsndfile the same, for sound, and without them the HyperText entries' sounds are silent.
# dpkg-shlibdeps cannot see into the viewer images that scv carries and starts (scvinfo.exe, every file
# it compiles), but what they need of the C library (glibc 2.17 or newer) is less than scv's own symbols
# ask for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2, libasound2, libsndfile1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
set(CPACK_STRIP_FILES OFF)
include(CPack)
