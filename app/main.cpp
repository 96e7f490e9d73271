// morvik: the show.
#include <cstdio>

#include "app/export_assets.h"
#include "app/options.h"
#include "platform/audio.h"
#include "platform/console.h"
#include "platform/frame_sinks.h"
#include "platform/trace.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    ParsedCommand parsed = parseMorvikOptions(argc, argv, runOptions);
    switch (parsed.command) {
    case Command::usageError:
        std::fprintf(stderr, "morvik: %s\n", parsed.error.c_str());
        return 2;
    case Command::help:
        std::fputs(morvikHelp, stdout);
        return 0;
    case Command::version:
        std::fputs(morvikVersion, stdout);
        return 0;
    case Command::exportAssets:
        return exportAssets(parsed.exportDir) ? 0 : 1;
    case Command::runShow:
        break;
    }
    if (!runOptions.traceFile.empty() && !openTrace(runOptions.traceFile.c_str())) {
        std::fprintf(stderr, "morvik: --trace: cannot write %s\n", runOptions.traceFile.c_str());
        return 1;
    }
    if (!openFrameSinks()) return 1;

    runProgram();

    audioClose();
    closeFrameSinks();
    closeTrace();
    consoleWrite("\r\n");  // the shell's prompt starts on a line of its own
    return 0;
}
