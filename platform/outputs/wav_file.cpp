#include "platform/outputs/wav_file.h"

#include <bit>

namespace {
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// A stream's header cannot be rewritten at the end: its sizes say "unknown",
// as other programs that write WAV to a pipe do, and readers read to the end.
constexpr uint64_t unknownLength = ~0ull;

void header(uint8_t* h, uint32_t rate, uint64_t frames) {
    // Sizes are clamped to what the 32-bit fields can say (over 6.7 hours of sound).
    uint64_t data = frames * 4;
    uint32_t dataSize = data > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(data);
    uint32_t riffSize = 36 + dataSize;
    if (frames == unknownLength) dataSize = riffSize = 0xFFFFFFFFu;
    const char* tags = "RIFF....WAVEfmt ";
    for (int i = 0; i < 16; ++i) h[i] = static_cast<uint8_t>(tags[i]);
    put32(h + 4, riffSize);
    put32(h + 16, 16);        // format chunk size
    put16(h + 20, 1);         // PCM
    put16(h + 22, 2);         // stereo
    put32(h + 24, rate);
    put32(h + 28, rate * 4);  // bytes per second
    put16(h + 32, 4);         // bytes per frame
    put16(h + 34, 16);        // bits per sample
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    put32(h + 40, dataSize);
}
}

bool WavFile::open(const std::string& path, uint32_t sampleRate) {
    file.discard();
    if (!file.open(path)) return false;
    rate = sampleRate;
    frames = 0;
    streamed = !file.canRewrite();
    uint8_t h[44];
    header(h, rate, streamed ? unknownLength : 0);
    file.write(h, sizeof h);
    return true;
}

void WavFile::write(const int16_t* samples, uint32_t count) {
    if (!file.isOpen() || file.failed()) return;
    const size_t n = 2 * static_cast<size_t>(count);
    if constexpr (std::endian::native == std::endian::little) {
        // The samples are already in the file's byte order: one write.
        if (!file.write(samples, n * sizeof *samples)) return;
    } else {
        uint8_t buf[4096];
        size_t used = 0;
        for (size_t i = 0; i < n; ++i) {
            put16(buf + used, static_cast<uint16_t>(samples[i]));  // little-endian whatever the host
            used += 2;
            if (used == sizeof buf || i + 1 == n) {
                if (!file.write(buf, used)) return;
                used = 0;
            }
        }
    }
    frames += count;
}

bool WavFile::close() {
    if (!file.isOpen()) return !file.failed();
    if (!streamed) {
        uint8_t h[44];
        header(h, rate, frames);
        file.writeAt(0, h, sizeof h);
    }
    return file.commit();
}
