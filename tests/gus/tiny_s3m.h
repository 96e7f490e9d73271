// Builds small S3M modules in code, for tests that need the engine to play.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

struct TinyCell {
    uint8_t row, channel, note, instrument;  // note: (octave << 4) | semitone, 255 none; instrument 0 none
    uint8_t volume = 255;                    // 255 none
    uint8_t command = 0, parameter = 0;      // command 0 none (1 = A ... 26 = Z)
};

struct TinyInstrument {
    std::vector<uint8_t> data;  // unsigned 8-bit
    uint32_t loopBegin = 0, loopEnd = 0;
    bool looped = false;
    uint8_t volume = 64;
};

inline std::vector<uint8_t> tinyS3m(uint8_t speed, uint8_t tempo, int channels, const std::vector<TinyInstrument>& instruments,
                                    const std::vector<std::vector<TinyCell>>& patterns,
                                    std::vector<uint8_t> orders = {}) {
    if (orders.empty())
        for (size_t p = 0; p < patterns.size(); ++p) orders.push_back(static_cast<uint8_t>(p));
    orders.push_back(255);
    if (orders.size() % 2) orders.push_back(255);
    std::vector<uint8_t> m(0x60, 0);
    auto put16 = [&m](size_t at, uint32_t v) {
        m[at] = static_cast<uint8_t>(v);
        m[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    std::memcpy(m.data(), "tiny", 4);
    m[0x1C] = 0x1A;
    m[0x1D] = 16;
    put16(0x20, static_cast<uint32_t>(orders.size()));
    put16(0x22, static_cast<uint32_t>(instruments.size()));
    put16(0x24, static_cast<uint32_t>(patterns.size()));
    put16(0x28, 0x1320);
    put16(0x2A, 2);
    std::memcpy(&m[0x2C], "SCRM", 4);
    m[0x30] = 64;
    m[0x31] = speed;
    m[0x32] = tempo;
    m[0x33] = 0xB0;
    for (int c = 0; c < 32; ++c) m[0x40 + c] = c < channels ? static_cast<uint8_t>(c < 16 ? c : 255) : 255;
    m.insert(m.end(), orders.begin(), orders.end());
    const size_t insPointers = m.size();
    m.resize(m.size() + 2 * instruments.size() + 2 * patterns.size(), 0);
    const size_t patPointers = insPointers + 2 * instruments.size();
    auto align = [&m] { m.resize((m.size() + 15) & ~size_t{15}, 0); };
    for (size_t i = 0; i < instruments.size(); ++i) {
        align();
        const size_t h = m.size();
        put16(insPointers + 2 * i, static_cast<uint32_t>(h >> 4));
        m.resize(h + 0x50, 0);
        const TinyInstrument& in = instruments[i];
        m[h] = 1;
        put32(h + 0x10, static_cast<uint32_t>(in.data.size()));
        put32(h + 0x14, in.loopBegin);
        put32(h + 0x18, in.loopEnd);
        m[h + 0x1C] = in.volume;
        m[h + 0x1F] = in.looped ? 1 : 0;
        put32(h + 0x20, 8363);
        std::memcpy(&m[h + 0x4C], "SCRS", 4);
        align();
        put16(h + 0x0E, static_cast<uint32_t>(m.size() >> 4));
        m.insert(m.end(), in.data.begin(), in.data.end());
    }
    for (size_t p = 0; p < patterns.size(); ++p) {
        align();
        const size_t at = m.size();
        put16(patPointers + 2 * p, static_cast<uint32_t>(at >> 4));
        m.resize(at + 2, 0);
        for (int row = 0; row < 64; ++row) {
            for (const TinyCell& c : patterns[p]) {
                if (c.row != row) continue;
                uint8_t mask = c.channel & 31;
                if (c.note != 255 || c.instrument) mask |= 0x20;
                if (c.volume != 255) mask |= 0x40;
                if (c.command) mask |= 0x80;
                m.push_back(mask);
                if (mask & 0x20) m.insert(m.end(), {c.note, c.instrument});
                if (mask & 0x40) m.push_back(c.volume);
                if (mask & 0x80) m.insert(m.end(), {c.command, c.parameter});
            }
            m.push_back(0);
        }
        put16(at, static_cast<uint32_t>(m.size() - at));
    }
    m.resize(m.size() + 16, 0);
    return m;
}
