// A 44.1 kHz stereo 16-bit WAV file written as the samples come. The sizes in
// the header are filled in when the file is closed; until then the samples go
// to a temporary file (platform/outputs/files.h), so the name only ever holds a whole WAV.
// A pipe or terminal gets a header of unknown length, since it cannot be
// rewritten.
#pragma once
#include <cstdint>
#include <string>

#include "platform/outputs/files.h"

class WavFile {
public:
    WavFile() = default;
    ~WavFile() = default;  // a file never closed is dropped
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Starts the file; false when it cannot be created (errorText says why).
    bool open(const std::string& path, uint32_t rate = 44100);
    bool isOpen() const { return file.isOpen(); }
    void write(const int16_t* frames, uint32_t count);  // interleaved left, right
    // Finishes the header and puts the file in place; false when any write
    // failed, and then nothing is left behind.
    bool close();
    // Drops the file: the name keeps what it held.
    void discard() { file.discard(); }
    // True once a write has failed (a full disk): the file will not be kept.
    bool failed() const { return file.failed(); }
    const char* errorText() const { return file.errorText(); }
    uint64_t framesWritten() const { return frames; }

private:
    OutputFile file;
    uint64_t frames = 0;
    uint32_t rate = 44100;
    bool streamed = false;  // the header's sizes say "unknown" and stay so
};
