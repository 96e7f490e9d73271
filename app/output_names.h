// Output names that would destroy each other or the input: each output is
// written under a temporary name and renamed over its own name when whole, so
// two outputs of one name would leave only the last, and an output named as
// the input module would replace it.
#pragma once

#include <filesystem>
#include <string>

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
        fs::path resolved = fs::weakly_canonical(folder, ec);
        return (ec ? folder.lexically_normal() : resolved) / p.filename();
    };
    if (sharedInPlace(a) || sharedInPlace(b)) return false;
    return place(a) == place(b);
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
