// The browser's frame sink: in still mode (morvik.html?frame=N) it shows frame N
// as it is shown at that moment, tells the page, and stops the show there.
// Still mode runs on virtual time without a pause, so the browser gets a moment
// now and then to keep the tab responsive.
#include <emscripten.h>

#include "platform/desktop.h"
#include "platform/outputs/frame_sinks.h"
#include "platform/web/page.h"

EM_JS(void, webStillShown, (uint32_t frame), { morvikPage.stillShown(frame); });

uint32_t webStillFrame = 0;

bool openFrameSinks() { return true; }
void frameSinksExpect(uint32_t) {}
void frameSinksStart() {}
bool frameSinksWantPictures() { return webStillFrame != 0; }
bool frameSinksWantSound() { return false; }
void frameSinksTakeSound(const int16_t*, uint32_t) {}

void frameSinksTake(uint32_t frame, const uint8_t* pixels, const uint8_t* palette6) {
    if (!webStillFrame) return;
    if (frame == webStillFrame) {
        desktopPresent(pixels, palette6);
        webStillShown(frame);
        webStopHere();
    }
    webKeepAlive();
}

bool closeFrameSinks(bool* videoWhole, bool* framesWhole) {
    if (videoWhole) *videoWhole = true;
    if (framesWhole) *framesWhole = true;
    return true;
}
