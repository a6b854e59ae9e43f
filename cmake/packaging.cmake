# Installation of the orvik program with its manual page, bash completion and
# README, and the Debian package of the same (CPack). The demo service, the
# example, tests and benchmarks are not installed.
include(GNUInstallDirs)

# The manual page, generated from its template and the README's tables, and
# the changelog, both compressed the way Debian installs them (no timestamp in
# the gzip header, so that equal sources give equal packages).
set(orvik_man "${PROJECT_BINARY_DIR}/orvik.1")
set(orvik_changelog "${PROJECT_SOURCE_DIR}/packaging/changelog")
add_custom_command(
  OUTPUT "${orvik_man}" "${orvik_man}.gz"
  COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/render-manpage.sh"
          "${PROJECT_SOURCE_DIR}/packaging/orvik.1.in" "${PROJECT_SOURCE_DIR}/README.md"
          "${orvik_changelog}" "${PROJECT_VERSION}" "${orvik_man}"
  COMMAND gzip -9n -c "${orvik_man}" > "${orvik_man}.gz"
  DEPENDS "${PROJECT_SOURCE_DIR}/scripts/render-manpage.sh"
          "${PROJECT_SOURCE_DIR}/packaging/orvik.1.in" "${PROJECT_SOURCE_DIR}/README.md"
          "${orvik_changelog}"
  COMMENT "Writing the manual page orvik.1"
  VERBATIM)
add_custom_command(
  OUTPUT "${PROJECT_BINARY_DIR}/changelog.gz"
  COMMAND gzip -9n -c "${orvik_changelog}" > "${PROJECT_BINARY_DIR}/changelog.gz"
  DEPENDS "${orvik_changelog}"
  VERBATIM)
add_custom_target(orvik_docs ALL DEPENDS "${orvik_man}.gz" "${PROJECT_BINARY_DIR}/changelog.gz")

install(TARGETS orvik RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${orvik_man}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/orvik.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME orvik)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/packaging/copyright"
              "${PROJECT_BINARY_DIR}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# lintian refuses a bare "localhost" as a mail host (bogus-mail-host, an
# error); a name under the reserved .localhost domain is the nearest it takes.
set(ORVIK_PACKAGE_MAINTAINER "orvik maintainers <orvik@orvik.localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvik)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the orvik authors")
# A Debian binary package carries its licence in /usr/share/doc/orvik/copyright
# (packaging/copyright, machine-readable, "License: Apache-2.0"); CPack's own
# licence file is the full text.
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal dashboard over the background jobs of a job service")
set(CPACK_PACKAGE_DESCRIPTION
    "orvik monitor shows, in a full-screen terminal view, the jobs that a job\n"
    "service records in its state home (a SQLite job database, JSON-lines event\n"
    "mirrors, log files and a remote-shadow database): their status, live braille\n"
    "charts of their metrics, their events, the tails of their logs and the\n"
    "slowest runs, driven by keys and mouse. It only reads the state home and\n"
    "never creates, changes or locks anything in it.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime Depends come from the libraries the binary links, through
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Remote homes are reached through the system's ssh client; local ones need
# nothing more.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openssh-client")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
# A source archive (the package_source target) leaves out the build
# directories and Git's data.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build[^/]*/" "/\\.cache/" "\\.swp$")
include(CPack)
