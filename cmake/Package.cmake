# The Debian package, made by CPack from the install rules (scripts/package.sh).
# dpkg-shlibdeps reads the programs' shared libraries (SDL2, zlib, the C
# library) for the dependencies; ffmpeg, which only --video runs, is a
# recommendation.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Choice: no address of the project's is known here; a package built for others
# names its maintainer with -DMORVIK_PACKAGE_MAINTAINER.
set(MORVIK_PACKAGE_MAINTAINER "Morvik developers <morvik@example.org>" CACHE STRING
    "The Debian package's maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${MORVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time show of the 1990s PC demo kind")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_PACKAGE_DESCRIPTION "Morvik is a complete audiovisual show written as for a 386 with a VGA
card and a Gravis Ultrasound: 3D landscapes, title cards and a tracker
module, played in a window with the music through an emulated sound
card. It can also run headless, as fast as the machine goes, and record
the show to PNG, WAV or video (with ffmpeg).

morvik-s3m plays any S3M module through the same music engine and card.")

# A native package's change log, as Debian keeps one.
configure_file(${PROJECT_SOURCE_DIR}/dist/changelog ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(morvik_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
