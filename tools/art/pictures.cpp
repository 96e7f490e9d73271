// The pictures: the 3D texture tile, the backdrop line drawing, the wordmark,
// the caption, the chapter emblem, the three slide figures and the two stamps.
// Shapes are tested at pixel centres, so every edge is a clean one-bit step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "art_generator.h"

namespace art {
namespace {

constexpr double pi = std::numbers::pi;

// A segment whose half-width runs from r0 at a to r1 at b, with round ends.
bool inTaperedStroke(double px, double py, double ax, double ay, double bx, double by, double r0, double r1) {
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy)) <= r0 + (r1 - r0) * t;
}

// Distance from a point to the curve y = f(x), to first order (fine for gentle slopes).
template <class F>
double curveDistance(double px, double py, F f) {
    double slope = (f(px + 0.5) - f(px - 0.5));
    return std::fabs(py - f(px)) / std::sqrt(1 + slope * slope);
}

}  // namespace

// ---- texture tile -------------------------------------------------------------
namespace {

// Smooth value noise on a lattice of `period` cells across the 64-pixel tile,
// wrapped so that the tile repeats without a seam; 0..1.
struct TileNoise {
    int period;
    std::vector<double> lattice;
    TileNoise(int period, uint32_t seed) : period(period), lattice(size_t(period) * period) {
        Random rnd(seed);
        for (double& v : lattice) v = rnd.unit();
    }
    double at(double x, double y) const {
        const double cell = 64.0 / period;
        double u = x / cell, v = y / cell;
        int i = int(std::floor(u)), j = int(std::floor(v));
        double fu = u - i, fv = v - j;
        fu = fu * fu * (3 - 2 * fu), fv = fv * fv * (3 - 2 * fv);
        auto l = [&](int a, int b) { return lattice[size_t(((b % period) + period) % period) * period + ((a % period) + period) % period]; };
        double top = l(i, j) + (l(i + 1, j) - l(i, j)) * fu, bottom = l(i, j + 1) + (l(i + 1, j + 1) - l(i, j + 1)) * fu;
        return top + (bottom - top) * fv;
    }
};

}  // namespace

// Ground seen from low above: soil, moss and rock in layers. A slow noise
// decides the layer (rock on the rises, moss between, bare soil in the
// hollows), finer noises mottle each layer with tufts and grit, and the rock
// is split by cracks that moss has grown into, so they read as mid-tone
// seams rather than dark mortar. The relief of the layers is lit from the
// upper left. Indices run from 1 (the lit rock's highlight) to 15 (the
// deepest soil), one light-to-dark ramp whose hues the palettes give: stone
// at the top, moss in the middle, soil at the bottom. Every noise wraps at
// 64, so the tile repeats without a seam.
Canvas buildTileImage() {
    constexpr int size = 64;
    const TileNoise layerLow(4, 0x6c617972), layerMid(8, 0x6d6f7373), tufts(16, 0x74756674), grit(32, 0x67726974),
        speck(64, 0x73706563);
    // Rock plates: jittered sites on a 5x5 grid, distances wrapped at 64.
    struct Site {
        double x, y;
    };
    std::vector<Site> sites;
    Random rnd(0x726f636b);
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 5; ++gx)
            sites.push_back({(gx + 0.1 + 0.8 * rnd.unit()) * 12.8, (gy + 0.1 + 0.8 * rnd.unit()) * 12.8});
    auto crack = [&](double x, double y) {  // distance to the nearest seam between two plates
        double d1 = 1e9, d2 = 1e9;
        for (const Site& s : sites)
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    double d = std::hypot(x - s.x - ox * size, y - s.y - oy * size);
                    if (d < d1) d2 = d1, d1 = d;
                    else if (d < d2) d2 = d;
                }
        return (d2 - d1) / 2;
    };
    // The layer value: rock above about 0.58, soil below about 0.38, moss between.
    auto layer = [&](double x, double y) { return 0.65 * layerLow.at(x, y) + 0.35 * layerMid.at(x, y); };
    auto surface = [&](double x, double y, double* tone) {  // height (for the light) and tone (0 dark .. 1 light)
        double l = layer(x, y), t = tufts.at(x, y), g = grit.at(x, y), s = speck.at(x, y);
        double rock = std::clamp((l - 0.55) / 0.07, 0.0, 1.0), soil = std::clamp((0.42 - l) / 0.08, 0.0, 1.0);
        double moss = 1 - rock - soil;
        // A crack fades out over runs of a few pixels where a tuft noise (taken
        // at another place) is low, so the plates are not a paving.
        double seam = std::clamp(crack(x, y) / 1.0, 0.0, 1.0);  // 0 in a crack
        seam = 1 - (1 - seam) * std::clamp((tufts.at(x + 23, y + 11) - 0.3) / 0.25, 0.0, 1.0);
        double rockTone = 0.66 + 0.14 * layerMid.at(x, y) + 0.12 * g + 0.08 * s - 0.28 * (1 - seam);
        double mossTone = 0.30 + 0.26 * t + 0.12 * s;
        double soilTone = 0.16 + 0.16 * g + 0.12 * s;
        *tone = rock * rockTone + moss * mossTone + soil * soilTone;
        return 2.2 * rock * (0.6 + 0.4 * seam) + moss * (0.8 + 1.2 * t) + soil * 0.3 * g;
    };
    const double lx = -0.55, ly = -0.75, lz = 1.0, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    std::vector<double> brightness(size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double cx = x + 0.5, cy = y + 0.5, tone = 0, unused = 0;
            const double h = 0.6;
            double gx = (surface(cx + h, cy, &unused) - surface(cx - h, cy, &unused)) / (2 * h);
            double gy = (surface(cx, cy + h, &unused) - surface(cx, cy - h, &unused)) / (2 * h);
            surface(cx, cy, &tone);
            double nl = std::sqrt(gx * gx + gy * gy + 1);
            double lambert = std::max(0.0, (-gx * lx - gy * ly + lz) / (nl * ll));
            brightness[size_t(y) * size + x] = tone * (0.55 + 0.45 * lambert / (lz / ll)) + 0.08 * (lambert - lz / ll);
        }
    // Spread the brightness over the whole ramp, level 0 darkest .. 14
    // brightest; the brightest 1.5% all take the highlight, so it forms small
    // patches on the lit rock rather than single pixels.
    std::vector<double> sorted = brightness;
    std::sort(sorted.begin(), sorted.end());
    const double lo = sorted[sorted.size() / 500], hi = sorted[sorted.size() * 985 / 1000];
    Canvas tile(size, size);
    for (int i = 0; i < size * size; ++i) {
        int level = std::clamp(int(std::lround((brightness[i] - lo) / (hi - lo) * 14)), 0, 14);
        tile.pixels[i] = uint8_t(15 - level);
    }
    // No pixel is more than three levels from a neighbour, so that the enlarged
    // tile's in-between colours (averages of two neighbours) stay on the ramp.
    // Levelling lowers the brightest peaks, so the levels are stretched back
    // over the whole ramp and levelled again until both hold.
    constexpr int maxStep = 3;
    for (int pass = 0; pass < 8; ++pass) {
        const auto [darkest, lightest] = std::minmax_element(tile.pixels.begin(), tile.pixels.end());
        const int first = *darkest, last = *lightest;
        if (pass > 0 && first == 1 && last == 15) break;
        for (uint8_t& v : tile.pixels) v = uint8_t(1 + std::lround((v - first) * 14.0 / std::max(1, last - first)));
        for (bool changed = true; changed;) {
            changed = false;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    int level = 15 - tile.get(x, y);
                    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        int other = 15 - tile.get((x + dx + size) % size, (y + dy + size) % size);
                        if (level > other + maxStep) level = other + maxStep, changed = true;
                    }
                    tile.set(x, y, uint8_t(15 - level));
                }
        }
    }
    return tile;
}

// ---- backdrop -----------------------------------------------------------------
// A low sun in rings over three rolling hills, with a few lines of cloud and
// some stars. The sun sits at (100,100), the one point that the twice-enlarged
// centre window (columns 50..209, rows 50..149) maps onto itself, so the
// enlarged glow of its rings lies concentric with the sharp rings.
Canvas buildBackdropBitmap() {
    Canvas bits(320, 200);
    const double sunX = 100, sunY = 100;
    auto farHill = [](double x) { return 117 + 4 * std::sin(x * 0.035 + 0.8) + 2.5 * std::sin(x * 0.083 + 2.1); };
    auto midHill = [](double x) { return 141 + 7 * std::sin(x * 0.021 + 2.4) + 3 * std::sin(x * 0.057 + 0.3); };
    auto nearHill = [](double x) { return 170 + 10 * std::sin(x * 0.017 + 4.0) + 3 * std::sin(x * 0.047 + 1.0); };

    struct Ring {
        double radius, width;
    };
    const Ring rings[] = {{14, 1}, {19, 1}, {25, 3}, {33, 1}, {42, 1}, {54, 3}, {68, 1}};
    paint(bits, 1, [&](double x, double y) {
        if (y > farHill(x) - 1.5) return false;  // the sun and its rings stand behind the hills
        double d = std::hypot(x - sunX, y - sunY);
        if (d <= 9.2) return true;
        for (const Ring& r : rings)
            if (std::fabs(d - r.radius) <= r.width / 2) return true;
        return false;
    });
    // Hills: a fine far line, a fine middle line, a heavy near line and two furrows.
    paint(bits, 1, [&](double x, double y) {
        return curveDistance(x, y, farHill) <= 0.5 || curveDistance(x, y, midHill) <= 0.5 ||
               curveDistance(x, y, nearHill) <= 1.5 ||
               curveDistance(x, y, [&](double u) { return nearHill(u) + 10 + 0.04 * (u - 160); }) <= 0.5 ||
               curveDistance(x, y, [&](double u) { return nearHill(u) + 19 + 0.07 * (u - 160); }) <= 0.5;
    });
    // Clouds: long strokes with round ends, fine and heavy, drifting in bands.
    struct Cloud {
        double x0, x1, y, width;
    };
    const Cloud clouds[] = {{146, 232, 36, 1}, {164, 286, 41, 3}, {204, 306, 47, 1}, {22, 96, 56, 1},
                            {6, 74, 61, 3},    {40, 120, 66, 1},  {150, 214, 74, 1}, {236, 312, 80, 1}};
    paint(bits, 1, [&](double x, double y) {
        for (const Cloud& c : clouds)
            if (segmentDistance(x, y, c.x0, c.y, c.x1, c.y) <= c.width / 2) return true;
        return false;
    });
    const int stars[][2] = {{28, 18}, {64, 30}, {118, 14}, {178, 16}, {214, 24}, {252, 10},
                            {292, 28}, {302, 62}, {12, 88}, {270, 98}, {196, 100}, {150, 22}};
    for (const auto& s : stars) bits.set(s[0], s[1], 1);
    return bits;
}

// ---- wordmark and caption ----------------------------------------------------
// "morvik" in two-pixel strokes of one geometry: stems, round-shouldered
// arches and a stadium o on x-height rows 3..10; the k's ascender and the i's
// dot reach row 0. Under the word, a fine rule between two diamonds on rows 11..13.
MaskPicture buildCornerLogo() {
    Canvas m(99, 14);
    const double top = 4, mid = 7, base = 10, r = 3;  // stroke centre lines; half-width 1 makes two pixels
    // Letter widths between stroke centres, and the tracking that fills the width.
    const double widths[] = {18, 12, 8, 12, 0, 9};
    double total = 0;
    for (double v : widths) total += v;
    const double gap = (99 - 2 * 3 - 2 - total) / 5;
    double at[6], x = 4;
    for (int i = 0; i < 6; ++i) at[i] = x, x += widths[i] + gap;
    paint(m, 1, [&](double px, double py) {
        double d = 1e9;
        auto seg = [&](double ax, double ay, double bx, double by) { d = std::min(d, segmentDistance(px, py, ax, ay, bx, by)); };
        auto arc = [&](double cx, double a0, double a1) { d = std::min(d, arcDistance(px, py, cx, mid, r, a0, a1)); };
        // An arch between stems at x0 and x1: quarter round, flat top, quarter round, stems down.
        auto arch = [&](double x0, double x1) {
            arc(x0 + r, pi, 1.5 * pi), seg(x0 + r, top, x1 - r, top), arc(x1 - r, 1.5 * pi, 2 * pi);
            seg(x1, mid, x1, base);
        };
        const double mm = at[0];
        seg(mm, top, mm, base), arch(mm, mm + 9), arch(mm + 9, mm + 18);
        const double o = at[1];  // stadium
        arc(o + r, 0.5 * pi, 1.5 * pi), arc(o + 12 - r, 1.5 * pi, 2.5 * pi);
        seg(o + r, top, o + 12 - r, top), seg(o + r, base, o + 12 - r, base);
        const double rr = at[2];
        seg(rr, top, rr, base), arc(rr + r, pi, 1.5 * pi), seg(rr + r, top, rr + 8, top);
        const double v = at[3];
        seg(v, top, v + 6, base), seg(v + 12, top, v + 6, base);
        const double i = at[4];
        seg(i, top, i, base);
        if (std::hypot(px - i, py - 1) <= 1.0) d = 0;
        const double k = at[5];
        seg(k, 0.5, k, base), seg(k + 8, top, k + 1.5, mid + 0.5), seg(k + 3.5, mid - 0.5, k + 8.5, base);
        return d <= 1.0;
    });
    // The rule: one pixel on row 12, ending in a small diamond at each side.
    for (int px = 5; px <= 93; ++px) m.set(px, 12, 1);
    for (int end : {3, 95})
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -(1 - std::abs(dy)); dx <= 1 - std::abs(dy); ++dx) m.set(end + dx, 12 + dy, 1);
    return {m, 26, 24, 22};
}

// "a morvik production" in the show's own font, on the upper six rows: the
// closing card draws it just above the wordmark, whose top rows it would
// otherwise cross, so its lower rows stay empty.
MaskPicture buildClosingCaption(const Canvas& font) {
    Canvas m(118, 12);
    const char* text = "a morvik production";
    const int n = int(std::strlen(text)), advance = 6;
    int x = (118 - (n * advance - 1)) / 2;
    for (int i = 0; i < n; ++i, x += advance) {
        int cell = int(std::strchr(fontCharacters(), text[i]) - fontCharacters());
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c)
                if (font.get(8 * cell + c, r)) m.set(x + c, r, 1);
    }
    return {m, 48, 44, 52};
}

// ---- chapter emblem -----------------------------------------------------------
// A winged sun, symmetric about x = 58: a disc in a ring with a crown of three
// rays, six tapered feathers a side fanning out and down, and a forked tail.
// The upper right corner stays empty: the card writes its chapter list there.
MaskPicture buildChapterEmblem() {
    Canvas m(116, 54);
    const double axis = 58, cy = 26;
    struct Feather {
        double u0, y0, u1, y1, r0, r1;
    };
    const Feather feathers[] = {{13, 19, 56, 15.5, 2.2, 1.0}, {13, 23, 53, 21, 2.2, 1.1}, {13, 27, 48, 27.5, 2.2, 1.1},
                                {13, 31, 42, 34, 2.0, 1.0},   {13, 35, 35, 40, 1.8, 1.0}, {13, 38, 27, 45, 1.6, 0.9}};
    paint(m, 1, [&](double x, double y) {
        double u = std::fabs(x - axis), dy = y - cy;
        double d = std::hypot(u, dy);
        if (d <= 8.6) return true;                         // the sun
        if (d >= 11.2 && d <= 13.0) return true;           // its ring
        if (d < 11.2) return false;                        // dark gap between them
        for (const Feather& f : feathers)
            if (inTaperedStroke(u, y, f.u0, f.y0, f.u1, f.y1, f.r0, f.r1)) return true;
        // crown: a central ray and two leaning ones
        if (inTaperedStroke(u, y, 0, 11, 0, 1.5, 1.6, 0.6)) return true;
        if (inTaperedStroke(u, y, 6.5, 12.5, 13, 4.5, 1.3, 0.5)) return true;
        // tail: a drop below the ring and two curling streamers
        if (inTaperedStroke(u, y, 0, 40, 0, 49, 1.5, 0.6)) return true;
        if (arcDistance(u, y, 13, 40, 8.5, 0.52 * pi, 0.95 * pi) <= 0.8) return true;
        return false;
    });
    return {m, 60, 56, 44};
}

// ---- slide figures ------------------------------------------------------------
// The slides are drawn with their echo and two shadows in one dark colour, so
// each figure carries its detail as openings cut through it (a face under the
// hood, folds, veins, bands): the shadows and the echo keep them and read as
// the same shape. Outlines are smooth curves, so edges step evenly.

// A hooded pilgrim leaning on a staff: the face opens under the hood, a rope
// belt with a hanging knot gathers the robe, folds fan from the belt to a
// banded hem, the sleeve reaches out to the staff with an open cuff.
MaskPicture buildSlideFigure() {
    Canvas m(50, 132);
    const double cx = 22;
    auto robeHalf = [](double y) {
        double t = (y - 22) / 110.0;
        return 9.5 + 11.0 * std::pow(t, 1.25) + 1.5 * std::sin(t * pi);
    };
    auto robeCentre = [&](double y) { return cx - 1.5 * (y - 22) / 110.0; };  // the hem trails a little to the left
    paint(m, 1, [&](double x, double y) {
        // the face, turned towards the staff, open under the hood
        if (std::hypot((x - 24.5) / 3.2, (y - 16.5) / 4.6) <= 1.0) return false;
        // hood and head, its peak tipped back
        if (std::hypot((x - cx) / 7.5, (y - 15) / 10.0) <= 1.0) return true;
        if (inTaperedStroke(x, y, cx - 1, 8, cx - 4, 2, 3.5, 0.9)) return true;
        // sleeve from the shoulder to the staff, its cuff cut by an opening
        if (inTaperedStroke(x, y, 27, 34, 42, 50, 3.4, 2.4)) {
            return segmentDistance(x, y, 37.5, 48.5, 40.5, 43.5) > 0.6;
        }
        // the staff, with a ring at its head
        if (x >= 43 && x <= 45 && y >= 9 && y <= 132) return true;
        if (std::fabs(std::hypot(x - 44, y - 6) - 3.2) <= 0.9) return true;
        if (y < 22 || y > 132) return false;
        const double half = robeHalf(y), c = robeCentre(y);
        if (std::fabs(x - c) > half) return false;
        // the rope belt: a band across the robe at the waist, and its knot's two ends
        if (y >= 50 && y < 51.5) return false;
        if (y >= 51.5 && y < 70 && (std::fabs(x - (c - 4.5 - 0.08 * (y - 51))) <= 0.5)) return false;
        // a band above the hem, following its curve
        if (y >= 122 && y < 123.5) return false;
        // folds: three lines fanning from below the belt down to the hem
        const double folds[] = {-0.55, 0.0, 0.55};
        for (double f : folds) {
            double spread = (y - 52) / 80.0;
            if (y > 60 + 8 * std::fabs(f) && y < 121 && std::fabs(x - (c + f * (3 + half * spread * 1.1))) <= 0.5) return false;
        }
        // a fold down the chest from the hood
        if (y > 26 && y < 49 && std::fabs(x - (c + 3 + 0.05 * (y - 26))) <= 0.5) return false;
        return true;
    });
    return {m, 56, 58, 63};
}

// A tall leaf on its stalk, its tip bending a little to the right: a midrib
// runs from the stalk to near the tip and paired veins leave it towards the
// edge, all cut through the blade, whose outline is one smooth curve.
MaskPicture buildSlideLeaf() {
    Canvas m(54, 132);
    const double base = 116, tip = 3;  // rows of the blade's base and tip
    auto t = [&](double y) { return (base - y) / (base - tip); };  // 0 at the base, 1 at the tip
    auto centre = [&](double y) { double u = t(y); return 26 + 5 * u * u * u; };
    auto half = [&](double y) {
        double u = t(y);
        if (u <= 0 || u >= 1) return 0.0;
        return 23.0 * std::pow(std::sin(pi * std::pow(u, 0.72)), 0.85) * (1 - 0.12 * u);
    };
    paint(m, 1, [&](double x, double y) {
        // the stalk, with a small swelling where it meets the blade
        if (y >= base - 2 && y <= 132 && std::fabs(x - 26) <= 1.5 + std::max(0.0, (base + 3 - y) * 0.5)) return true;
        const double c = centre(y), w = half(y);
        if (w <= 0 || std::fabs(x - c) > w) return false;
        const double u = t(y);
        // midrib: a one-pixel channel up the middle, ending short of the tip
        if (u > 0.03 && u < 0.9 && std::fabs(x - c) <= 0.55) return false;
        // veins: from the midrib outwards and up, alternating sides, stopping short of the edge
        for (int k = 0; k < 9; ++k) {
            for (int side : {-1, 1}) {
                double y0 = base - 9 - 11.5 * k - (side > 0 ? 5 : 0);
                if (t(y0) >= 0.88) continue;
                double reach = 0.8 * half(y0 - 7);
                double x0 = centre(y0), x1 = x0 + side * reach, y1 = y0 - 9;
                if (std::fabs(x - c) > 1.5 && std::fabs(x - c) < w - 2.2 && segmentDistance(x, y, x0, y0, x1, y1) <= 0.55)
                    return false;
            }
        }
        return true;
    });
    return {m, 63, 52, 46};
}

// A lighthouse on a rock: banded tapering tower, a gallery, a lantern room with
// its light and the beam reaching out both ways, a dome and a finial.
MaskPicture buildSlideTower() {
    Canvas m(50, 118);
    const double cx = 25;
    paint(m, 1, [&](double x, double y) {
        double u = std::fabs(x - cx);
        // rock
        if (y >= 106 && std::hypot((x - cx) / 25.0, (y - 118) / 12.0) <= 1.0) return true;
        // tower with three cut bands and a door
        if (y >= 31 && y <= 110) {
            double half = 7.5 + 5.0 * (y - 31) / 79;
            if (u <= half) {
                for (double band : {52.0, 72.0, 92.0})
                    if (y >= band && y < band + 2) return false;
                if (y >= 100 && u <= 2) return false;
                return true;
            }
        }
        if (y >= 28 && y < 31 && u <= 12.5) return true;  // gallery
        if (y >= 26 && y < 28 && (u <= 1 || std::fabs(u - 6) <= 0.5 || std::fabs(u - 11.5) <= 0.5)) return true;  // railing posts
        if (y >= 17 && y < 26) {                                                                                   // lantern room
            if (u >= 5.5 && u <= 7) return true;  // its frame
            if (std::hypot(x - cx, y - 21.5) <= 3.0) return true;  // the light
        }
        if (y >= 16 && y < 17.5 && u <= 8) return true;  // roof ledge
        if (y < 16 && std::hypot(x - cx, (y - 16) * 1.1) <= 7) return true;  // dome
        if (u <= 0.6 && y >= 2 && y < 9) return true;  // finial
        if (std::hypot(x - cx, y - 2) <= 1.2) return true;
        // the beam: two rays a side, widening away from the light
        for (double s : {-1.0, 1.0}) {
            double ex = cx + s * 24.5;
            if (s * (x - cx) > 8 && (segmentDistance(x, y, cx, 21.5, ex, 15) <= 0.5 ||
                                     segmentDistance(x, y, cx, 21.5, ex, 28) <= 0.5))
                return true;
        }
        return false;
    });
    return {m, 63, 58, 44};
}

// ---- stamps -------------------------------------------------------------------
namespace {
Canvas runs(int side, const std::vector<int>& lengths) {
    Canvas c(side, side);
    for (size_t row = 0; row < lengths.size(); ++row) {
        int start = (side - lengths[row]) / 2;
        for (int i = 0; i < lengths[row]; ++i) c.set(start + i, int(row), 1);
    }
    return c;
}
}  // namespace

Canvas buildDiscStamp11() { return runs(11, {5, 7, 9, 11, 11, 11, 11, 11, 9, 7, 5}); }
Canvas buildLensStamp9() { return runs(9, {5, 7, 9, 9, 9, 7, 5}); }

}  // namespace art
