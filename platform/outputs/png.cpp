/*
 * Encodes a picture in memory as a complete PNG and hands the bytes to writeWholeFile in one call.
 * Both public writers first copy their input into tightly packed rows, then pass these to
 * writePng, which adds the filter bytes, compresses the lot at once and wraps it in chunks. No
 * state is kept between calls, and a failure comes back as false with its reason in `why`.
 */
#include "platform/outputs/png.h"

#include <zlib.h>

#include <vector>

#include "platform/outputs/files.h"

namespace {
// High byte first, the order PNG uses for its integers; push_back keeps the low eight bits of each
// shifted value.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v >> 24);
    out.push_back(v >> 16);
    out.push_back(v >> 8);
    out.push_back(v);
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because a chunk's CRC covers its type and data but not
    // its length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

// rows: height rows of `rowBytes` bytes, each to be prefixed with filter type 0.
bool writePng(const std::string& path, int width, int height, uint8_t colourType, const std::vector<uint8_t>& rows,
              size_t rowBytes, const std::vector<uint8_t>* plte, std::string* why) {
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rows.begin() + y * rowBytes, rows.begin() + (y + 1) * rowBytes);
    }
    // The worst-case size, so compress2 cannot run out of room; it then sets packedSize to the
    // real length, to which `packed` is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        if (why) *why = "compression failed";
        return false;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.push_back(8);           // bit depth
    ihdr.push_back(colourType);  // 3 indexed, 2 RGB
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    chunk(out, "IHDR", ihdr);
    if (plte) chunk(out, "PLTE", *plte);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return writeWholeFile(path, out.data(), out.size(), why);
}
}

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels, int pitch,
                     const uint8_t* palette6, int entries, std::string* why) {
    std::vector<uint8_t> plte;
    for (int i = 0; i < entries * 3; ++i) {
        // The mask keeps the shift within a byte: 32 becomes 128 | 2 = 130.
        uint8_t c = palette6[i] & 63;
        plte.push_back(static_cast<uint8_t>((c << 2) | (c >> 4)));  // 6-bit to 8-bit, 63 -> 255
    }
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height);
    // Source rows start `pitch` bytes apart, so bytes beyond `width` are left out.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rows[y * width + x] = pixels[y * pitch + x];
    return writePng(path, width, height, 3, rows, width, &plte, why);
}

bool writeRgbPng(const std::string& path, int width, int height, const uint8_t* rgb, std::string* why) {
    std::vector<uint8_t> rows(rgb, rgb + static_cast<size_t>(width) * height * 3);
    return writePng(path, width, height, 2, rows, static_cast<size_t>(width) * 3, nullptr, why);
}
