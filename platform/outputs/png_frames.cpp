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
// The --at frames, sorted and each once, and which of them were written, to
// name those the run never showed.
std::vector<uint32_t> atFrames;
std::vector<bool> atWritten;
constexpr size_t missingNamed = 20;  // a longer list of frames not shown ends in "and N more"
}

bool pngFramesOpen() {
    pngWanted = !runOptions.pngDir.empty();
    atFrames = runOptions.pngAt;
    std::sort(atFrames.begin(), atFrames.end());
    atFrames.erase(std::unique(atFrames.begin(), atFrames.end()), atFrames.end());
    atWritten.assign(atFrames.size(), false);
    if (pngWanted && !makeDirectories(runOptions.pngDir)) {
        std::fprintf(stderr, "morvik: --png: cannot create the folder %s\n", runOptions.pngDir.c_str());
        return false;
    }
    if (pngWanted && access(runOptions.pngDir.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "morvik: --png: cannot write in the folder %s (%s)\n", runOptions.pngDir.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (const char* problem = pngWanted ? sharedFolderProblem(runOptions.pngDir) : nullptr) {
        std::fprintf(stderr, "morvik: --png: cannot write in the folder %s (%s)\n", runOptions.pngDir.c_str(), problem);
        return false;
    }
    return true;
}

void pngFramesTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    if (!pngWanted || pngLost) return;
    const auto at = std::lower_bound(atFrames.begin(), atFrames.end(), frame);
    const bool listed = at != atFrames.end() && *at == frame;
    if (!listed && !(runOptions.pngEvery && frame % runOptions.pngEvery == 0)) return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05u.png", frame);
    std::string why;
    if (writeIndexedPng(runOptions.pngDir + name, screenWidthPixels, screenHeightPixels, pixels, screenWidthPixels,
                        palette6, 256, &why)) {
        if (listed) atWritten[static_cast<size_t>(at - atFrames.begin())] = true;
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
        std::string line;
        size_t missing = 0;
        for (size_t i = 0; i < atFrames.size(); ++i) {
            if (atWritten[i]) continue;
            if (missing++ < missingNamed) line.append(missing > 1 ? ", " : " ").append(std::to_string(atFrames[i]));
        }
        if (missing > missingNamed) line += " and " + std::to_string(missing - missingNamed) + " more";
        if (missing) consoleNote("morvik: --png: not shown in this run, so not written: frame" + line + "\n");
    }
    return !pngLost;
}
