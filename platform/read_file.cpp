/*
 * Collects a file block by block in the caller's vector, which is left empty on every failure.
 */
#include "platform/read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

bool readWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error) {
    bytes.clear();
    std::error_code ec;
    // fopen can succeed on a directory under Linux, with only the read failing.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a directory";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Read in blocks up to the limit, so a pipe or a growing file is bounded too.
    uint8_t block[65536];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, f);
        if (got == 0) break;
        // Tested before the insert, so exactly maxBytes passes and the vector never exceeds it.
        if (bytes.size() + got > maxBytes) {
            std::fclose(f);
            bytes.clear();
            error = path + ": larger than " + std::to_string(maxBytes >> 20) + " MiB";
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    // A zero from fread means end or error; ferror must ask before fclose.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        bytes.clear();
        error = path + ": read error";
        return false;
    }
    return true;
}
