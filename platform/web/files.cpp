// Files in the browser: what the show writes (the S key's capture.tga) is kept
// in memory and, once committed whole, handed to the browser as a download
// under the file's own name. Nothing is on a disk, so there is no temporary
// file to name or to remove.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "platform/outputs/files.h"

EM_JS(void, webDownload, (const char* name, const uint8_t* data, size_t bytes),
      { morvikPage.download(UTF8ToString(name), HEAPU8.slice(data, data + bytes)); });

bool OutputFile::fail(int err) {
    if (!error) error = err;
    return false;
}

const char* OutputFile::errorText() const { return std::strerror(error ? error : EIO); }

bool OutputFile::open(const std::string& path) {
    discard();
    error = 0;
    size_t slash = path.find_last_of('/');
    finalPath = slash == std::string::npos ? path : path.substr(slash + 1);
    tempPath = finalPath;
    inPlace = released = false;  // no disk: no temporary file, nothing to release
    slot = -1;
    fd = 0;  // open: the bytes gather in `buffer`
    return true;
}

bool OutputFile::flush() { return fd >= 0 && !error; }

bool OutputFile::write(const void* data, size_t bytes) {
    if (fd < 0 || error) return false;
    buffer.append(static_cast<const char*>(data), bytes);
    return true;
}

bool OutputFile::writeAt(uint64_t offset, const void* data, size_t bytes) {
    if (fd < 0 || error) return false;
    if (offset + bytes > buffer.size()) return fail(EINVAL);
    std::memcpy(buffer.data() + offset, data, bytes);
    return true;
}

void OutputFile::releaseDescriptor() {}

bool OutputFile::commit() {
    if (fd < 0 || error) return fail(EBADF);
    webDownload(finalPath.c_str(), reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size());
    discard();
    return true;
}

void OutputFile::discard() {
    fd = -1;
    buffer.clear();
}

bool writeWholeFile(const std::string& path, const void* data, size_t bytes, std::string* why) {
    OutputFile f;
    bool ok = f.open(path) && f.write(data, bytes) && f.commit();
    if (!ok && why) *why = f.errorText();
    return ok;
}

// The page has no folders to make.
bool makeDirectories(const std::string&) { return false; }

int registerTemporaryFile(const std::string&) { return -1; }
void forgetTemporaryFile(int) {}
void removeTemporaryFiles() {}

namespace {
bool outputLost = false;
}

void reportLostOutput(const std::string& message) {
    outputLost = true;
    std::fprintf(stderr, "morvik: %s\n", message.c_str());
}

bool anyOutputLost() { return outputLost; }

// The page's error stream is for faults (it ends the show there): the download says it all.
void reportWrittenFile(const std::string&, const std::string&) {}
