// Shape tests and colour arithmetic shared by the builders.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "art_generator.h"

namespace art {

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

double arcDistance(double px, double py, double cx, double cy, double r, double a0, double a1) {
    const double turn = 2 * std::numbers::pi;
    double a = std::atan2(py - cy, px - cx);
    // Bring a into [a0, a0 + turn) and see whether it falls on the arc.
    double rel = std::fmod(a - a0, turn);
    if (rel < 0) rel += turn;
    if (rel <= a1 - a0) return std::fabs(std::hypot(px - cx, py - cy) - r);
    double e0 = std::hypot(px - (cx + r * std::cos(a0)), py - (cy + r * std::sin(a0)));
    double e1 = std::hypot(px - (cx + r * std::cos(a1)), py - (cy + r * std::sin(a1)));
    return std::min(e0, e1);
}

bool insidePolygon(double px, double py, const std::vector<double>& xy) {
    bool in = false;
    size_t n = xy.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scaled(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

Rgb rampAt(const std::vector<Stop>& stops, double t) {
    if (t <= stops.front().at) return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            // Linear between stops, so that a ramp's steps are even.
            return mix(stops[i - 1].colour, stops[i].colour, (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
        }
    }
    return stops.back().colour;
}

void setEntry(Palette& p, int index, Rgb c) {
    auto q = [](double v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 63)); };
    p[3 * index] = q(c.r);
    p[3 * index + 1] = q(c.g);
    p[3 * index + 2] = q(c.b);
}

void setRamp(Palette& p, int first, int count, const std::vector<Stop>& stops) {
    for (int i = 0; i < count; ++i) setEntry(p, first + i, rampAt(stops, count > 1 ? double(i) / (count - 1) : 0.0));
}

Rgb entry(const Palette& p, int index) { return {double(p[3 * index]), double(p[3 * index + 1]), double(p[3 * index + 2])}; }

int distance(const uint8_t* a, const uint8_t* b) {
    int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

std::vector<uint8_t> maskImageBytes(const MaskPicture& picture) {
    const Canvas& m = picture.mask;
    std::vector<uint8_t> out = {uint8_t(m.width), uint8_t(m.width >> 8), uint8_t(m.height), uint8_t(m.height >> 8),
                                picture.red,      picture.green,          picture.blue,
                                0};  // colourIndex: handed out at run time
    for (uint8_t v : m.pixels) out.push_back(v ? 1 : 0);
    return out;
}

std::vector<uint8_t> packBits(const Canvas& bits) {
    std::vector<uint8_t> out(size_t(bits.width / 8) * bits.height, 0);
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.get(x, y)) out[size_t(y) * (bits.width / 8) + x / 8] |= uint8_t(0x80 >> (x & 7));
    return out;
}

}  // namespace art
