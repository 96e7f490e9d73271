// morvik.html: the show in a web page. The page (platform/web/page.js) starts
// it after its start screen, with the arguments it read from its address:
//   --still N           morvik.html?frame=N: silent, virtual time, show frame N and stop
//   --from ORDER,ROW    morvik.html#from=ORDER,ROW
//   --sound             "click to start": ULTRASND=240,1,1,11,7, the emulated card
// Without --sound there is no ULTRASND and the show runs silent on its own
// clock, as the native program does without the variable.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "platform/audio.h"
#include "platform/web/page.h"
#include "show/script.h"
#include "show/show_length.h"
#include "show/startup.h"
#include "timeline/show_loop.h"

EM_JS(void, webShowEnded, (const char* how), { morvikPage.showEnded(UTF8ToString(how)); });
EM_JS(void, webShowError, (const char* message), { morvikPage.showError(UTF8ToString(message)); });

// The script's end marker as its rowNumber (order * 64 + row): the page checks #from against it
// before it offers to start.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t webShowEnd() {
    const TimelineEntry& end = showScript[scriptLength - 1];
    return rowNumber(end.order, end.row);
}

// The silent show's last frame: the page checks ?frame against it as it loads.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t webSilentShowFrames() { return expectedShowFrames(false); }

int main(int argc, char** argv) {
    std::vector<const char*> args{"morvik"};
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--still" && i + 1 < argc) {
            char* end = nullptr;
            unsigned long n = std::strtoul(argv[++i], &end, 10);
            if (*end || n == 0 || n > 1000000) {
                webShowError("frame= needs a frame number, 1 or more");
                return 2;
            }
            webStillFrame = static_cast<uint32_t>(n);
            args.push_back("--headless");
        } else if (arg == "--sound") {
            setenv("ULTRASND", soundCardSettings, 1);
        } else {
            args.push_back(argv[i]);
        }
    }
    ParsedCommand parsed = parseMorvikOptions(static_cast<int>(args.size()), args.data(), runOptions);
    if (parsed.command != Command::runShow) {
        webShowError(parsed.command == Command::usageError ? parsed.error.c_str() : "the page runs only the show");
        return 2;
    }

    runProgram();
    audioClose();
    // Still mode stops at its frame; reaching the end first means there is no such frame.
    webShowEnded(webStillFrame ? "before-frame" : showEnding);
    return 0;
}
