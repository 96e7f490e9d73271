#include "shell/capture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/outputs/files.h"
#include "platform/outputs/trace.h"
#include "shell/frame_timer.h"
#include "shell/screen.h"

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}
}

void buildCaptureImage(const uint8_t* screen, const uint8_t* palette6, uint8_t* out) {
    std::memset(out, 0, 18);
    out[1] = 1;           // colour map present
    out[2] = 1;           // uncompressed, colour-mapped
    put16(out + 5, 256);  // colour map length
    out[7] = 24;          // bits per colour map entry
    put16(out + 12, 320);
    put16(out + 14, 200);
    out[16] = 8;  // bits per pixel
    out[17] = 0;  // origin at the lower left
    for (int i = 0; i < 256; ++i) {
        // Blue, green, red; 6-bit components shifted to 0..252.
        out[18 + i * 3 + 0] = static_cast<uint8_t>(palette6[i * 3 + 2] << 2);
        out[18 + i * 3 + 1] = static_cast<uint8_t>(palette6[i * 3 + 1] << 2);
        out[18 + i * 3 + 2] = static_cast<uint8_t>(palette6[i * 3 + 0] << 2);
    }
    for (int row = 0; row < 200; ++row)  // bottom row first
        std::memcpy(out + 786 + row * 320, screen + (199 - row) * 320, 320);
}

void captureScreen(const uint8_t* palette6) {
    static uint8_t image[captureFileSize];
    settleScreens();  // the picture shown, not one still being drawn
    buildCaptureImage(visibleScreen, palette6, image);
    // Departure: the PC wrote without looking at results, so a full disk
    // left a cut file. Here the file is written whole or not at all (a symbolic
    // link at the name is replaced, not followed); a failed capture says so
    // once on stderr, the show goes on, and the exit status tells it was lost.
    std::string why;
    if (writeWholeFile(captureName, image, sizeof image, &why)) {
        const uint32_t frame = frameCount.load();
        traceCapture(frame, captureName);
        // A scripted tap presses and releases on one frame: the second write is
        // the same picture, and one line says it.
        static uint32_t reportedFrame = UINT32_MAX;
        if (frame != reportedFrame) reportWrittenFile(captureName, "frame " + std::to_string(frame));
        reportedFrame = frame;
    } else {
        static bool told = false;
        if (!told) reportLostOutput(std::string("cannot write ") + captureName + " (" + why + "); the show goes on without it");
        told = true;
    }
}
