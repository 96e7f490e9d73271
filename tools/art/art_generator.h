// The art generator's building blocks: a byte canvas with shape tests, 6-bit
// colours and ramps, and the builders of every embedded picture and palette.
// Everything is computed from the shapes and colours named in these sources;
// the same sources always give the same bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace art {

// ---- canvas -----------------------------------------------------------------
struct Canvas {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0) {}
    uint8_t get(int x, int y) const { return inside(x, y) ? pixels[size_t(y) * width + x] : 0; }
    void set(int x, int y, uint8_t v) {
        if (inside(x, y)) pixels[size_t(y) * width + x] = v;
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Sets every pixel whose centre (x + 0.5, y + 0.5) satisfies the test.
template <class Test>
void paint(Canvas& c, uint8_t value, Test test) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (test(x + 0.5, y + 0.5)) c.set(x, y, value);
}

double segmentDistance(double px, double py, double ax, double ay, double bx, double by);
// Distance to the arc of the circle (cx, cy, r) between angles a0..a1 (radians,
// 0 = +x, growing towards +y, i.e. clockwise on screen).
double arcDistance(double px, double py, double cx, double cy, double r, double a0, double a1);
// Even-odd test against a closed polygon given as x0,y0,x1,y1,...
bool insidePolygon(double px, double py, const std::vector<double>& xy);

// A deterministic generator for jitter (xorshift32).
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double unit() { return (next() >> 8) / double(1 << 24); }  // 0 <= u < 1
};

// ---- colour -----------------------------------------------------------------
// A colour in 6-bit DAC units, kept fractional until it is stored.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb mix(Rgb a, Rgb b, double t);
Rgb scaled(Rgb a, double k);

// A ramp through named stops (position 0..1, colour), linear between stops.
struct Stop {
    double at;
    Rgb colour;
};
Rgb rampAt(const std::vector<Stop>& stops, double t);

using Palette = std::array<uint8_t, 768>;
void setEntry(Palette& p, int index, Rgb c);                      // rounded, clamped to 0..63
void setRamp(Palette& p, int first, int count, const std::vector<Stop>& stops);  // first..first+count-1
Rgb entry(const Palette& p, int index);
int distance(const uint8_t* a, const uint8_t* b);  // squared 6-bit distance, as the colour search measures

// ---- the data ---------------------------------------------------------------
struct MaskPicture {
    Canvas mask;
    uint8_t red, green, blue;
};
std::vector<uint8_t> maskImageBytes(const MaskPicture& picture);  // 8-byte header, then the mask

Canvas buildTileImage();
Palette buildTilePalette();
// The 3D palette: entries 0..239 cover what the shade and fog tables ask for.
Palette buildPalette3D(const Palette& tilePalette);
// Quantises into the free entries of `palette` (those with `fixed` false) the
// colours that darkening every entry towards black asks for: the card's own
// fall into darkness, which the closing dissolve walks through.
void fillDarkeningEntries(Palette& palette, const std::array<bool, 256>& fixed);

Canvas buildBackdropBitmap();      // 320x200, 0 or 1
std::vector<uint8_t> packBits(const Canvas& bits);  // 40 bytes a row, most significant bit leftmost

MaskPicture buildCornerLogo();     // 99x14
MaskPicture buildClosingCaption(const Canvas& font);  // 118x12
MaskPicture buildChapterEmblem();  // 116x54
MaskPicture buildSlideFigure();    // 50x132: a robed pilgrim with a staff
MaskPicture buildSlideLeaf();      // 54x132: a tall leaf with its veins
MaskPicture buildSlideTower();     // 50x118: a lighthouse with its beam
Canvas buildDiscStamp11();
Canvas buildLensStamp9();

Canvas buildFontImage();  // 320x6, 0 or 255
const char* fontCharacters();

Palette buildChapterPalette();
Palette buildSubtitlePalette();
Palette buildOriginPalette(const Palette& palette3D);
Palette buildPartPalette();
Palette buildSlidePalette(int slide, const MaskPicture& image);
Palette buildClosingPalette();

}  // namespace art
