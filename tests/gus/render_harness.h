// morvik-s3m's renders of modules built in code, for the tests that hold them
// against figures of openmpt123 and xmp.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/music/module_writer.h"
#include "wav_reader.h"

// Renders the module with morvik-s3m (and `options`) and returns its stereo PCM.
inline std::vector<int16_t> render(const TestModule& m, const std::string& name, const std::string& options = "") {
    const char* bin = std::getenv("MORVIK_BIN");
    if (!bin) {
        ADD_FAILURE() << "MORVIK_BIN is not set";
        return {};
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("morvik-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path module = dir / (name + ".s3m"), wav = dir / (name + ".wav");
    const std::vector<uint8_t> bytes = writeModule(m);
    std::FILE* f = std::fopen(module.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ADD_FAILURE() << "cannot write " << module;
    if (f) std::fclose(f);
    const std::string command = std::string(bin) + "/morvik-s3m '" + module.string() + "' -o '" + wav.string() + "' " + options;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    uint32_t rate = 0;
    std::vector<int16_t> pcm = readWav(wav, rate);
    EXPECT_EQ(rate, 44100u);
    std::filesystem::remove_all(dir);
    return pcm;
}

inline int level(const std::vector<int16_t>& pcm, size_t frame) {
    return std::max(std::abs(int{pcm[2 * frame]}), std::abs(int{pcm[2 * frame + 1]}));
}

// The first frame that is not silent, or -1.
inline long firstSound(const std::vector<int16_t>& pcm) {
    for (size_t i = 0; i < pcm.size() / 2; ++i)
        if (level(pcm, i) > 0) return static_cast<long>(i);
    return -1;
}

