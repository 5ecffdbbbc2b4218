# The Debian package (scripts/package runs CPack): everything `cmake --install` puts under /usr,
# the copyright and changelog files Debian asks for, and the dependencies dpkg-shlibdeps finds for
# the shared libraries the two programs use.
set(SONIMOX_MAINTAINER "Sonimox developers <sonimox@sonimox.example>" CACHE STRING
    "The maintainer named in the Debian package")

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonimox)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME sonimox)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9 -n -f ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonimox)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonimox)
set(CPACK_PACKAGE_VENDOR Korvell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SONIMOX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The pictures' and the help bar's fonts are the Liberation ones ("Courier New" and its like).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SONIMOX_WEBSITE}")
# CPack indents every line after the synopsis and writes an empty line as the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "music tracker with a wave-synthesis engine of its own
Sonimox is a music tracker: songs are written as patterns of 64 rows with
notes and commands, laid out on up to 16 channels, and played by instruments
made of 16 short waves that modulate each other and are rewritten by wave
effects (filters, morphs, folding, noise) while a note sounds, or by samples.

It has five screens (song, pattern, instrument and sample editors and a MIDI
sound module), plays notes from the PC keyboard and MIDI, loads zipped songs,
imports Digital Mugician modules, and renders songs to WAV files.
sonimox-cli renders, plays, inspects and imports songs from the command line.")
include(CPack)
