// The browser's "window": the page's canvas, its keys and its ways of yielding.
// Mode 13h shows the canvas, text mode the page's console (see web/page.js).
#include <emscripten.h>

#include "platform/desktop.h"
#include "platform/frame_clock.h"
#include "platform/vga.h"
#include "platform/web/page.h"

EM_JS(void, webGraphicsMode, (int on), { morvikPage.graphicsMode(on != 0); });
EM_JS(void, webDrawPicture, (const uint8_t* rgba, uint32_t frame), { morvikPage.drawPicture(rgba, frame); });
EM_JS(int, webNextKey, (), { return morvikPage.nextKey(); });

// The program waits here, unwound by Asyncify, while the browser goes on.
EM_ASYNC_JS(void, jsAnimationFrame, (), { await morvikPage.animationFrame(); });
EM_ASYNC_JS(void, jsYield, (), { await new Promise(r => setTimeout(r, 0)); });
EM_ASYNC_JS(void, jsNever, (), { await new Promise(() => {}); });

void webWaitAnimationFrame() { jsAnimationFrame(); }
void webKeepAlive() {
    static double lastYield = 0;  // ms
    const double now = emscripten_get_now();
    if (now - lastYield < 100) return;
    lastYield = now;
    jsYield();
}
void webStopHere() { jsNever(); }

namespace {
uint32_t rgba[screenSize];  // the picture as the canvas takes it: R, G, B, A bytes
}

const char* desktopNoWindowReason() { return nullptr; }  // the page's canvas is always there

bool desktopOpenWindow(int, bool) {
    webGraphicsMode(1);
    return true;
}

void desktopCloseWindow() { webGraphicsMode(0); }

void desktopPresent(const uint8_t* pixels, const uint8_t* palette6) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        // 6-bit DAC components widened as the PNG frames widen them: (c << 2) | (c >> 4).
        auto c8 = [&](int k) { return static_cast<uint32_t>((palette6[i * 3 + k] << 2) | (palette6[i * 3 + k] >> 4)); };
        colours[i] = 0xFF000000u | c8(2) << 16 | c8(1) << 8 | c8(0);  // little-endian RGBA
    }
    for (int i = 0; i < screenSize; ++i) rgba[i] = colours[pixels[i]];
    webDrawPicture(reinterpret_cast<const uint8_t*>(rgba), framesDelivered());
}

void desktopPumpEvents(KeyHandler handler) {
    // The page queues scan codes (Escape and S, press and release) as they come.
    for (int code; (code = webNextKey()) >= 0;) handler(static_cast<uint8_t>(code));
}
void desktopAwaitRepaint() { webWaitAnimationFrame(); }
void desktopKeepAlive() { webKeepAlive(); }
