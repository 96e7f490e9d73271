// Reading a whole input file (a module for morvik-s3m). Files are outside
// input: the size is limited and every failure comes back as a message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// True with the file's bytes in `bytes`; false with a one-line reason in
// `error` (missing, unreadable, a directory, larger than maxBytes).
bool readWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);
