#include "tools/music/s3m_write.h"

#include <cstring>

namespace music {
namespace {

// Header constants of the show's module.
constexpr uint16_t kTrackerVersion = 0x1320;  // Scream Tracker 3.20
constexpr uint16_t kSampleFormat = 2;         // unsigned sample bytes
constexpr uint8_t kSpeed = 6;                 // ticks per row
constexpr uint8_t kTempo = 133;               // 133 beats a minute at 4 rows a beat
constexpr uint8_t kGlobalVolume = 64;
constexpr uint8_t kMasterVolume = 0x80 | 54;  // stereo flag + mixing volume, for other players (the show reads neither)
constexpr uint8_t kUltraClick = 16;           // GUS click removal, 16 voices
constexpr uint16_t kC2Speed = 8363;
constexpr int kOrderEntries = 30;
constexpr uint8_t kDefaultPanMarker = 252;             // the order list carries two end markers
// Channel settings: left 1, right 1, left 2, right 2, ... (0..7 left, 8..15 right).
constexpr uint8_t kChannelSettings[kChannels] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14};

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// Pads to the next paragraph (16 bytes) with the given byte.
void align16(std::vector<uint8_t>& b, uint8_t fill) {
    while (b.size() % 16) b.push_back(fill);
}

std::vector<uint8_t> packPattern(const Pattern& p) {
    std::vector<uint8_t> data(2, 0);  // packed length, filled in below
    for (int row = 0; row < kRows; ++row) {
        for (int ch = 0; ch < kChannels; ++ch) {
            const Cell& c = p.cells[row][ch];
            if (c.empty()) continue;
            uint8_t mask = static_cast<uint8_t>(ch);
            if (c.note != 255 || c.instrument != 0) mask |= 0x20;
            if (c.volume != 255) mask |= 0x40;
            if (c.command != cmdNone) mask |= 0x80;
            data.push_back(mask);
            if (mask & 0x20) { data.push_back(c.note); data.push_back(c.instrument); }
            if (mask & 0x40) data.push_back(c.volume);
            if (mask & 0x80) { data.push_back(c.command); data.push_back(c.param); }
        }
        data.push_back(0);  // end of row
    }
    put16(data, 0, static_cast<uint32_t>(data.size()));  // the length counts itself
    return data;
}

}  // namespace

bool writeS3m(const Song& song, const std::vector<Sample>& samples, const std::vector<std::string>& sampleNames,
              std::vector<uint8_t>& out, std::string& error) {
    const size_t nIns = song.instruments.size(), nPat = song.patterns.size();
    if (samples.size() != nIns || sampleNames.size() != nIns) { error = "one sample per instrument"; return false; }
    if (song.orders.size() + 2 != kOrderEntries) {
        error = "the order list must hold 28 patterns (it holds " + std::to_string(song.orders.size()) + ")";
        return false;
    }
    uint64_t blocks = 0;
    for (const Sample& s : samples) {
        if (s.data.empty()) { error = "an instrument has no sample"; return false; }
        if (s.looped && (s.loopEnd != s.data.size() || s.loopBegin + 2 >= s.loopEnd)) {
            error = "a loop must end at the sample's end and hold more than two bytes";
            return false;
        }
        blocks += cardBlocksFor(s.data.size());
    }
    if (blocks > cardBlocks) { error = "the samples need more card memory than the card has"; return false; }

    out.assign(0x60, 0);
    std::memcpy(out.data(), song.title.data(), std::min<size_t>(song.title.size(), 27));
    out[0x1C] = 0x1A;
    out[0x1D] = 16;  // type: S3M module
    put16(out, 0x20, kOrderEntries);
    put16(out, 0x22, static_cast<uint32_t>(nIns));
    put16(out, 0x24, static_cast<uint32_t>(nPat));
    put16(out, 0x26, 0);  // flags
    put16(out, 0x28, kTrackerVersion);
    put16(out, 0x2A, kSampleFormat);
    std::memcpy(&out[0x2C], "SCRM", 4);
    out[0x30] = kGlobalVolume;
    out[0x31] = kSpeed;
    out[0x32] = kTempo;
    out[0x33] = kMasterVolume;
    out[0x34] = kUltraClick;
    // 252: a table of 32 default pans follows the parapointers, for the show and
    // players that apply stored pans; each byte is 0x20 (pan given) | position 0..15.
    out[0x35] = song.pans.empty() ? 0 : kDefaultPanMarker;
    for (int c = 0; c < 32; ++c) out[0x40 + c] = c < kChannels ? kChannelSettings[c] : 255;
    for (uint8_t o : song.orders) out.push_back(o);
    out.push_back(255);
    out.push_back(255);
    const size_t insPtrs = out.size();
    out.resize(out.size() + 2 * nIns + 2 * nPat, 0);
    const size_t patPtrs = insPtrs + 2 * nIns;
    if (!song.pans.empty()) {
        if (song.pans.size() != kChannels) { error = "one pan per channel"; return false; }
        for (int c = 0; c < 32; ++c) out.push_back(c < kChannels ? static_cast<uint8_t>(0x20 | (song.pans[c] & 15)) : 0);
    }
    align16(out, 0);

    // Instrument headers, 80 bytes each; their sample pointers are set later.
    std::vector<size_t> insAt;
    for (size_t i = 0; i < nIns; ++i) {
        insAt.push_back(out.size());
        put16(out, insPtrs + 2 * i, static_cast<uint32_t>(out.size() / 16));
        std::vector<uint8_t> h(80, 0);
        const Sample& s = samples[i];
        h[0] = 1;  // sampled instrument
        std::string file = song.instruments[i].name.substr(0, 12);
        std::memcpy(&h[1], file.data(), file.size());
        put32(h, 0x10, static_cast<uint32_t>(s.data.size()));
        put32(h, 0x14, s.looped ? s.loopBegin : 0);
        put32(h, 0x18, s.looped ? s.loopEnd : 0);
        h[0x1C] = song.instruments[i].volume;
        h[0x1F] = s.looped ? 1 : 0;
        put32(h, 0x20, kC2Speed);
        std::string name = sampleNames[i].substr(0, 27);
        std::memcpy(&h[0x30], name.data(), name.size());
        std::memcpy(&h[0x4C], "SCRS", 4);
        out.insert(out.end(), h.begin(), h.end());
        align16(out, 0);
    }
    for (size_t p = 0; p < nPat; ++p) {
        put16(out, patPtrs + 2 * p, static_cast<uint32_t>(out.size() / 16));
        auto packed = packPattern(song.patterns[p]);
        out.insert(out.end(), packed.begin(), packed.end());
        align16(out, 0);
    }
    // Sample data. The card upload reads one byte past a sample without loop, so
    // every sample is followed by at least one silent byte (128).
    for (size_t i = 0; i < nIns; ++i) {
        if (out.size() / 16 > 0xFFFF) { error = "sample data past the first megabyte"; return false; }
        put16(out, insAt[i] + 0x0E, static_cast<uint32_t>(out.size() / 16));
        out.insert(out.end(), samples[i].data.begin(), samples[i].data.end());
        out.push_back(128);
        align16(out, 128);
    }
    return true;
}

}  // namespace music
