// File output (captures, traces, exports). Failures are reported by the result;
// callers decide whether to go on.
#pragma once
#include <cstddef>
#include <string>

struct OutputFile;

// Creates or truncates the file; nullptr when it cannot be created.
OutputFile* createFile(const std::string& path);
bool writeFile(OutputFile* file, const void* data, size_t bytes);
// Closes the file; false when any write failed or the close did.
bool closeFile(OutputFile* file);

bool writeWholeFile(const std::string& path, const void* data, size_t bytes);
bool makeDirectories(const std::string& path);
