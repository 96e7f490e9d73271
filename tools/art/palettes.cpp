// The palettes: the tile ramps, the quantised 3D palette, and the palettes of
// the title cards, the slides and the closing card, each laid out for the
// entries its screen draws with.
#include <algorithm>
#include <cmath>
#include <map>

#include "art_generator.h"

namespace art {
namespace {

// Named colours, 6-bit.
constexpr Rgb black{0, 0, 0};
constexpr Rgb white{63, 63, 63};
constexpr Rgb midnight{2, 2, 9};
constexpr Rgb indigo{6, 5, 20};
constexpr Rgb violet{22, 12, 38};
constexpr Rgb lavender{42, 36, 56};
constexpr Rgb silver{57, 59, 63};
constexpr Rgb plum{12, 3, 14};
constexpr Rgb rose{46, 20, 30};
constexpr Rgb peach{60, 40, 34};
constexpr Rgb ochre{48, 32, 12};
constexpr Rgb gold{62, 48, 20};
constexpr Rgb cream{63, 60, 50};
constexpr Rgb umber{6, 3, 2};
constexpr Rgb logoGrey{26, 24, 22};

// ---- quantiser ----------------------------------------------------------------
struct Sample {
    int r, g, b;
    double weight;
};

int dist2(int r, int g, int b, const std::array<int, 3>& c) {
    int dr = r - c[0], dg = g - c[1], db = b - c[2];
    return dr * dr + dg * dg + db * db;
}

// Picks `free` colours that, together with the fixed ones, lie close to every
// sample: farthest-point seeding (which bounds the worst case) followed by
// weighted Lloyd steps (which lower the mean) on the free colours only.
// `darkWeight` > 0 counts a miss on a dark sample as that much worse (a
// step of one 6-bit unit turns a dark green grey, where a light one barely
// changes): the seeding looks for the worst weighted miss and the Lloyd steps
// pull harder towards dark samples. Each sample still goes to its plainly
// nearest colour, as the colour search will pick it.
std::vector<std::array<int, 3>> quantise(const std::vector<Sample>& samples, const std::vector<std::array<int, 3>>& fixed,
                                         int free, double darkWeight = 0) {
    std::vector<std::array<int, 3>> centres = fixed;
    std::vector<double> scale(samples.size(), 1.0);
    for (size_t i = 0; i < samples.size(); ++i) {
        double y = 0.30 * samples[i].r + 0.55 * samples[i].g + 0.15 * samples[i].b;
        scale[i] = 1.0 + darkWeight * 16.0 / (4.0 + y);
    }
    std::vector<double> nearest(samples.size(), 1e30);
    auto account = [&](const std::array<int, 3>& c) {
        for (size_t i = 0; i < samples.size(); ++i)
            nearest[i] = std::min(nearest[i], scale[i] * dist2(samples[i].r, samples[i].g, samples[i].b, c));
    };
    for (const auto& c : centres) account(c);
    for (int k = 0; k < free; ++k) {
        size_t worst = 0;
        for (size_t i = 1; i < samples.size(); ++i)
            if (nearest[i] > nearest[worst]) worst = i;
        std::array<int, 3> c = {samples[worst].r, samples[worst].g, samples[worst].b};
        centres.push_back(c);
        account(c);
    }
    std::vector<int> owner(samples.size());
    for (int step = 0; step < 12; ++step) {
        std::vector<std::array<double, 4>> sum(centres.size(), {0, 0, 0, 0});
        for (size_t i = 0; i < samples.size(); ++i) {
            int best = 0, bestD = 1 << 30;
            for (size_t c = 0; c < centres.size(); ++c) {
                int d = dist2(samples[i].r, samples[i].g, samples[i].b, centres[c]);
                if (d < bestD) bestD = d, best = int(c);
            }
            owner[i] = best;
            // A sample far from its colour pulls harder, which keeps the worst case down.
            double w = samples[i].weight * (1.0 + scale[i] * bestD / 4.0);
            sum[best][0] += w * samples[i].r, sum[best][1] += w * samples[i].g, sum[best][2] += w * samples[i].b;
            sum[best][3] += w;
        }
        for (size_t c = fixed.size(); c < centres.size(); ++c)
            if (sum[c][3] > 0)
                for (int k = 0; k < 3; ++k) centres[c][k] = int(std::lround(sum[c][k] / sum[c][3]));
    }
    return centres;
}

std::vector<Sample> toSamples(const std::map<uint32_t, double>& counts) {
    std::vector<Sample> s;
    for (const auto& [key, n] : counts) s.push_back({int(key & 63), int(key >> 8 & 63), int(key >> 16), n});
    return s;
}
void request(std::map<uint32_t, double>& counts, int r, int g, int b) { counts[uint32_t(r | g << 8 | b << 16)] += 1; }

// Luminance in 6-bit units, for ordering and duotones.
double luma(Rgb c) { return 0.30 * c.r + 0.55 * c.g + 0.15 * c.b; }

}  // namespace

// ---- 3D ---------------------------------------------------------------------------
// Entries 0..15: stone, warm grey, for the blob and surface scenes; 16..31:
// the ground, for the terrain: pale lichen-grey stone at the top, moss greens
// in the middle, brown soil at the bottom, each step a little darker than the
// last. Both ramps start from the same pale highlight (entry 17 repeats entry
// 1), not white: the terrain's lit slopes add up to 29 to every component,
// and a white highlight would bleach them. Entries 0 and 16 and everything
// above 31 are black, a colour no average of two ramp colours comes near, so
// enlarging the tile never leaves the ramps.
Palette buildTilePalette() {
    Palette p{};
    const Rgb highlight{48, 47, 41};
    setRamp(p, 1, 15, {{0, highlight}, {0.1, {43, 40, 36}}, {0.45, {30, 27, 23}}, {0.8, {16, 15, 13}}, {1, {8, 8, 7}}});
    const Rgb ground[15] = {highlight,    {44, 45, 35}, {39, 41, 29}, {34, 37, 22}, {29, 33, 15},
                            {25, 30, 12}, {21, 27, 10}, {18, 23, 8},  {15, 19, 7},  {14, 15, 7},
                            {13, 12, 5},  {11, 9, 4},   {9, 7, 3},    {7, 5, 2},    {5, 4, 1}};
    for (int i = 0; i < 15; ++i) setEntry(p, 17 + i, ground[i]);
    return p;
}

// What the shade table and the two fog tables ask of the 3D palette: every tile
// colour at 64 darkening and 64 lightening levels, and every palette colour
// mixed with grey (20,20,20) and with black at the 128 fog strengths. The fog
// requests depend on the palette itself, so the palette is quantised a few
// times, each time from the requests of the one before. Black and the fog grey
// are exact entries: they are the scenes' background colours.
Palette buildPalette3D(const Palette& tile) {
    // Tile colour c at ShadeTable row 0..127: rows below 64 darken, rows from 64 lighten.
    auto shaded = [&](int c, int row) {
        int r = tile[3 * c], g = tile[3 * c + 1], b = tile[3 * c + 2];
        if (row < 64) return std::array<int, 3>{r * 4 * row / 256, g * 4 * row / 256, b * 4 * row / 256};
        int up = 63 * 4 * (row - 64) / 256;
        return std::array<int, 3>{std::min(63, r + up), std::min(63, g + up), std::min(63, b + up)};
    };
    std::map<uint32_t, double> shade;
    for (int c = 0; c < 256; ++c)
        for (int row = 0; row < 128; ++row) {
            const auto [r, g, b] = shaded(c, row);
            request(shade, r, g, b);
        }
    const std::vector<std::array<int, 3>> fixed = {{0, 0, 0}, {20, 20, 20}};
    // The ground's dark greens and browns, shaded and fogged, must keep their
    // hue instead of falling to the nearest grey: dark requests weigh more.
    const double darkWeight = 1.0;
    Palette p{};
    // 240 up are handed out to pictures at run time. 240 is preset to the
    // wordmark's colour, which the 3D scenes give it; the rest stay black, so
    // that nothing drawn in them shows while this palette is still in the DAC
    // (the chapter card draws its emblem in 255 a frame before its fade-in).
    setEntry(p, 240, logoGrey);
    std::vector<std::array<int, 3>> centres = quantise(toSamples(shade), fixed, 240 - 2, darkWeight);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 240; ++i)
            for (int k = 0; k < 3; ++k) p[3 * i + k] = uint8_t(centres[i][k]);
        std::map<uint32_t, double> all = shade;
        for (int fogGrey : {20, 0})
            for (int row = 0; row < 128; ++row) {
                int b = 2 * row + 1, a = 255 - b;
                for (int c = 0; c < 256; ++c)
                    request(all, (p[3 * c] * a + fogGrey * b) / 256, (p[3 * c + 1] * a + fogGrey * b) / 256,
                            (p[3 * c + 2] * a + fogGrey * b) / 256);
            }
        centres = quantise(toSamples(all), fixed, 240 - 2, darkWeight);
    }
    // Order the entries for a readable swatch: black first, then greys, then
    // by hue, each family dark to light. The order decides only ties.
    std::sort(centres.begin(), centres.end(), [](const auto& x, const auto& y) {
        auto key = [](const std::array<int, 3>& c) {
            int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
            int family = 0;
            if (mx - mn > 3) {
                double h = std::atan2(std::sqrt(3.0) * (c[1] - c[2]), 2.0 * c[0] - c[1] - c[2]);
                family = 1 + int((h + 3.14159266) / (2 * 3.14159266) * 8) % 8;
            }
            return std::array<double, 2>{double(family), luma({double(c[0]), double(c[1]), double(c[2])})};
        };
        return key(x) < key(y);
    });
    // The origin card sets entry 239 to white before it shows the opening
    // landscape through this palette's indices, so 239 gets the colour the
    // ground's shades ask for least (a stone colour of the blob scenes), and
    // no white patch appears in the landscape's reflection.
    std::vector<long> groundUse(centres.size(), 0);
    for (int c = 17; c < 32; ++c)
        for (int row = 0; row < 128; ++row) {
            const auto [r, g, b] = shaded(c, row);
            size_t best = 0;
            for (size_t k = 1; k < centres.size(); ++k)
                if (dist2(r, g, b, centres[k]) <= dist2(r, g, b, centres[best])) best = k;
            ++groundUse[best];
        }
    size_t spare = 239;
    for (size_t k = 0; k < centres.size(); ++k) {
        bool background = centres[k] == fixed[0] || centres[k] == fixed[1];
        if (!background && groundUse[k] < groundUse[spare]) spare = k;
    }
    std::swap(centres[spare], centres[239]);
    for (int i = 0; i < 240; ++i)
        for (int k = 0; k < 3; ++k) p[3 * i + k] = uint8_t(centres[i][k]);
    return p;
}

// ---- title cards ----------------------------------------------------------------
// backdropImage values (1..45) are brightness levels: 1 is the empty sky, the
// soft glow climbs to 31, sharp lines add up to 14 more.

// Chapter card ("morvik zero", "dream", "dawn"): the night backdrop at 1..47,
// the right-hand panel (backdrop + 48) a window onto the coming dawn, a
// midnight frame, silver text, a violet ghost of the emblem behind a pale
// gold one.
Palette buildChapterPalette() {
    Palette p{};
    setRamp(p, 1, 47, {{0, indigo}, {0.35, violet}, {0.68, lavender}, {1, silver}});
    setRamp(p, 49, 47, {{0, {10, 5, 20}}, {0.35, {34, 14, 34}}, {0.68, peach}, {1, cream}});
    setEntry(p, 96, midnight);
    setEntry(p, 97, silver);
    setEntry(p, 98, {18, 11, 32});
    setEntry(p, 112, {9, 6, 22});
    setEntry(p, 128, {30, 14, 30});
    setEntry(p, 255, {63, 54, 36});
    return p;
}

// Subtitle card ("the kelmoor"): the night backdrop again, bluer, reaching
// silver-white by level 31 (entry 31 is also the colour of the words); the
// ring of discs lifts what it covers into a glowing violet ramp (+48), and the
// midnight ground into 144.
Palette buildSubtitlePalette() {
    Palette p{};
    setRamp(p, 1, 47, {{0, {3, 4, 14}}, {0.33, {14, 14, 36}}, {0.64, silver}, {1, white}});
    setRamp(p, 49, 47, {{0, {16, 8, 30}}, {0.4, {40, 22, 48}}, {0.75, {58, 46, 60}}, {1, white}});
    setEntry(p, 96, midnight);
    setEntry(p, 144, {20, 10, 32});
    return p;
}

// Origin card ("origin of destination"): entries 0..238 show the opening
// landscape's snapshot (drawn in palette3D indices) as a dim dawn reflection
// in dark water. Each 3D colour becomes a point on a plum-to-rose ramp at its
// own brightness, measured against the brightest of those entries so that the
// whole ramp is used, with a quarter of the colour's own tint kept so that
// entries of equal brightness stay apart. The ramp stays dark enough that the
// pale words crossing the reflection ("gin", "of", "destination", 243) stand
// out at least 4.5:1 in luminance even on its brightest patches. 0 is also
// the side bars and the dark lettering on the gold band 254.
Palette buildOriginPalette(const Palette& palette3D) {
    Palette p{};
    const std::vector<Stop> dawn = {{0, plum}, {0.45, {23, 7, 20}}, {0.75, {34, 13, 23}}, {1, {44, 19, 23}}};
    double brightest = 1;
    for (int i = 0; i < 239; ++i) brightest = std::max(brightest, luma(entry(palette3D, i)));
    for (int i = 0; i < 239; ++i) {
        const Rgb c = entry(palette3D, i);
        const double y = luma(c);
        const Rgb tone = rampAt(dawn, y / brightest);
        setEntry(p, i, {tone.r + 0.25 * (c.r - y), tone.g + 0.25 * (c.g - y), tone.b + 0.25 * (c.b - y)});
    }
    setEntry(p, 0, plum);
    setEntry(p, 239, white);  // the card sets it to white itself
    setEntry(p, 241, rose);
    setEntry(p, 242, {34, 8, 22});
    setEntry(p, 243, {63, 62, 56});
    setEntry(p, 254, {58, 47, 28});
    return p;
}

// Part card ("part 2", the dawn at its height): the bump-lit picture (+1) at
// 1..64, a sunrise that glows from deep wine through ember red to a gold core
// in the last dozen entries, where the light is brightest; the words (240,
// near white) cross the picture where it is no brighter than ember, which
// keeps them at least 4.5:1 in luminance. The backdrop strip (+80) is in
// ochre and rose at 81..125, the ring's discs take the ramp's ember above
// row 40 (entry 51) and a dimmer wine in the reflection (70).
Palette buildPartPalette() {
    Palette p{};
    setEntry(p, 0, umber);
    setRamp(p, 1, 64,
            {{0, umber}, {0.40, {20, 5, 12}}, {0.66, {35, 10, 16}}, {0.82, {44, 15, 12}}, {0.9, {55, 29, 12}},
             {0.95, {61, 42, 17}}, {1, {63, 54, 30}}});
    setEntry(p, 70, {30, 10, 16});
    setRamp(p, 81, 45, {{0, {12, 4, 10}}, {0.4, {34, 14, 22}}, {0.75, {54, 34, 22}}, {1, {63, 56, 38}}});
    setEntry(p, 240, {63, 63, 58});
    return p;
}

// ---- picture slides --------------------------------------------------------------
// Night turning to dawn across the three slides: violet, rose, gold. 0..63
// show the bump-lit picture (0 is also the letterbox), 64 the drop shadows,
// 66..110 the inset window onto the backdrop, 240 the figure's own colour.
Palette buildSlidePalette(int slide, const MaskPicture& image) {
    struct Look {
        std::vector<Stop> relief, window;
        Rgb shadow;
    };
    const Look looks[3] = {
        {{{0, black}, {0.3, indigo}, {0.65, violet}, {1, lavender}},
         {{0, {4, 6, 16}}, {0.5, {16, 24, 42}}, {1, {50, 58, 63}}},
         {8, 6, 20}},
        {{{0, black}, {0.3, plum}, {0.7, rose}, {1, peach}},
         {{0, {10, 4, 12}}, {0.5, {36, 22, 36}}, {1, {63, 54, 50}}},
         {18, 5, 14}},
        {{{0, black}, {0.3, {16, 7, 4}}, {0.7, ochre}, {1, gold}},
         {{0, {12, 5, 8}}, {0.5, {44, 20, 26}}, {1, {63, 50, 46}}},
         {20, 10, 4}},
    };
    const Look& look = looks[slide];
    Palette p{};
    setRamp(p, 0, 64, look.relief);
    setEntry(p, 64, look.shadow);
    setEntry(p, 65, look.window.front().colour);
    setRamp(p, 66, 45, look.window);
    setEntry(p, 240, {double(image.red), double(image.green), double(image.blue)});
    return p;
}

// ---- closing card ---------------------------------------------------------------
// "all beauty destroy": a dusk of violet and rose with gold rings. Flat colours
// at the entries the card names, the backdrop at 1..45; every other entry is a
// step on the way to black for the dissolve, which darkens each colour of
// this palette and looks the result up in it.
Palette buildClosingPalette() {
    Palette p{};
    std::array<bool, 256> fixed{};
    auto fix = [&](int i, Rgb c) { setEntry(p, i, c), fixed[i] = true; };
    fix(0, black);
    setRamp(p, 1, 45, {{0, {6, 3, 12}}, {0.4, {26, 12, 32}}, {0.75, {48, 30, 42}}, {1, {62, 50, 50}}});
    for (int i = 1; i <= 45; ++i) fixed[i] = true;
    fix(46, {63, 54, 58});   // "beauty"
    fix(47, {44, 40, 36});   // wordmark
    fix(48, {40, 36, 46});   // caption
    fix(240, {60, 50, 30});  // ring stamps over the right-hand panel
    fix(241, {5, 3, 10});    // ground
    fix(242, {54, 52, 60});  // "all"
    fix(244, {36, 14, 26});  // box behind "destroy"
    fix(245, {63, 56, 50});  // "destroy"
    fix(246, {56, 40, 20});  // the rule under "beauty"
    fix(248, {50, 32, 10});  // outermost ring, deep amber under the pale words
    fillDarkeningEntries(p, fixed);
    return p;
}

void fillDarkeningEntries(Palette& p, const std::array<bool, 256>& fixed) {
    std::vector<std::array<int, 3>> fixedColours;
    std::vector<int> freeSlots;
    for (int i = 0; i < 256; ++i) {
        if (fixed[i])
            fixedColours.push_back({p[3 * i], p[3 * i + 1], p[3 * i + 2]});
        else
            freeSlots.push_back(i);
    }
    for (int round = 0; round < 3; ++round) {
        std::map<uint32_t, double> counts;
        for (int r = 0; r < 128; ++r) {
            int g = 254 - 2 * r;
            for (int c = 0; c < 256; ++c) request(counts, p[3 * c] * g >> 8, p[3 * c + 1] * g >> 8, p[3 * c + 2] * g >> 8);
        }
        auto centres = quantise(toSamples(counts), fixedColours, int(freeSlots.size()));
        std::vector<std::array<int, 3>> added(centres.begin() + long(fixedColours.size()), centres.end());
        std::sort(added.begin(), added.end(), [](const auto& x, const auto& y) {
            return luma({double(x[0]), double(x[1]), double(x[2])}) < luma({double(y[0]), double(y[1]), double(y[2])});
        });
        for (size_t k = 0; k < freeSlots.size(); ++k)
            for (int j = 0; j < 3; ++j) p[3 * freeSlots[k] + j] = uint8_t(added[k][j]);
    }
}

}  // namespace art
