// morvik_icon OUTDIR: the desktop icon, made from the show's own art. The winged
// sun of the chapter emblem, its middle cut square (the disc, ring, crown and
// the inner feathers), drawn as the chapter card draws it: pale gold over a
// violet ghost of itself one pixel down and to the right, on the card's midnight.
// Each size enlarges the emblem's pixels by a whole number, so they stay sharp:
// OUTDIR/SIZExSIZE/morvik.png for 64, 128 and 256.
#include <cstdio>
#include <string>
#include <vector>

#include "assets/art.h"
#include "platform/outputs/files.h"
#include "platform/outputs/png.h"

namespace {
constexpr int cropSize = 54;   // the emblem's full height: the cut is square
constexpr int cropLeft = 31;   // centred on the emblem's axis, x = 58
constexpr int ghostOffset = 1;

// The icon's three colours, entries of the chapter card's palette.
enum : uint8_t { midnight, ghost, gold };

bool writeIcon(const std::string& dir, int size) {
    const unsigned char* emblem = chapterEmblem;
    const int width = emblem[0] | emblem[1] << 8, height = emblem[2] | emblem[3] << 8;
    const unsigned char* mask = emblem + 8;
    const int scale = size / 64;
    const int margin = (size - cropSize * scale) / 2;
    auto drawn = [&](int x, int y) {
        x += cropLeft;
        return x >= 0 && y >= 0 && x < width && y < height && mask[y * width + x] != 0;
    };
    std::vector<uint8_t> pixels(size_t(size) * size, midnight);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int ex = x - margin, ey = y - margin;
            if (ex < 0 || ey < 0) continue;
            ex = ex / scale;
            ey = ey / scale;
            if (ex >= cropSize || ey >= cropSize) continue;
            if (drawn(ex, ey)) pixels[size_t(y) * size + x] = gold;
            else if (drawn(ex - ghostOffset, ey - ghostOffset)) pixels[size_t(y) * size + x] = ghost;
        }
    const uint8_t* card = chapterPalette;
    const uint8_t palette[9] = {card[96 * 3], card[96 * 3 + 1], card[96 * 3 + 2],
                                card[98 * 3], card[98 * 3 + 1], card[98 * 3 + 2],
                                emblem[4],    emblem[5],        emblem[6]};
    const std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
    std::string why;
    if (!makeDirectories(folder) || !writeIndexedPng(folder + "/morvik.png", size, size, pixels.data(), size, palette, 3, &why)) {
        std::fprintf(stderr, "morvik_icon: cannot write %s/morvik.png (%s)\n", folder.c_str(), why.c_str());
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvik_icon OUTDIR\n");
        return 2;
    }
    for (int size : {64, 128, 256})
        if (!writeIcon(argv[1], size)) return 1;
    return 0;
}
