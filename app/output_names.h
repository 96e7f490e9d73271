// Output names that would destroy each other or the input: each output is
// written under a temporary name and renamed over its own name when whole, so
// two outputs of one name would leave only the last, and an output named as
// the input module would replace it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// True when `a` and `b` name the same place for a new regular file: the same
// name in the same folder, however the folder is spelled. A device or pipe
// that is already there is written in place and may be shared
// (`--wav /dev/null --trace /dev/null`).
inline bool namesOneOutput(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    auto sharedInPlace = [](const std::string& name) {
        std::error_code ec;
        const fs::file_status s = fs::symlink_status(name, ec);
        return !ec && fs::exists(s) && !fs::is_regular_file(s) && !fs::is_symlink(s);
    };
    auto place = [](const std::string& name) {
        fs::path p(name);
        fs::path folder = p.parent_path();
        if (folder.empty()) folder = ".";
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(fs::absolute(folder, ec), ec);
        return (ec ? folder : resolved).lexically_normal() / p.filename();
    };
    if (sharedInPlace(a) || sharedInPlace(b)) return false;
    return place(a) == place(b);
}

// True when `name` is one of the frame files that --png DIR writes: in DIR
// (however it is spelled), "frame-NNNNN.png" for a frame that --every or --at
// asks for and --max-frames lets the run reach.
inline bool namesAFrameFile(const std::string& name, const std::string& pngDir, uint32_t every,
                            const std::vector<uint32_t>& atSorted, uint32_t maxFrames) {
    namespace fs = std::filesystem;
    const std::string file = fs::path(name).filename().string();
    if (!file.starts_with("frame-") || !file.ends_with(".png") || file.size() < 15 || file.size() > 20) return false;
    const std::string digits = file.substr(6, file.size() - 10);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const uint64_t frame = std::stoull(digits);
    char expected[32];
    std::snprintf(expected, sizeof expected, "frame-%05llu.png", static_cast<unsigned long long>(frame));
    if (file != expected || frame == 0 || (maxFrames && frame > maxFrames)) return false;
    const bool asked = (every && frame % every == 0) ||
                       std::binary_search(atSorted.begin(), atSorted.end(), static_cast<uint32_t>(frame));
    return asked && namesOneOutput(name, (fs::path(pngDir) / file).string());
}

// True when writing `output` would replace the file that `input` reads: the
// same regular file (a symbolic link at `output` is replaced, not followed).
inline bool outputReplacesInput(const std::string& input, const std::string& output) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(output, ec);
    if (ec || !fs::is_regular_file(s)) return false;
    const bool same = fs::equivalent(input, output, ec);
    return !ec && same;
}
