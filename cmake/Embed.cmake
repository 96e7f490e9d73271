# morvik_embed(<target> <symbol> <file>)
# Turns a binary file made at build time into a C++ array
#   extern const unsigned char <symbol>[];  extern const unsigned long <symbol>Size;
# compiled into <target>. The file is regenerated whenever the input changes.
function(morvik_embed target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND morvik_bin2cpp ${symbol} ${file} ${out}
    DEPENDS morvik_bin2cpp ${file}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
