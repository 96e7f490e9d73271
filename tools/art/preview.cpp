// morvik_artpreview GENDIR OUTDIR: composes, roughly as the show does, the
// screens that use the generated art, and writes them as PNGs: the backdrop
// through a card palette, the bump-lit picture, the four title cards, the three
// slides, the closing card, and the tile at several light levels next to what
// the 3D palette makes of them. The routines here are quick sketches of the
// show's own (sines in floating point, no colour cache); they are for looking.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/art.h"
#include "platform/outputs/png.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Set once by main before the first load, which builds each path from it.
std::string gen;

// A file that can't be opened ends the program with status 1, so callers use the result without
// testing for failure.
Bytes load(const char* symbol) {
    std::ifstream in(gen + "/" + symbol + ".bin", std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "morvik_artpreview: cannot read %s/%s.bin\n", gen.c_str(), symbol);
        std::exit(1);
    }
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr int W = 320, H = 200;
// Angles count 4096 steps to a full turn and results round to the nearest integer: mulSin(40,
// 1024) is 40, mulCos(40, 1024) is 0.
int mulSin(int r, int a) { return int(std::lround(r * std::sin(a * 2 * M_PI / 4096))); }
int mulCos(int r, int a) { return int(std::lround(r * std::cos(a * 2 * M_PI / 4096))); }

// Weights 4, 2 and 1 add up to 16, so flat areas keep their level, and a lone 31 becomes 7 with 3
// beside it and 1 at its corners. Zero results are raised to 1. Neighbours are found by plain
// index, so the left and right edges read across into the adjoining row. s and t must be different
// buffers, because s is still read while t is written.
void blur3x3(const Bytes& s, Bytes& t, int w, int h) {
    auto at = [&](long i) { return i >= 0 && i < long(s.size()) ? s[i] : 0; };
    for (int y = 1; y <= h - 3; ++y)
        for (int x = 0; x < w; ++x) {
            long i = long(y) * w + x;
            int v = 4 * at(i) + 2 * (at(i - 1) + at(i + 1) + at(i - w) + at(i + w)) + at(i - w - 1) + at(i - w + 1) +
                    at(i + w - 1) + at(i + w + 1);
            v /= 16;
            t[i] = uint8_t(v ? v : 1);
        }
    // The loop fills only rows 1 to h - 3, so the first row and the last two are copied from
    // finished rows.
    std::memcpy(&t[0], &t[w], w);
    std::memcpy(&t[size_t(h - 2) * w], &t[size_t(h - 3) * w], w);
    std::memcpy(&t[size_t(h - 1) * w], &t[size_t(h - 4) * w], w);
}

// One bit per pixel, highest bit first: pixel 10 is tested with 0x20 in byte 1. bits must hold at
// least W * H / 8 = 8000 bytes.
Bytes expand(const Bytes& bits, uint8_t v) {
    Bytes out(W * H);
    for (int i = 0; i < W * H; ++i) out[i] = (bits[i / 8] & (0x80 >> (i & 7))) ? v : 0;
    return out;
}

// Lays the sharp bitmap, at level 14, over a blurred double-size copy of its own middle, then
// blurs the sum. The result stays within 1..45 (31 + 14 at most), and the cards rely on that when
// they add an offset to move it into another palette range.
Bytes buildBackdrop(const Bytes& bits) {
    Bytes q(W * H), tmp = expand(bits, 31);
    blur3x3(tmp, q, W, H);
    for (int x = 0; x < W; ++x) q[x] = q[199 * W + x] = 0;
    for (int y = 0; y < H; ++y) q[y * W] = q[y * W + 319] = 0;
    Bytes p(W * H);
    // Doubles the 160 x 100 window at (50, 50). Even rows are filled here, with odd columns
    // averaging their two neighbours; the next loop needs these rows finished to fill the odd ones
    // between them.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            int a = q[(50 + y) * W + 50 + x], b = q[(50 + y) * W + 51 + x];
            p[2 * y * W + 2 * x] = uint8_t(a);
            p[2 * y * W + 2 * x + 1] = uint8_t((a + b) / 2);
        }
    for (int y = 1; y <= 197; y += 2)
        for (int x = 0; x < W; ++x) p[y * W + x] = uint8_t((p[(y - 1) * W + x] + p[(y + 1) * W + x]) / 2);
    // Row 199 has no row below it to average with, so it repeats row 198.
    std::memcpy(&p[199 * W], &p[198 * W], W);
    Bytes r = expand(bits, 14);
    for (int i = 0; i < W * H; ++i) r[i] = uint8_t(r[i] + p[i]);
    blur3x3(r, p, W, H);
    return p;
}

// Treats b as a height map: each pixel looks up a round glow, 63 at its centre and 0 from radius
// 300 outwards, at a spot shifted by the local slope. Output is 0..63 in rows 2 to 197; the other
// four rows stay 0.
Bytes buildBumped(const Bytes& b) {
    const int n = 600;
    Bytes glow(n * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            int d = std::min(n / 2, int(std::sqrt(double((c - n / 2) * (c - n / 2) + (r - n / 2) * (r - n / 2)))));
            glow[r * n + c] = uint8_t(std::lround(63.0 * (1 - 2.0 * d / n)));
        }
    Bytes out(W * H);
    auto at = [&](long i) { return i >= 0 && i < W * H ? int(b[i]) : 0; };
    for (int y = 0; y < 196; ++y)
        for (int x = 0; x < W; ++x) {
            long i = long(y) * W + x;
            int gx = 8 * (at(i - 1) - at(i + 1)), gy = 8 * (at(i - W) - at(i + W));
            // The slope is a displacement in glow pixels: a left neighbour 2 higher than the right
            // one moves the lookup 16 columns. The right column and the top row take none, as
            // their neighbour index would land in the next row or before the picture.
            long d = (x == 319 || y == 0) ? 0 : gy * 600L + gx;
            // 84130 is 140 * 600 + 130, so level ground at (x, y) reads glow column x + 130, row y
            // + 140. The brightest point thus falls at x = 170, y = 160, drawn two rows lower.
            long k = y * 600L + x + d + 84130;
            out[(y + 2) * W + x] = (k >= 0 && k < n * n) ? glow[k] : 0;
        }
    return out;
}

struct Screen {
    Bytes px = Bytes(W * H, 0);
    // Both corners are inclusive and nothing is clipped, so the rectangle must lie on the screen;
    // put does clip.
    void fill(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) px[y * W + x] = c;
    }
    void put(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < W && y < H) px[y * W + x] = c;
    }
};

Bytes font;
// Shared state that outlives a card: subtitle draws with the 10 set by chapter, and part with the
// 11 set by origin, so reordering those blocks changes their lettering.
int letterSpacing = 8;
// The font sheet is 320 pixels wide with 8 x 6 cells in fontCharset order, so cell 3 starts at
// column 24. Each character must occur in fontCharset, since its position there is the cell
// number.
void text(Screen& s, const char* t, int x, int y, uint8_t colour) {
    for (; *t; ++t, x += letterSpacing) {
        int cell = int(std::strchr(fontCharset, *t) - fontCharset);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                if (font[r * 320 + 8 * cell + c]) s.put(x + c, y + r, colour);
    }
}
// Turns each glyph a quarter clockwise: its top row becomes the rightmost column. Letters advance
// downwards by a fixed 10, whatever letterSpacing says.
void textTurned(Screen& s, const char* t, int x, int y, uint8_t colour) {
    for (; *t; ++t, y += 10) {
        int cell = int(std::strchr(fontCharset, *t) - fontCharset);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                if (font[r * 320 + 8 * cell + c]) s.put(x + 5 - r, y + c, colour);
    }
}
// The image starts with an 8-byte header, width then height as low byte first pairs, followed by
// one byte per pixel. Nonzero pixels take the colour and zeros leave the screen alone. stretch
// repeats rows only, so the width is unchanged.
void mask(Screen& s, const Bytes& img, int x, int y, uint8_t colour, int stretch = 1) {
    int w = img[0] | img[1] << 8, h = img[2] | img[3] << 8;
    for (int r = 0; r < h; ++r)
        for (int k = 0; k < stretch; ++k)
            for (int c = 0; c < w; ++c)
                if (img[8 + r * w + c]) s.put(x + c, y + r * stretch + k, colour);
}
// As mask, but turned a quarter clockwise, so stretch lengthens the image's width, which now runs
// down the screen.
void maskTurned(Screen& s, const Bytes& img, int x, int y, uint8_t colour, int stretch) {
    int w = img[0] | img[1] << 8, h = img[2] | img[3] << 8;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (img[8 + r * w + c])
                for (int k = 0; k < stretch; ++k) s.put(x + h - 1 - r, y + c * stretch + k, colour);
}
// Stamps a shape along an ellipse whose height is f / 256 of its width: radius 40 with f = 209
// reaches 32 rows down. The centre and radius place the stamp's top left corner, not its middle.
// Where stamps overlap, rule runs again on its own earlier result.
template <class Rule>
void stampRing(Screen& s, int cx, int cy, int radius, int f, int step, const Bytes& stamp, int side, Rule rule) {
    for (int a = 0; a < 4096; a += step) {
        int left = cx + mulSin(radius, a), top = cy + ((mulCos(radius, a) * f) >> 8);
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c)
                if (stamp[r * side + c]) {
                    int x = left + c, y = top + r;
                    if (x >= 0 && y >= 0 && x < W && y < H) s.px[y * W + x] = rule(x, y, s.px[y * W + x]);
                }
    }
}

// A failed write is reported and the run goes on to the next picture.
void save(const std::string& path, const Bytes& px, const Bytes& palette) {
    if (!writeIndexedPng(path, W, H, px.data(), W, palette.data(), 256)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: morvik_artpreview GENDIR OUTDIR\n");
        return 2;
    }
    gen = argv[1];
    const std::string out = argv[2];
    font = load("fontImage");
    const Bytes bits = load("backdropBitmap"), backdrop = buildBackdrop(bits), bumped = buildBumped(backdrop);
    const Bytes disc = load("discStamp11"), lens = load("lensStamp9"), emblem = load("chapterEmblem");
    const Bytes logo = load("cornerLogo"), caption = load("closingCaption"), p3d = load("palette3D");

    {  // chapter
        Screen s;
        s.fill(0, 0, 319, 199, 96);
        for (int y = 0; y < 170; ++y)
            for (int x = 50; x <= 269; ++x) s.px[y * W + x] = backdrop[(y + 20) * W + x];
        // Lifts this strip from the backdrop's 1..45 to 49..93, a second palette range still below
        // the card's own 96.
        for (int y = 50; y <= 169; ++y)
            for (int x = 206; x <= 269; ++x) s.px[y * W + x] += 48;
        s.fill(50, 170, 205, 199, 112);
        s.fill(206, 170, 269, 199, 128);
        letterSpacing = 10;
        text(s, "1  morvik zero", 180, 40, 97), text(s, "2  dream", 181, 60, 97), text(s, "3  dawn", 179, 80, 97);
        mask(s, emblem, 100, 60, 98, 2), mask(s, emblem, 100, 100, 255, 1);
        save(out + "/chapter.png", s.px, load("chapterPalette"));
    }
    {  // subtitle
        Screen s;
        s.fill(0, 0, 319, 199, 96);
        for (int y = 0; y < 130; ++y)
            for (int x = 50; x <= 269; ++x) s.px[y * W + x] = backdrop[(y + 20) * W + x];
        // Only card colour 96 and values under 48 are raised, so overlapping discs don't add
        // twice: 20 becomes 68 and then stays.
        stampRing(s, 170, 125, 40, 209, 16, disc, 11, [](int, int, uint8_t v) { return uint8_t(v == 96 || v < 48 ? v + 48 : v); });
        text(s, "t h e", 143, 150, 31), text(s, "k  e  l  m  o  o  r", 80, 170, 31);
        save(out + "/subtitle.png", s.px, load("subtitlePalette"));
    }
    {  // origin, with a stand-in for the landscape snapshot: bands of palette3D entries
        Screen snap;
        // The modulo keeps the bands at 238 or less, clear of the entries from 241 up used for the
        // bars and turned lettering.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) snap.px[y * W + x] = uint8_t((y < 90 ? 0 : (y - 90) * 2 + ((x / 16 + y / 8) & 7) * 3) % 239);
        Screen s;
        // Rows are read from the bottom up, so the picture appears upside down.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 200; ++x) s.px[y * W + 61 + x] = snap.px[(199 - y) * W + 60 + x];
        s.fill(61, 0, 260, 49, 254);
        s.fill(206, 15, 260, 49, 241);
        letterSpacing = 11;
        text(s, "morvik 0", 65, 33, 0);
        textTurned(s, "ori", 199, 20, 242), textTurned(s, "gin", 199, 53, 243);
        text(s, "of", 201, 84, 243);
        textTurned(s, "destination", 222, 92, 243);
        save(out + "/origin.png", s.px, load("originPalette"));
    }
    {  // part
        Screen s;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) s.px[y * W + 67 + x] = uint8_t(backdrop[(60 + y) * W + 40 + x] + 80);
        // Adds 1 to give the upside-down bumped picture 1..64, while the backdrop strip above it
        // uses 81..125.
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 200; ++x) s.px[(40 + y) * W + 67 + x] = uint8_t(bumped[(196 - y) * W + 50 + x] + 1);
        // The rule ignores the old pixel and changes colour at row 40, the seam between the two
        // panels.
        stampRing(s, 170, 35, 25, 209, 16, disc, 11, [](int, int y, uint8_t) { return uint8_t(y < 40 ? 51 : 70); });
        text(s, "morvik", 60, 24, 240), text(s, "o", 60, 74, 240), text(s, "part", 60, 124, 240), text(s, "2", 60, 174, 240);
        save(out + "/part.png", s.px, load("partPalette"));
    }
    // slides
    const int slideX[3] = {160, 80, 190}, slideY[3] = {40, 50, 55};
    // Pairs are {x, y}: the source corner in the backdrop and the target corner on the slide, for
    // a 44 x 60 window.
    const int windowSrc[3][2] = {{100, 100}, {100, 140}, {140, 100}}, windowDst[3][2] = {{200, 110}, {100, 10}, {200, 30}};
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        Bytes img = load(("slideImage" + n).c_str());
        Screen b;
        b.px = bumped;
        int x = slideX[i], y = slideY[i];
        // Each layer has its own entries: bumped picture 0..63, these shadows 64, window 66..110,
        // final image 240. The order matters, as the window covers the shadows and the image
        // covers both.
        mask(b, img, x + 10, y - 20, 64), mask(b, img, x - 10, y - 10, 64);
        maskTurned(b, img, x - 5, y - 6, 64, 2);
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 44; ++c)
                b.px[(windowDst[i][1] + r) * W + windowDst[i][0] + c] = uint8_t(backdrop[(windowSrc[i][1] + r) * W + windowSrc[i][0] + c] + 65);
        mask(b, img, x, y, 240);
        Screen s;
        // Copies rows 10 to 189 only, leaving ten rows of entry 0 above and below.
        std::memcpy(&s.px[10 * W], &b.px[10 * W], 180 * W);
        save(out + "/slide" + n + ".png", s.px, load(("slidePalette" + n).c_str()));
    }
    {  // closing (as composed, before the dissolve)
        Screen s;
        s.fill(0, 0, 319, 199, 241);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 124; ++x) s.px[y * W + 196 + x] = backdrop[(199 - y) * W + 30 + x];
        // Nine rings, from radius 0 to 56, drawn outwards so that the last one lies on top. The
        // rule reads the backdrop 40 pixels up and to the left, so the rings must stay at least 40
        // from the top and left edges. The test for column 196 comes last and overrides the outer
        // ring's 248.
        for (int r = 0; r <= 56; r += 7)
            stampRing(s, 141, 103, r, 216, 8, lens, 9, [&](int tx, int ty, uint8_t) {
                uint8_t v = backdrop[(ty - 40) * W + tx - 40];
                if (r == 56) v = 248;
                if (tx >= 196) v = 240;
                return v;
            });
        letterSpacing = 14, text(s, "all", 38, 133, 242);
        letterSpacing = 22, text(s, "beauty", 14, 144, 46);
        for (int x = 32; x <= 125; ++x) s.put(x, 140, 246);
        s.put(127, 140, 246);
        s.fill(57, 35, 195, 44, 244);
        letterSpacing = 16, text(s, "destroy", 60, 36, 245);
        mask(s, logo, 110, 174, 47), mask(s, caption, 120, 167, 48);
        // Drawn last, so the bars cut off anything reaching into those rows.
        s.fill(0, 0, 319, 14, 0), s.fill(0, 185, 319, 199, 0);
        save(out + "/closing.png", s.px, load("closingPalette"));
    }
    {  // 3D: the wordmark in a corner of a fog-grey frame, and the tile at light levels 8..120
       // as true colours (top) and through palette3D's nearest entries (bottom)
        const Bytes tile = load("tileImage"), tp = load("tilePalette");
        std::vector<uint8_t> rgb(W * H * 3, 0);
        // Searches the first 240 entries by squared distance. The first exact match wins at once;
        // among equally near entries the later index wins.
        auto nearest = [&](int r, int g, int b) {
            int best = 0, bestD = 1 << 30;
            for (int i = 0; i < 240; ++i) {
                int d = (p3d[3 * i] - r) * (p3d[3 * i] - r) + (p3d[3 * i + 1] - g) * (p3d[3 * i + 1] - g) +
                        (p3d[3 * i + 2] - b) * (p3d[3 * i + 2] - b);
                if (d == 0) return i;
                if (d <= bestD) bestD = d, best = i;
            }
            return best;
        };
        auto put = [&](int x, int y, int r, int g, int b) {
            uint8_t* p = &rgb[(y * W + x) * 3];
            // Widens 6-bit components to 8 bits by repeating the top bits, so 63 becomes 255 and
            // 32 becomes 130.
            p[0] = uint8_t(r << 2 | r >> 4), p[1] = uint8_t(g << 2 | g >> 4), p[2] = uint8_t(b << 2 | b >> 4);
        };
        for (int band = 0; band < 2; ++band)
            for (int level = 0; level < 5; ++level) {
                int L = 8 + level * 28;  // shade row
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) {
                        int c = tile[y * 64 + x] + 16 * band, r = tp[3 * c], g = tp[3 * c + 1], b = tp[3 * c + 2];
                        // Below 64 the colour is scaled by L / 64: at L = 36 a component of 40
                        // becomes 22. From 64 up a fixed amount is added instead and capped at 63:
                        // nothing at 64, 27 at 92, 55 at 120.
                        if (L < 64) r = r * 4 * L / 256, g = g * 4 * L / 256, b = b * 4 * L / 256;
                        else {
                            int up = 63 * 4 * (L - 64) / 256;
                            r = std::min(63, r + up), g = std::min(63, g + up), b = std::min(63, b + up);
                        }
                        int i = nearest(r, g, b);
                        // Two tile rows share one output row, squeezing 64 rows into 32; the
                        // palette version goes directly below.
                        put(level * 64 + x, band * 100 + y / 2, r, g, b);
                        if (y % 2 == 0) put(level * 64 + x, band * 100 + 32 + y / 2, p3d[3 * i], p3d[3 * i + 1], p3d[3 * i + 2]);
                    }
            }
        writeRgbPng(out + "/shades.png", W, H, rgb.data());
    }
    return 0;
}
