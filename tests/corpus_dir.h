// Where the tests and benchmarks find the folder of real S3M files: the
// MORVIK_S3M_CORPUS environment variable when it is set, else the folder the
// build was configured with (the CMake cache entry of the same name, by
// default ../shared/corpus/s3m beside the sources). Tests skip when it is empty.
#pragma once
#include <cstdlib>
#include <filesystem>

inline std::filesystem::path s3mCorpusDir() {
    if (const char* env = std::getenv("MORVIK_S3M_CORPUS"); env && *env) return env;
    return MORVIK_S3M_CORPUS_DIR;
}
