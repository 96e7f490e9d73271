#include "platform/outputs/png_frames.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/outputs/files.h"
#include "platform/outputs/png.h"
#include "platform/run_options.h"
#include "platform/vga.h"

namespace {
// After the first failure (a full disk) no further frame is tried.
bool pngWanted = false;
bool pngLost = false;
std::vector<uint32_t> pngAtWritten;  // the --at frames written, to name those the run never showed
}

bool pngFramesOpen() {
    pngWanted = !runOptions.pngDir.empty();
    if (pngWanted && !makeDirectories(runOptions.pngDir)) {
        std::fprintf(stderr, "morvik: --png: cannot create the folder %s\n", runOptions.pngDir.c_str());
        return false;
    }
    if (pngWanted && access(runOptions.pngDir.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "morvik: --png: cannot write in the folder %s (%s)\n", runOptions.pngDir.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

void pngFramesTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    if (!pngWanted || pngLost) return;
    bool wanted = (runOptions.pngEvery && frame % runOptions.pngEvery == 0) ||
                  std::find(runOptions.pngAt.begin(), runOptions.pngAt.end(), frame) != runOptions.pngAt.end();
    if (!wanted) return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05u.png", frame);
    std::string why;
    if (writeIndexedPng(runOptions.pngDir + name, screenWidthPixels, screenHeightPixels, pixels, screenWidthPixels,
                        palette6, 256, &why)) {
        pngAtWritten.push_back(frame);
    } else {
        pngLost = true;
        reportLostOutput("--png: cannot write " + runOptions.pngDir + name + " (" + why +
                         "); no further frames are written");
    }
}

bool pngFramesClose() {
    // A frame asked for by number that the run never showed (past its end, or
    // passed over by --from) is named, so that its missing file is not a puzzle.
    if (pngWanted && !pngLost) {
        std::vector<uint32_t> missing;
        for (uint32_t frame : runOptions.pngAt)
            if (std::find(pngAtWritten.begin(), pngAtWritten.end(), frame) == pngAtWritten.end() &&
                std::find(missing.begin(), missing.end(), frame) == missing.end())
                missing.push_back(frame);
        if (!missing.empty()) {
            std::string line = "morvik: --png: not shown in this run, so not written: frame";
            for (size_t i = 0; i < missing.size(); ++i) line.append(i ? ", " : " ").append(std::to_string(missing[i]));
            consoleNote(line.append("\n"));
        }
    }
    return !pngLost;
}
