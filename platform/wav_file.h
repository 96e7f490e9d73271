// A 44.1 kHz stereo 16-bit WAV file written as the samples come. The sizes in
// the header are filled in when the file is closed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class WavFile {
public:
    WavFile() = default;
    ~WavFile() { close(); }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Creates or truncates the file; false when it cannot be created.
    bool open(const std::string& path, uint32_t rate = 44100);
    bool isOpen() const { return file != nullptr; }
    void write(const int16_t* frames, uint32_t count);  // interleaved left, right
    // Finishes the header; false when any write failed.
    bool close();
    uint64_t framesWritten() const { return frames; }

private:
    std::FILE* file = nullptr;
    uint64_t frames = 0;
    uint32_t rate = 44100;
    bool ok = true;
};
