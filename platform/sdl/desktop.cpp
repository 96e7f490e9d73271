// The desktop back end: an SDL2 window showing the 320x200 picture at 4:3.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/vga.h"
#include "platform/sdl/window_fit.h"

namespace {
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool fullscreen = false;
uint32_t argb[screenSize];

void toggleFullscreen() {
    fullscreen = !fullscreen;
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Full screen is for watching: no pointer over the picture.
    SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

// The largest 4:3 rectangle that fits the window, centred, nearest neighbour:
// each pixel is 1.2 times as tall as it is wide, as on a CRT in mode 13h, so
// rows are never whole multiples anyway, and filling the screen matters more.
SDL_Rect pictureRect() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Rect r;
    if (w * 3 > h * 4) {
        r.h = h;
        r.w = h * 4 / 3;
    } else {
        r.w = w;
        r.h = w * 3 / 4;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}
}

namespace {
std::string noWindow;  // why, once the video subsystem has been tried
bool noWindowTold = false;

// Starts SDL's video once; the reason there is no window, or nullptr.
const char* videoProblem() {
    static bool tried = false;
    if (tried) return noWindow.empty() ? nullptr : noWindow.c_str();
    tried = true;
    bool ok;
    {
        QuietErrorStream quiet;
        ok = SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!ok) {
        noWindow = std::string("no window (") + SDL_GetError() + ")";
        return noWindow.c_str();
    }
    // With no display SDL settles on a window that nobody sees; one that was
    // asked for by name (SDL_VIDEODRIVER=dummy, as tests do) is used as asked.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!SDL_getenv("SDL_VIDEODRIVER") && driver && (!SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy")))
        noWindow = "no display to open a window on";
    return noWindow.empty() ? nullptr : noWindow.c_str();
}
}

const char* desktopNoWindowReason() {
    const char* why = videoProblem();
    if (why) noWindowTold = true;
    return why;
}

bool desktopOpenWindow(int scale, bool full) {
    if (window) return true;
    if (const char* why = videoProblem()) {
        if (!noWindowTold) {
            consoleBreakLine();
            std::fprintf(stderr, "morvik: %s; the show runs without a picture (--headless renders it without one)\n", why);
        }
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = windowScaleThatFits(scale, usable.w, usable.h);
    window = SDL_CreateWindow("morvik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screenWidthPixels,
                                    screenHeightPixels);
    if (!texture) {
        consoleBreakLine();
        std::fprintf(stderr, "morvik: no window (%s); the show runs without a picture\n", SDL_GetError());
        desktopCloseWindow();
        return false;
    }
    fullscreen = false;
    if (full) toggleFullscreen();
    return true;
}

void desktopCloseWindow() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    // The video subsystem stays initialised until the process ends: quitting it
    // unloads the window system's libraries, which leaves their allocations
    // without a name for leak checkers to recognise.
}

void desktopPresent(const uint8_t* pixels, const uint8_t* palette6) {
    if (!texture) return;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        auto c8 = [&](int k) { return static_cast<uint32_t>((palette6[i * 3 + k] << 2) | (palette6[i * 3 + k] >> 4)); };
        colours[i] = 0xFF000000u | c8(0) << 16 | c8(1) << 8 | c8(2);
    }
    for (int i = 0; i < screenSize; ++i) argb[i] = colours[pixels[i]];
    SDL_UpdateTexture(texture, nullptr, argb, screenWidthPixels * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect r = pictureRect();
    SDL_RenderCopy(renderer, texture, nullptr, &r);
    SDL_RenderPresent(renderer);
}

void desktopPumpEvents(KeyHandler handler) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            handler(scanEscape);  // closing the window ends the show like Escape
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Keycode key = e.key.keysym.sym;
            bool down = e.type == SDL_KEYDOWN;
            if (down && !e.key.repeat &&
                (key == SDLK_F11 || (key == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                toggleFullscreen();
                break;
            }
            uint8_t release = down ? 0 : scanReleased;
            if (key == SDLK_ESCAPE) handler(scanEscape | release);
            if (key == SDLK_s) handler(scanS | release);
            break;
        }
        default:
            break;
        }
    }
}
void desktopAwaitRepaint() {}
void desktopKeepAlive() {}
