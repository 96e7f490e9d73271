// Files in the browser: what the show writes (the S key's capture.tga) is kept
// in memory and, once closed whole, handed to the browser as a download under
// the file's own name.
#include <emscripten.h>

#include <vector>

#include "platform/files.h"

EM_JS(void, webDownload, (const char* name, const uint8_t* data, size_t bytes),
      { morvikPage.download(UTF8ToString(name), HEAPU8.slice(data, data + bytes)); });

struct OutputFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

OutputFile* createFile(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return new OutputFile{slash == std::string::npos ? path : path.substr(slash + 1), {}};
}

bool writeFile(OutputFile* file, const void* data, size_t bytes) {
    if (!file) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    file->bytes.insert(file->bytes.end(), p, p + bytes);
    return true;
}

bool closeFile(OutputFile* file) {
    if (!file) return false;
    webDownload(file->name.c_str(), file->bytes.data(), file->bytes.size());
    delete file;
    return true;
}

bool writeWholeFile(const std::string& path, const void* data, size_t bytes) {
    OutputFile* f = createFile(path);
    writeFile(f, data, bytes);
    return closeFile(f);
}

// The page has no folders to make.
bool makeDirectories(const std::string&) { return false; }
