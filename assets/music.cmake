# The show's module, made from the score by tools/music at build time.
set(show_module ${CMAKE_CURRENT_BINARY_DIR}/show.s3m)
add_custom_command(
  OUTPUT ${show_module}
  COMMAND morvik_compose ${PROJECT_SOURCE_DIR}/tools/music/show.score ${show_module}
  DEPENDS morvik_compose ${PROJECT_SOURCE_DIR}/tools/music/show.score
  COMMENT "Composing the show's module from its score"
  VERBATIM)
morvik_embed(morvik_assets showModule ${show_module})
