// morvik_artgen OUTDIR: writes every embedded picture, palette and the font in
// the show's binary formats, one file per symbol (OUTDIR/<symbol>.bin).
#include <cstdio>
#include <string>

#include "art_generator.h"

namespace {

// Builds the art in memory and hands each result to a save helper that turns it into a raw byte
// dump with no header. Shared inputs come first, because later results derive from them: the tile
// palette feeds the 3D palette, which feeds the origin palette, and the font is also needed for
// the closing caption. The first failed write stops the run with exit status 1, leaving files
// already written in place.
bool save(const std::string& dir, const char* symbol, const uint8_t* data, size_t size) {
    // The directory must already exist, since fopen creates only the file; an existing file is
    // overwritten.
    std::string path = dir + "/" + symbol + ".bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may reach the disk only at fclose, so a full disk can first show up here.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "morvik_artgen: cannot write %s\n", path.c_str());
    return ok;
}
template <class Bytes>
bool save(const std::string& dir, const char* symbol, const Bytes& bytes) {
    return save(dir, symbol, bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvik_artgen OUTDIR\n");
        return 2;
    }
    using namespace art;
    const std::string dir = argv[1];
    const Canvas font = buildFontImage();
    const Palette tilePalette = buildTilePalette();
    const Palette palette3D = buildPalette3D(tilePalette);
    // Array order fixes the numbering: slides[1], the leaf, becomes slideImage1 and takes look 1
    // in buildSlidePalette.
    const MaskPicture slides[3] = {buildSlideFigure(), buildSlideLeaf(), buildSlideTower()};

    // && keeps this order and skips building whatever follows a failure.
    bool ok = save(dir, "tileImage", buildTileImage().pixels) && save(dir, "tilePalette", tilePalette) &&
              save(dir, "palette3D", palette3D) && save(dir, "cornerLogo", maskImageBytes(buildCornerLogo())) &&
              save(dir, "backdropBitmap", packBits(buildBackdropBitmap())) &&
              save(dir, "fontImage", font.pixels) && save(dir, "discStamp11", buildDiscStamp11().pixels) &&
              save(dir, "lensStamp9", buildLensStamp9().pixels) &&
              save(dir, "chapterEmblem", maskImageBytes(buildChapterEmblem())) &&
              save(dir, "closingCaption", maskImageBytes(buildClosingCaption(font))) &&
              save(dir, "chapterPalette", buildChapterPalette()) && save(dir, "subtitlePalette", buildSubtitlePalette()) &&
              save(dir, "originPalette", buildOriginPalette(palette3D)) && save(dir, "partPalette", buildPartPalette()) &&
              save(dir, "closingPalette", buildClosingPalette());
    for (int i = 0; ok && i < 3; ++i) {
        std::string image = "slideImage" + std::to_string(i), palette = "slidePalette" + std::to_string(i);
        ok = save(dir, image.c_str(), maskImageBytes(slides[i])) &&
             save(dir, palette.c_str(), buildSlidePalette(i, slides[i]));
    }
    return ok ? 0 : 1;
}
