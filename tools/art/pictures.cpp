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
// Rounded paving stones: jittered cell centres with distances wrapped at 64 so
// that the tile repeats without a seam; each stone is domed, its rim rounded
// and lit from the upper left, and the joints between stones are dark. Index 1
// is the highlight and 15 the joint, one light-to-dark ramp.
Canvas buildTileImage() {
    constexpr int size = 64, grid = 4;
    constexpr double cell = double(size) / grid;
    struct Site {
        double x, y, tone;
    };
    std::vector<Site> sites;
    Random rnd(0x6d6f7276);
    for (int gy = 0; gy < grid; ++gy)
        for (int gx = 0; gx < grid; ++gx) {
            double jx = (rnd.unit() - 0.5) * 0.62, jy = (rnd.unit() - 0.5) * 0.62;
            // Sites sit near the grid corners, so the tile's edges run through stones, not along joints.
            double sx = std::fmod((gx + jx) * cell + size, size), sy = std::fmod((gy + jy) * cell + size, size);
            sites.push_back({sx, sy, (rnd.unit() - 0.5) * 0.10});
        }

    // Distance to the nearest joint (the bisector with the second-nearest
    // site), and the tone of the stone the point lies on.
    auto joint = [&](double x, double y, double* tone, double* fromCentre = nullptr) {
        double best = 1e9, bx = 0, by = 0;
        int owner = 0;
        for (size_t i = 0; i < sites.size(); ++i)
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    double sx = sites[i].x + ox * size, sy = sites[i].y + oy * size;
                    double d = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                    if (d < best) best = d, bx = sx, by = sy, owner = int(i);
                }
        double edge = 1e9;
        for (size_t i = 0; i < sites.size(); ++i)
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    double sx = sites[i].x + ox * size, sy = sites[i].y + oy * size;
                    double sep = std::hypot(sx - bx, sy - by);
                    if (sep < 1e-6) continue;
                    double d = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                    edge = std::min(edge, (d - best) / (2 * sep));
                }
        if (tone) *tone = sites[owner].tone;
        if (fromCentre) *fromCentre = std::sqrt(best);
        return edge;
    };
    constexpr double rim = 5.5, joinHalf = 0.75;
    auto height = [&](double x, double y) {
        double centre = 0;
        double e = std::max(0.0, joint(x, y, nullptr, &centre) - joinHalf);
        double k = std::min(e / rim, 1.0);
        // The rim rises from the joint with a flat start (no highlight right next to
        // the dark joint, whose colours would mix badly when the tile is enlarged)
        // and rounds over into a gentle dome across the stone's middle.
        return k * k * (3 - 2 * k) * (3.2 - 0.008 * centre * centre);
    };

    const double lx = -0.55, ly = -0.75, lz = 1.0, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    Canvas tile(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double cx = x + 0.5, cy = y + 0.5, tone = 0;
            double e = joint(cx, cy, &tone);
            int level;  // 0 darkest .. 14 brightest
            if (e < joinHalf) {
                level = 0;
            } else {
                const double h = 0.5;
                double gx = (height(cx + h, cy) - height(cx - h, cy)) / (2 * h);
                double gy = (height(cx, cy + h) - height(cx, cy - h)) / (2 * h);
                double nx = -gx, ny = -gy, nz = 1, nl = std::sqrt(nx * nx + ny * ny + nz * nz);
                double lambert = std::max(0.0, (nx * lx + ny * ly + nz * lz) / (nl * ll));
                double b = 0.06 + 0.94 * std::pow(lambert, 1.6) + tone;
                level = std::clamp(int(std::lround(b * 14)), 1, 14);
            }
            tile.set(x, y, uint8_t(15 - level));
        }
    // Ambient shade: no pixel is more than three levels brighter than a
    // neighbour, so the joints get a dark bevel and the enlarged tile's
    // in-between colours (averages of two neighbours) stay on the ramp.
    constexpr int maxStep = 3;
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
// A hooded pilgrim leaning on a staff: the robe widens to the ground, two folds
// are cut into its hem, one arm reaches out to the staff.
MaskPicture buildSlideFigure() {
    Canvas m(50, 132);
    paint(m, 1, [&](double x, double y) {
        const double cx = 22;
        // hood and head
        if (std::hypot((x - cx) / 7.5, (y - 15) / 10.0) <= 1.0) return true;
        if (inTaperedStroke(x, y, cx + 2, 8, cx + 5, 2, 3.5, 0.8)) return true;  // the hood's peak, tipped back
        // robe: half-width grows from the shoulders to the hem
        if (y >= 22 && y <= 132) {
            double t = (y - 22) / 110.0;
            double half = 9.5 + 11.5 * std::pow(t, 1.3) + 1.5 * std::sin(t * pi);
            double lean = 1.5 * t;  // the hem trails a little to the left
            if (std::fabs(x - (cx - lean)) <= half) {
                // two folds in the lower robe
                if (y > 84 && std::fabs(x - (cx - 6 - 2 * t)) <= 0.5) return false;
                if (y > 96 && std::fabs(x - (cx + 6 + 3 * t)) <= 0.5) return false;
                return true;
            }
        }
        // arm to the staff, and the staff with a ring at its head
        if (inTaperedStroke(x, y, 28, 40, 43, 52, 2.6, 1.8)) return true;
        if (x >= 43 && x <= 45 && y >= 9 && y <= 132) return true;
        if (std::fabs(std::hypot(x - 44, y - 6) - 3.2) <= 0.9) return true;
        return false;
    });
    return {m, 56, 58, 63};
}

// A cypress: a tall, slender flame of foliage, widest low down and drawn to a
// point at the crown, its outline in lobes that alternate left and right, on
// a short trunk.
MaskPicture buildSlideCypress() {
    Canvas m(54, 132);
    paint(m, 1, [&](double x, double y) {
        const double top = 0, bottom = 123;
        if (y >= top && y <= bottom) {
            double t = (y - top) / (bottom - top);
            double half = 14.5 * std::pow(std::sin(pi * std::pow(t, 1.35)), 0.6);
            double centre = 27 + 1.5 * std::sin(t * pi * 1.3);
            bool left = x < centre;
            double lobe = std::fabs(std::sin((y + (left ? 0 : 5)) * pi / 10));  // lobes ten rows apart
            half *= 0.84 + 0.16 * lobe;
            if (std::fabs(x - centre) <= half) return true;
        }
        return y > bottom - 3 && std::fabs(x - 27) <= 2.5;  // trunk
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
