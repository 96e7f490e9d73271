// Preparing sample data for the card under the player profile: stereo to
// its left half, signed to unsigned, ADPCM decoded. Each result is a private
// buffer with a zero tail, so samples that share data are never converted twice.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct SampleSource {
    const uint8_t* data;   // in the module image
    size_t available;      // bytes from data to the end of the module
    uint32_t length;       // in samples
    bool is16Bit, isStereo, isSigned, isAdpcm;
};

// The unsigned 8-bit or 16-bit little-endian data of the left channel, length
// truncated to what the file holds (returned in `length`), padded by `tail`
// zero bytes.
std::vector<uint8_t> prepareSample(const SampleSource& source, uint32_t& length, size_t tail);

// ModPlug's 4-bit ADPCM: a 16-byte table of signed deltas, then two samples a
// byte, low nibble first. Returns signed 8-bit samples, as many as the data
// holds (at most `length`).
std::vector<int8_t> decodeAdpcm(const uint8_t* data, size_t available, uint32_t length);
