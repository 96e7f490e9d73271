#include "music/samples.h"

#include <algorithm>

std::vector<int8_t> decodeAdpcm(const uint8_t* data, size_t available, uint32_t length) {
    std::vector<int8_t> out;
    if (available < 16) return out;  // no delta table: no sample
    // Bounded by the data the file holds: two samples a byte after the table.
    length = static_cast<uint32_t>(std::min<uint64_t>(length, (uint64_t{available} - 16) * 2));
    out.resize(length);
    const uint8_t* table = data;
    const uint8_t* packed = data + 16;
    int8_t value = 0;
    for (uint32_t i = 0; i < length; i++) {
        const uint8_t byte = packed[i >> 1];  // within the data, by the bound above
        uint8_t nibble = (i & 1) ? byte >> 4 : byte & 15;
        value = static_cast<int8_t>(value + static_cast<int8_t>(table[nibble]));  // wraps as 8-bit
        out[i] = value;
    }
    return out;
}

std::vector<uint8_t> prepareSample(const SampleSource& s, uint32_t& length, size_t tail) {
    std::vector<uint8_t> out;
    if (s.isAdpcm) {
        std::vector<int8_t> decoded = decodeAdpcm(s.data, s.available, s.length);
        length = static_cast<uint32_t>(decoded.size());
        out.resize(decoded.size() + tail, 0);
        for (size_t i = 0; i < decoded.size(); i++) out[i] = static_cast<uint8_t>(decoded[i]) ^ 0x80;
        return out;
    }
    const size_t bytesPerSample = s.is16Bit ? 2 : 1;
    // Stereo data holds the left channel's samples, then the right's: keep the left.
    const size_t frameBytes = bytesPerSample;
    length = static_cast<uint32_t>(std::min<size_t>(s.length, s.available / frameBytes));
    const size_t bytes = length * frameBytes;
    out.resize(bytes + tail, 0);
    std::copy(s.data, s.data + bytes, out.begin());
    if (s.isSigned) {
        // Flip the sign bit of every sample (the high byte of a 16-bit word).
        for (size_t i = bytesPerSample - 1; i < bytes; i += bytesPerSample) out[i] ^= 0x80;
    }
    return out;
}
