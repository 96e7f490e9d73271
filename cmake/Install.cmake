# cmake --install: the two programs, their man pages and shell completions, the
# desktop entry and its icon, the README, and the page for web browsers when it
# has been built. The programs carry everything they show (pictures, palettes,
# music are compiled in), so nothing here is read at run time but by the shell
# and the desktop.
include(GNUInstallDirs)

install(TARGETS morvik morvik-s3m RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages: the version filled in, compressed as Debian installs them.
foreach(page morvik morvik-s3m)
  configure_file(docs/man/${page}.1 ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.1.gz
    COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/man/${page}.1 > ${PROJECT_BINARY_DIR}/man/${page}.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND man_pages ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(morvik_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# bash loads a command's completion from a file of the command's name: one file
# serves both programs.
foreach(command morvik morvik-s3m)
  install(FILES dist/completion/morvik.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${command})
endforeach()
install(FILES dist/completion/_morvik DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)

install(FILES dist/morvik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 64x64 128x128 256x256)
  install(FILES ${MORVIK_ICON_DIR}/${size}/morvik.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()

# The README, the documents it links and the pictures they show, and the copyright statement (the
# repository holds no licence yet: dist/copyright says so, as a Debian package carries it).
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/design.md docs/performance.md docs/testing.md docs/scenes.png docs/assets.png
              docs/music-spectrogram.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The page for web browsers, from scripts/web.sh's build-web/ folder, when it is there.
set(MORVIK_WEB_PAGE_DIR ${PROJECT_SOURCE_DIR}/build-web CACHE PATH
    "Folder of the built page (morvik.html, morvik.js, morvik.wasm) that cmake --install copies when present")
# Looked for when installing, not when configuring: the page may be built later.
install(CODE "
  set(page \"${MORVIK_WEB_PAGE_DIR}\")
  if(EXISTS \"\${page}/morvik.html\" AND EXISTS \"\${page}/morvik.js\" AND EXISTS \"\${page}/morvik.wasm\")
    file(INSTALL \"\${page}/morvik.html\" \"\${page}/morvik.js\" \"\${page}/morvik.wasm\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/morvik/web\")
  endif()")

include(Package)
