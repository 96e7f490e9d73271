#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

struct OutputFile {
    std::FILE* f;
    bool ok;
};

OutputFile* createFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    return new OutputFile{f, true};
}

bool writeFile(OutputFile* file, const void* data, size_t bytes) {
    if (!file) return false;
    if (bytes && std::fwrite(data, 1, bytes, file->f) != bytes) file->ok = false;
    return file->ok;
}

bool closeFile(OutputFile* file) {
    if (!file) return false;
    // Always closed, also after a failed write, so a failure leaks no descriptor.
    const bool closed = std::fclose(file->f) == 0;
    const bool ok = file->ok && closed;
    delete file;
    return ok;
}

bool writeWholeFile(const std::string& path, const void* data, size_t bytes) {
    OutputFile* f = createFile(path);
    if (!f) return false;
    writeFile(f, data, bytes);
    return closeFile(f);
}

bool makeDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}
