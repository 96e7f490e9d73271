// Reads back the 8-bit indexed PNGs that `morvik --png` writes, and hashes a
// frame so that a whole picture can be compared in one value.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct IndexedFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // width * height palette indices
    std::vector<uint8_t> palette;  // 3 bytes an entry, 8-bit components, as stored
};

namespace indexed_png {
inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
}

// False for anything but an 8-bit colour-type-3 PNG whose rows are unfiltered
// (the only kind the frame writer makes).
inline bool readIndexedPng(const std::string& path, IndexedFrame& frame) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> d{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (d.size() < 8 || d[1] != 'P' || d[2] != 'N' || d[3] != 'G') return false;
    std::vector<uint8_t> packed;
    for (size_t i = 8; i + 12 <= d.size();) {
        const uint32_t n = indexed_png::be32(&d[i]);
        if (i + 12 + n > d.size()) return false;
        const std::string type(d.begin() + i + 4, d.begin() + i + 8);
        const uint8_t* body = &d[i + 8];
        if (type == "IHDR") {
            frame.width = static_cast<int>(indexed_png::be32(body));
            frame.height = static_cast<int>(indexed_png::be32(body + 4));
            if (body[8] != 8 || body[9] != 3 || frame.width <= 0 || frame.height <= 0 || frame.width > 4096 ||
                frame.height > 4096)
                return false;
        } else if (type == "PLTE") {
            frame.palette.assign(body, body + n);
        } else if (type == "IDAT") {
            packed.insert(packed.end(), body, body + n);
        }
        i += 12 + n;
    }
    const size_t rowBytes = static_cast<size_t>(frame.width) + 1;
    std::vector<uint8_t> raw(rowBytes * frame.height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (raw.empty() || uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return false;
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        if (raw[y * rowBytes] != 0) return false;
        std::copy_n(&raw[y * rowBytes + 1], frame.width, &frame.pixels[static_cast<size_t>(y) * frame.width]);
    }
    return true;
}

// 64-bit FNV-1a over the indices and then the palette, as 16 hex digits:
// integer arithmetic on the frame's own bytes, so no compiler or flag changes it.
inline std::string frameHash(const IndexedFrame& frame) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const std::vector<uint8_t>* bytes : {&frame.pixels, &frame.palette})
        for (uint8_t b : *bytes) h = (h ^ b) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}
