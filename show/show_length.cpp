#include "show/show_length.h"

#include <vector>

#include "platform/run_options.h"
#include "platform/signals.h"
#include "shell/frame_timer.h"
#include "show/script.h"
#include "show/startup.h"

namespace {
uint32_t silentFrames() {
    uint32_t frame = 0;
    for (int k = 0; k < scriptLength; ++k) {
        const uint32_t due = rowNumber(showScript[k].order, showScript[k].row) * 6u;
        frame = due > frame + 1 ? due : frame + 1;
        if (!showScript[k].action) break;
    }
    return frame;
}

// The run, in the copy: what it would write is left out, and with it the
// drawing and the mixing; the frames shown are the same.
uint32_t runFrames() {
    runOptions.headless = true;
    runOptions.pngDir.clear();
    runOptions.pngAt.clear();
    runOptions.pngEvery = 0;
    runOptions.traceFile.clear();
    runOptions.wavFile.clear();
    runOptions.videoFile.clear();
    std::erase_if(runOptions.presses, [](const ScriptedPress& p) { return p.key == ScriptedKey::s; });  // no capture file
    runProgram();
    return frameCount.load();
}
}

uint32_t silentShowFrames() { return silentFrames(); }

uint32_t expectedRunFrames() {
    uint32_t frames = 0;
    return runInCopy(runFrames, frames) ? frames : 0;
}
