#include "engine3d/pipeline.h"

#include "shell/memory.h"
#include "shell/screen.h"

void engineInit() {
    // 320 spare bytes in front of the frame.
    auto* block = static_cast<uint8_t*>(allocMemory(320 + screenSize, "the ScreenBuffer"));
    screenBuffer = block + 320;
}

void bendOn() {}
void bendOff() {}
