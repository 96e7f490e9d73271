# The show's pictures, palettes and font: tools/art computes them at build time,
# one file per symbol, and each is embedded under its own name (see assets/art.h).
set(art_dir ${CMAKE_CURRENT_BINARY_DIR}/art)
set(art_symbols
  tileImage tilePalette palette3D cornerLogo backdropBitmap
  slideImage0 slideImage1 slideImage2 slidePalette0 slidePalette1 slidePalette2
  fontImage discStamp11 chapterEmblem chapterPalette subtitlePalette originPalette partPalette
  lensStamp9 closingCaption closingPalette)
set(art_files)
foreach(symbol ${art_symbols})
  list(APPEND art_files ${art_dir}/${symbol}.bin)
endforeach()
add_custom_command(
  OUTPUT ${art_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${art_dir}
  COMMAND morvik_artgen ${art_dir}
  DEPENDS morvik_artgen
  COMMENT "Drawing the show's pictures, palettes and font"
  VERBATIM)
foreach(symbol ${art_symbols})
  morvik_embed(morvik_assets ${symbol} ${art_dir}/${symbol}.bin)
endforeach()
