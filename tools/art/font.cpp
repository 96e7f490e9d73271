// The show's 8x6 lowercase font, drawn here as text. Each glyph is five
// columns wide in columns 0..4 of its 8-column cell; the other three stay empty
// so that the show's letter spacings (8 and more) always leave a gap.
// Rows: 0 ascenders, 1..4 x-height (baseline on row 4), 5 descenders; digits
// stand on rows 0..4. '#' is a set pixel, '.' an empty one.
//
// Any two glyphs differ in at least 3 pixels, so that a one-pixel slip of the
// eye cannot turn one word into another ("dawn" and "down"): the a is the
// round hand-written one with its tail, h and b have a short shoulder under a
// two-row stem where n and the bowls start at the x-height, and the period
// and comma are 2x2 dots (the comma with a tail).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "art_generator.h"
#include "assets/art.h"

namespace art {
namespace {

// Four bands of ten glyphs in fontCharset order. The label line names each
// glyph above its first column; the generator checks the labels against the
// character set, so the drawing cannot drift out of order.
const char* const glyphBands[4][7] = {
    {"a     b     c     d     e     f     g     h     i     j",
     "..... #.... ..... ....# ..... ..##. ..... #.... ..#.. ....#",
     ".###. #.... .#### .#### .###. .#... .##.# #.... ..... .....",
     "#..#. ####. #.... #...# ##### ####. #..## ####. .##.. ....#",
     "#..#. #...# #.... #...# #.... .#... #...# #...# ..#.. ....#",
     ".##.# ####. .#### .#### .###. .#... .#### #...# .###. #...#",
     "..... ..... ..... ..... ..... ..... ###.. ..... ..... .###."},
    {"k     l     m     n     o     p     q     r     s     t",
     "#.... .##.. ..... ..... ..... ..... ..... ..... ..... .#...",
     "#..#. ..#.. ##.#. ####. .###. ####. .#### #.##. .###. ####.",
     "#.#.. ..#.. #.#.# #...# #...# #...# #...# ##... ##... .#...",
     "###.. ..#.. #.#.# #...# #...# ####. .#### #.... ...## .#...",
     "#..#. ..##. #.#.# #...# .###. #.... ....# #.... .###. ..##.",
     "..... ..... ..... ..... ..... #.... ....# ..... ..... ....."},
    {"u     v     w     x     y     z     0     1     2     3",
     "..... ..... ..... ..... ..... ..... .###. ..#.. .###. ####.",
     "#...# #...# #...# #...# #...# ##### #..## .##.. #...# ....#",
     "#...# #...# #.#.# .#.#. #...# ..##. #.#.# ..#.. ..##. .###.",
     "#...# .#.#. #.#.# ..#.. .#### .##.. ##..# ..#.. .#... ....#",
     ".#### ..#.. .#.#. ##.## ....# ##### .###. .###. ##### ####.",
     "..... ..... ..... ..... .###. ..... ..... ..... ..... ....."},
    {"4     5     6     7     8     9     .     ,     -      ",
     "#..#. ##### ..##. ##### .###. .###. ..... ..... ..... .....",
     "#..#. #.... .#... ....# #...# #...# ..... ..... ..... .....",
     "##### ####. ####. ...#. .###. .#### ..... ..... .###. .....",
     "...#. ....# #...# ..#.. #...# ...#. .##.. ..##. ..... .....",
     "...#. ####. .###. ..#.. .###. .##.. .##.. ..##. ..... .....",
     "..... ..... ..... ..... ..... ..... ..... .#... ..... ....."},
};

[[noreturn]] void fail(const char* what, int band, int glyph) {
    std::fprintf(stderr, "art: font band %d glyph %d: %s\n", band, glyph, what);
    std::exit(1);
}

}  // namespace

const char* fontCharacters() { return fontCharset; }

Canvas buildFontImage() {
    Canvas font(320, 6);
    for (int band = 0; band < 4; ++band) {
        for (int k = 0; k < 10; ++k) {
            int cell = band * 10 + k;
            const char* label = glyphBands[band][0];
            if (std::strlen(label) < size_t(6 * k + 1) && fontCharset[cell] != ' ') fail("label missing", band, k);
            char named = std::strlen(label) > size_t(6 * k) ? label[6 * k] : ' ';
            if (named != fontCharset[cell]) fail("label does not match the character set", band, k);
            for (int row = 0; row < 6; ++row) {
                const char* line = glyphBands[band][row + 1];
                if (std::strlen(line) != 59) fail("row is not ten glyphs wide", band, k);
                for (int col = 0; col < 5; ++col) {
                    char p = line[6 * k + col];
                    if (p != '#' && p != '.') fail("unexpected pixel character", band, k);
                    if (p == '#') font.set(8 * cell + col, row, 255);
                }
            }
        }
    }
    return font;
}

}  // namespace art
