// morvik-s3m --info and --list: what a module holds and how long its songs last.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Prints the summary of the module read from `path` on stdout: readable
// lines, or with `json` one JSON object (the subsong `subsong` is the one
// whose length the top-level fields give). False with the reason in `error`
// when the module cannot be played.
bool printModuleInfo(const std::string& path, const std::vector<uint8_t>& module, bool json, int subsong,
                     std::string& error);
// Prints one line for each subsong: its number, first order and length.
bool printSubsongList(const std::string& path, const std::vector<uint8_t>& module, bool withName,
                      std::string& error);
