// A tiny S3M writer for the tests: modules are described in code, cell by cell.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builds S3M files in memory from modules described as C++ values. writeModule lays down a fixed
// header, the order list and two pointer tables, then each instrument header with its sample, then
// the patterns, whose cells packPattern encodes. The tables are reserved as zeros and filled in
// once each block's position is known. Positions are stored in units of 16 bytes, so each block is
// aligned before its position is taken.
struct TestCell {
    int row, channel;
    int note = -1;        // raw S3M note byte (octave << 4 | semitone), 254, 255; -1 = none
    int instrument = 0;   // written with the note
    int volume = -1;      // -1 = none
    int command = -1;     // 1 = A .. 26 = Z; -1 = none
    int parameter = 0;
};

struct TestInstrument {
    std::vector<uint8_t> data;  // raw sample bytes (unsigned 8-bit unless flags say otherwise)
    // An explicit value goes into the header unchanged, even when it disagrees with the size of
    // data.
    uint32_t length = 0xFFFFFFFF;  // header length; default: data size (in samples)
    bool looped = false;
    uint32_t loopBegin = 0, loopEnd = 0;
    uint8_t volume = 64;
    uint8_t flags = 0;     // extra header flag bits (2 stereo, 4 16-bit)
    uint8_t packing = 0;   // 4 = ADPCM
    uint32_t c2Speed = 8363;
    uint8_t type = 1;
};

struct TestModule {
    std::string title = "test";
    std::vector<uint8_t> orders = {0, 255};
    std::vector<TestInstrument> instruments = {TestInstrument{{128, 140, 150, 160}}};
    std::vector<std::vector<TestCell>> patterns = {{}};
    uint8_t channelSettings[32];
    uint8_t speed = 6, tempo = 125;
    uint8_t globalVolume = 64;
    uint16_t songFlags = 0;          // header flags: 0x10 Amiga limits, 0x40 fast volume slides
    uint16_t trackerVersion = 0x1320;
    uint8_t masterVolume = 0xB0;  // stereo
    uint16_t sampleFormat = 2;    // unsigned
    bool defaultPans = false;
    uint8_t pans[32] = {};

    TestModule() {
        std::memset(channelSettings, 255, sizeof channelSettings);
        // Channels 0 to 3 get 0, 1, 8 and 9, two left and two right; the others stay 255, unused.
        for (int c = 0; c < 4; c++) channelSettings[c] = static_cast<uint8_t>(c < 2 ? c : c + 6);
    }
};

// The packed pattern data (without the length word) of one pattern.
inline std::vector<uint8_t> packPattern(const std::vector<TestCell>& cells) {
    std::vector<uint8_t> out;
    for (int row = 0; row < 64; row++) {
        for (const TestCell& c : cells) {
            // Scanning the whole list for each row lets cells come in any order; those sharing a
            // row keep their list order, and a row outside 0 to 63 is dropped.
            if (c.row != row) continue;
            uint8_t mask = static_cast<uint8_t>(c.channel & 31);
            if (c.note >= 0 || c.instrument) mask |= 0x20;
            if (c.volume >= 0) mask |= 0x40;
            if (c.command >= 0) mask |= 0x80;
            out.push_back(mask);
            if (mask & 0x20) {
                // Note and instrument share one mask bit, so an instrument alone still needs a
                // note byte, 255 for empty. Channel 1 with note 0x40, instrument 1 and volume 32
                // packs to 61 40 01 20 in hex.
                out.push_back(static_cast<uint8_t>(c.note >= 0 ? c.note : 255));
                out.push_back(static_cast<uint8_t>(c.instrument));
            }
            if (mask & 0x40) out.push_back(static_cast<uint8_t>(c.volume));
            if (mask & 0x80) {
                out.push_back(static_cast<uint8_t>(c.command));
                out.push_back(static_cast<uint8_t>(c.parameter));
            }
        }
        // A zero byte ends each row, so a pattern without cells packs to 64 zeros.
        out.push_back(0);
    }
    return out;
}

inline std::vector<uint8_t> writeModule(const TestModule& m) {
    std::vector<uint8_t> f(0x60, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        f[at] = v & 255;
        f[at + 1] = (v >> 8) & 255;
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    auto align = [&] { f.resize((f.size() + 15) & ~size_t{15}, 0); };
    // Stopping at 27 characters leaves the last of the 28 title bytes zero.
    std::memcpy(f.data(), m.title.data(), std::min<size_t>(m.title.size(), 27));
    f[0x1C] = 0x1A;
    f[0x1D] = 16;
    put16(0x20, static_cast<uint32_t>(m.orders.size()));
    put16(0x22, static_cast<uint32_t>(m.instruments.size()));
    put16(0x24, static_cast<uint32_t>(m.patterns.size()));
    put16(0x26, m.songFlags);
    put16(0x28, m.trackerVersion);
    put16(0x2A, m.sampleFormat);
    std::memcpy(&f[0x2C], "SCRM", 4);
    f[0x30] = m.globalVolume;
    f[0x31] = m.speed;
    f[0x32] = m.tempo;
    f[0x33] = m.masterVolume;
    f[0x35] = m.defaultPans ? 252 : 0;
    std::memcpy(&f[0x40], m.channelSettings, 32);
    for (uint8_t o : m.orders) f.push_back(o);
    // Kept as an offset, since growing f can move its storage.
    const size_t insPointers = f.size();
    f.resize(f.size() + 2 * m.instruments.size(), 0);
    const size_t patPointers = f.size();
    f.resize(f.size() + 2 * m.patterns.size(), 0);
    if (m.defaultPans) f.insert(f.end(), m.pans, m.pans + 32);
    for (size_t i = 0; i < m.instruments.size(); i++) {
        const TestInstrument& in = m.instruments[i];
        align();
        const size_t h = f.size();
        // With the default module the tables end at 0x66, so the first header lands at 0x70 and 7
        // is stored.
        put16(insPointers + 2 * i, static_cast<uint32_t>(h / 16));
        f.resize(h + 0x50, 0);
        f[h] = in.type;
        uint32_t samples = in.length;
        if (samples == 0xFFFFFFFF) {
            // The length counts sample frames, not bytes: 8 bytes of 16-bit stereo give 2.
            samples = static_cast<uint32_t>(in.data.size());
            if (in.flags & 4) samples /= 2;
            if (in.flags & 2) samples /= 2;
            // ADPCM data opens with a 16-byte table, then holds two samples per byte, so 20 bytes
            // give 8; data must have at least 16 bytes.
            if (in.packing == 4) samples = static_cast<uint32_t>((in.data.size() - 16) * 2);
        }
        put32(h + 0x10, samples);
        put32(h + 0x14, in.loopBegin);
        put32(h + 0x18, in.loopEnd);
        f[h + 0x1C] = in.volume;
        f[h + 0x1E] = in.packing;
        f[h + 0x1F] = static_cast<uint8_t>((in.looped ? 1 : 0) | in.flags);
        put32(h + 0x20, in.c2Speed);
        std::memcpy(&f[h + 0x4C], "SCRS", 4);
        align();
        const size_t d = f.size();
        // The sample position has 24 bits, with its high byte stored ahead of the low word.
        f[h + 0x0D] = static_cast<uint8_t>((d / 16) >> 16);
        put16(h + 0x0E, static_cast<uint32_t>((d / 16) & 0xFFFF));
        f.insert(f.end(), in.data.begin(), in.data.end());
    }
    for (size_t p = 0; p < m.patterns.size(); p++) {
        align();
        put16(patPointers + 2 * p, static_cast<uint32_t>(f.size() / 16));
        std::vector<uint8_t> packed = packPattern(m.patterns[p]);
        const size_t at = f.size();
        f.resize(at + 2, 0);
        // The stored length includes its own two bytes: 66 for an empty pattern.
        put16(at, static_cast<uint32_t>(packed.size() + 2));
        f.insert(f.end(), packed.begin(), packed.end());
    }
    return f;
}
