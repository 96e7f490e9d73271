// Reads the PCM of a 16-bit stereo WAV file written by any of the players the
// tests compare against: the data chunk, wherever it is.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Interleaved left/right samples; `rate` is the fmt chunk's rate (0 when none).
inline std::vector<int16_t> readWav(const std::filesystem::path& path, uint32_t& rate) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
    std::vector<int16_t> out;
    rate = 0;
    auto u32 = [&b](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = u32(at + 4);
        if (!std::memcmp(&b[at], "fmt ", 4) && at + 16 <= b.size()) rate = u32(at + 12);
        if (!std::memcmp(&b[at], "data", 4)) {
            size_t n = std::min<size_t>(size, b.size() - at - 8) / 2;
            out.resize(n);
            for (size_t i = 0; i < n; ++i) out[i] = int16_t(b[at + 8 + 2 * i] | b[at + 9 + 2 * i] << 8);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}
