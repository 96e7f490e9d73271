// morvik-s3m's rendering through the sound driver and the emulated card.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct LoadedModuleArgs {
    std::string path;            // the module file, as given
    std::vector<uint8_t> bytes;  // its contents
    std::string outputPath;      // -o FILE (a WAV); empty when not given
    bool loop = false;           // --loop: at the end of the order list go back to order 0
};

// Renders the module; returns the process exit code.
int renderModule(const LoadedModuleArgs& args);
