/*
 * Gathers the embedded art into one list of Pictures, each with its own pixel indices and 6-bit
 * palette, and writes that list twice: as one PNG a picture, and drawn together on an RGB sheet.
 * exportAssets makes the folder first because the other writes go into it. It stops at the first
 * failure with a line on stderr, and nothing here removes the files written before that. The
 * helpers copy the embedded arrays, so shifting or flattening pixel values leaves the originals as
 * they were.
 */
#include "app/export_assets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/art.h"
#include "assets/show_module.h"
#include "platform/outputs/files.h"
#include "platform/outputs/png.h"

// Every embedded picture is written as an indexed PNG: index images through the
// palette they are shown with, MaskImages and stamps in their own colour on
// black, the backdrop and the font white on black; every palette as a 16x16
// swatch of its entries; and one contact sheet, sheet.png, with all of them
// labelled in the show's own font.
namespace {

// Two entries of red, green and blue. 63 is the largest 6-bit value, so index 1 is full white.
const uint8_t blackWhite[6] = {0, 0, 0, 63, 63, 63};

struct Picture {
    const char* name;   // file name and symbol
    const char* label;  // in the font's characters
    int width, height;
    // Row by row, one byte a pixel. Each value must be below palette.size() / 3, because
    // composeSheet looks it up without a check.
    std::vector<uint8_t> pixels;  // indices into palette
    std::vector<uint8_t> palette;  // 6-bit entries
    // A whole-number enlargement, used for the sheet alone; the picture's own PNG keeps width by
    // height.
    int scale;                     // on the contact sheet
};

// 768 bytes are 256 entries of three, so the array behind p must hold a full palette.
std::vector<uint8_t> paletteOf(const unsigned char* p) { return std::vector<uint8_t>(p, p + 768); }

Picture indexImage(const char* name, const char* label, const unsigned char* data, int w, int h,
                   const unsigned char* palette, int add, int scale) {
    Picture p{name, label, w, h, std::vector<uint8_t>(data, data + size_t(w) * h), paletteOf(palette), scale};
    // Moves the picture to another run of palette entries: with add 16, index 3 becomes 19. The
    // cast wraps sums above 255.
    for (uint8_t& v : p.pixels) v = uint8_t(v + add);
    return p;
}

// A MaskImage in its own colour on black.
Picture maskImage(const char* name, const char* label, const unsigned char* image, int scale) {
    // Width and height are stored low byte first: bytes 64 and 1 give 64 + 256 = 320.
    int w = image[0] | image[1] << 8, h = image[2] | image[3] << 8;
    // Bytes 4 to 6 hold the colour, which becomes entry 1 after black; the pixels start at byte 8.
    Picture p{name, label, w, h, std::vector<uint8_t>(image + 8, image + 8 + size_t(w) * h), {0, 0, 0, image[4], image[5], image[6]},
              scale};
    // The palette built above has two entries, so any nonzero value has to become 1 or it would
    // index past the end.
    for (uint8_t& v : p.pixels) v = v ? 1 : 0;
    return p;
}

Picture oneBit(const char* name, const char* label, const unsigned char* data, int w, int h, bool packed, int scale) {
    Picture p{name, label, w, h, std::vector<uint8_t>(size_t(w) * h), std::vector<uint8_t>(blackWhite, blackWhite + 6), scale};
    // Packed data holds eight pixels a byte, leftmost in the top bit: pixel 10 is bit 5 of byte 1.
    // The count runs on from row to row without padding, which suits a width that divides by 8,
    // such as 320.
    for (int i = 0; i < w * h; ++i) p.pixels[i] = packed ? (data[i / 8] >> (7 - i % 8) & 1) : (data[i] ? 1 : 0);
    return p;
}

// 16 entries a row, 8x8 pixels an entry.
Picture swatch(const char* name, const char* label, const unsigned char* palette) {
    Picture p{name, label, 128, 128, std::vector<uint8_t>(128 * 128), paletteOf(palette), 1};
    // The pixel at x 20, y 9 lies in row 1, column 2 of the grid and gets index 1 * 16 + 2 = 18.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) p.pixels[y * 128 + x] = uint8_t((y / 8) * 16 + x / 8);
    return p;
}

// The order here is the order on the sheet. Each name becomes a file name, so two pictures may not
// share one, and none may be called "sheet", which the contact sheet would overwrite.
std::vector<Picture> allPictures() {
    std::vector<Picture> v;
    v.push_back(oneBit("backdropBitmap", "backdrop bitmap", backdropBitmap, 320, 200, true, 1));
    v.push_back(indexImage("tileImage", "tile image, stone ramp", tileImage, 64, 64, tilePalette, 0, 2));
    v.push_back(indexImage("tileImageAlt", "tile image, moss ramp", tileImage, 64, 64, tilePalette, 16, 2));
    v.push_back(maskImage("slideImage0", "slide 0", slideImage0, 1));
    v.push_back(maskImage("slideImage1", "slide 1", slideImage1, 1));
    v.push_back(maskImage("slideImage2", "slide 2", slideImage2, 1));
    v.push_back(maskImage("chapterEmblem", "chapter emblem", chapterEmblem, 2));
    v.push_back(maskImage("cornerLogo", "corner logo", cornerLogo, 2));
    v.push_back(maskImage("closingCaption", "closing caption", closingCaption, 2));
    v.push_back(oneBit("fontImage", "font image", fontImage, 320, 6, false, 2));
    v.push_back(oneBit("discStamp11", "disc stamp", discStamp11, 11, 11, false, 4));
    v.push_back(oneBit("lensStamp9", "lens stamp", lensStamp9, 9, 9, false, 4));
    v.push_back(swatch("tilePalette", "tile palette", tilePalette));
    v.push_back(swatch("palette3D", "palette 3d", palette3D));
    v.push_back(swatch("chapterPalette", "chapter palette", chapterPalette));
    v.push_back(swatch("subtitlePalette", "subtitle palette", subtitlePalette));
    v.push_back(swatch("originPalette", "origin palette", originPalette));
    v.push_back(swatch("partPalette", "part palette", partPalette));
    v.push_back(swatch("slidePalette0", "slide palette 0", slidePalette0));
    v.push_back(swatch("slidePalette1", "slide palette 1", slidePalette1));
    v.push_back(swatch("slidePalette2", "slide palette 2", slidePalette2));
    v.push_back(swatch("closingPalette", "closing palette", closingPalette));
    return v;
}

// ---- contact sheet -------------------------------------------------------------
constexpr int sheetWidth = 960, margin = 16, labelScale = 2, labelHeight = 6 * labelScale + 6;

struct Sheet {
    int height;
    std::vector<uint8_t> rgb;
    // Clips to the canvas, so callers may draw past an edge without checking.
    void put(int x, int y, const uint8_t* c6) {
        if (x < 0 || y < 0 || x >= sheetWidth || y >= height) return;
        uint8_t* p = &rgb[(size_t(y) * sheetWidth + x) * 3];
        // Widens 6 bits to 8 by repeating the top bits at the bottom, so that 63 becomes 255 and
        // not 252, while 0 stays 0.
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(c6[k] << 2 | c6[k] >> 4);
    }
};

// The label in the show's font, each glyph pixel a labelScale square. Characters
// outside the font's set advance without drawing.
void drawLabel(Sheet& s, int x, int y, const char* text) {
    static const uint8_t ink[3] = {50, 52, 58};
    for (; *text; ++text, x += 6 * labelScale) {
        const char* at = std::strchr(fontCharset, *text);
        if (!at || !*text) continue;
        // A character's position in fontCharset is also its cell in the font strip: position 3
        // starts at column 24.
        int cell = int(at - fontCharset);
        // Cells are 8 columns wide but the text advances by 6, so neighbours overlap; as only set
        // pixels are drawn, a later glyph does not erase an earlier one.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c)
                if (fontImage[r * 320 + 8 * cell + c])
                    for (int k = 0; k < labelScale * labelScale; ++k)
                        s.put(x + c * labelScale + k % labelScale, y + r * labelScale + k / labelScale, ink);
    }
}

std::vector<uint8_t> composeSheet(const std::vector<Picture>& pictures, int* heightOut) {
    // Flow layout: left to right, a new row when the next picture would not fit.
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = margin, y = margin, rowHeight = 0;
    for (const Picture& p : pictures) {
        // The label can be the wider part: "disc stamp" takes 10 * 12 = 120 pixels, its picture 11
        // * 4 = 44.
        int w = std::max(p.width * p.scale, int(std::strlen(p.label)) * 6 * labelScale);
        int h = p.height * p.scale + labelHeight;
        // The test on x keeps a picture too wide for any row from leaving an empty row above it.
        if (x + w > sheetWidth - margin && x > margin) x = margin, y += rowHeight + margin, rowHeight = 0;
        places.push_back({x, y});
        x += w + margin;
        rowHeight = std::max(rowHeight, h);
    }
    // The height is known only once everything is placed, which is why drawing needs a second
    // pass.
    Sheet s{y + rowHeight + margin, {}};
    s.rgb.assign(size_t(sheetWidth) * s.height * 3, 0);
    static const uint8_t ground[3] = {10, 10, 13};
    for (int py = 0; py < s.height; ++py)
        for (int px = 0; px < sheetWidth; ++px) s.put(px, py, ground);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        drawLabel(s, places[i].x, places[i].y, p.label);
        int top = places[i].y + labelHeight;
        // Integer division repeats source pixels: at scale 2, columns 6 and 7 both read source
        // column 3.
        for (int py = 0; py < p.height * p.scale; ++py)
            for (int px = 0; px < p.width * p.scale; ++px)
                s.put(places[i].x + px, top + py, &p.palette[3 * p.pixels[size_t(py / p.scale) * p.width + px / p.scale]]);
    }
    *heightOut = s.height;
    return s.rgb;
}

}  // namespace

bool exportAssets(const std::string& dir) {
    if (!makeDirectories(dir)) {
        std::fprintf(stderr, "morvik: --export-assets: cannot create the folder %s\n", dir.c_str());
        return false;
    }
    const std::vector<Picture> pictures = allPictures();
    for (const Picture& p : pictures) {
        std::string path = dir + "/" + p.name + ".png";
        if (!writeIndexedPng(path, p.width, p.height, p.pixels.data(), p.width, p.palette.data(), int(p.palette.size() / 3))) {
            std::fprintf(stderr, "morvik: --export-assets: cannot write %s\n", path.c_str());
            return false;
        }
    }
    int height = 0;
    std::vector<uint8_t> sheet = composeSheet(pictures, &height);
    if (!writeRgbPng(dir + "/sheet.png", sheetWidth, height, sheet.data())) {
        std::fprintf(stderr, "morvik: --export-assets: cannot write %s/sheet.png\n", dir.c_str());
        return false;
    }
    // A module of size 0 is skipped and still counts as success.
    if (showModuleSize && !writeWholeFile(dir + "/show.s3m", showModule, showModuleSize)) {
        std::fprintf(stderr, "morvik: --export-assets: cannot write %s/show.s3m\n", dir.c_str());
        return false;
    }
    return true;
}
