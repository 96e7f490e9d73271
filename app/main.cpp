// morvik: the show.
//
// Exit status: the table at the end of morvikHelp (app/options.cpp), printed by
// --help; the man page and the README point there. The codes returned below
// are those.
#include <csignal>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <exception>
#include <new>

#include "app/export_assets.h"
#include "app/options.h"
#include "show/show_length.h"
#include "app/standard_output.h"
#include "gus/device_select.h"
#include "platform/audio.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/fatal.h"
#include "platform/outputs/files.h"
#include "platform/outputs/frame_sinks.h"
#include "platform/memory_pools.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/vga.h"
#include "platform/outputs/trace.h"
#include "show/startup.h"

namespace {
// --sound and --silent set the environment as a user would before starting the
// show, so that everything reading ULTRASND (the device line, the show's length)
// sees the same choice.
bool applySoundChoice() {
    switch (runOptions.sound) {
    case SoundChoice::asEnvironmentSays: return true;
    case SoundChoice::card: return setEnvironmentValue("ULTRASND", soundCardSettings);
    case SoundChoice::none: return setEnvironmentValue("ULTRASND", nullptr);
    }
    return true;
}

// A recording made without a card is the silent show, which keeps its own time
// and ends earlier: one line, so that nobody takes it for the show with music.
// Not said when --silent asked for it.
void sayWhenTheRecordingIsSilent() {
    if (runOptions.sound == SoundChoice::none || findUltrasnd(processEnvironment())) return;
    const std::string& name = !runOptions.videoFile.empty() ? runOptions.videoFile : runOptions.wavFile;
    if (name.empty()) return;
    std::fprintf(stderr,
                 "morvik: no sound card (ULTRASND is not set): %s gets the silent show, which runs to "
                 "frame %u on its own clock; --sound records the show with its music\n",
                 name.c_str(), silentShowFrames());
}

void outOfMemory() { fatalError("out of memory"); }

// An exception nothing caught ends the run as a fatal error does: said, the
// temporary files removed and the encoders stopped, instead of an abort that
// leaves them.
[[noreturn]] void uncaughtException() {
    const char* what = "unknown";
    try {
        if (std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    fatalError("internal error: an exception was not caught (%s)", what);
}

// After a stop signal, one line on stderr says what became of each output, so
// that the status (the same for every stop) is not read as all being whole.
void sayWhatAStopLeft(bool wav, bool video, bool frames, bool trace) {
    std::string line;
    auto add = [&](const std::string& name, bool whole) {
        if (!name.empty()) line += (line.empty() ? ": " : ", ") + name + (whole ? " whole" : " removed");
    };
    add(runOptions.wavFile, wav);
    add(runOptions.videoFile, video);
    if (!runOptions.pngDir.empty())
        line += (line.empty() ? ": " : ", ") + std::string("the frames in ") + runOptions.pngDir +
                (frames ? " written" : " written up to the one that failed");
    add(runOptions.traceFile, trace);
    const char* signal = stopSignal() == SIGINT ? "SIGINT" : stopSignal() == SIGHUP ? "SIGHUP" : "SIGTERM";
    std::fprintf(stderr, "morvik: stopped by %s%s\n", signal, line.c_str());
}

// Every output is opened before the show starts, so one that cannot be written
// is known before anything runs.
bool openOutputs() {
    // The progress line's length first: the trial run must not find an
    // output open.
    uint32_t frames = 0;
    if (!runOptions.videoFile.empty() && errorStreamIsTerminal()) frames = expectedRunFrames();
    if (!runOptions.traceFile.empty() && !openTrace(runOptions.traceFile.c_str())) {
        std::fprintf(stderr, "morvik: --trace: cannot write %s (%s)\n", runOptions.traceFile.c_str(), traceError());
        return false;
    }
    // On a failure the files opened so far are dropped as the program exits
    // (an OutputFile that was not committed removes its temporary file).
    if (!audioOpenCapture() || !openFrameSinks()) return false;
    frameSinksExpect(frames);
    return true;
}
}

int main(int argc, char** argv) {
    keepStandardStreamsOpen();
    ParsedCommand parsed = parseMorvikOptions(argc, argv, runOptions);
    switch (parsed.command) {
    case Command::usageError:
        std::fprintf(stderr, "morvik: %s\n", parsed.error.c_str());
        return 2;
    case Command::help:
        std::fputs(morvikHelp, stdout);
        return standardOutputWritten("morvik", "the help") ? 0 : 1;
    case Command::version:
        std::fputs(morvikVersion, stdout);
        return standardOutputWritten("morvik", "the version") ? 0 : 1;
    case Command::exportAssets:
        return exportAssets(parsed.exportDir) ? 0 : 1;
    case Command::runShow:
        break;
    }
    if (!applySoundChoice()) {
        std::fprintf(stderr, "morvik: the environment cannot take ULTRASND for --sound or --silent\n");
        return 1;
    }
    std::set_new_handler(outOfMemory);
    std::set_terminate(uncaughtException);
    if (!reserveMemoryPools()) {
        std::fprintf(stderr, "morvik: out of memory: the memory pools (%zu bytes) cannot be reserved\n",
                     lowPoolSize + highPoolSize);
        return 1;
    }
    installStopSignals();
    // A run with a window and nothing to show it on would play the whole show
    // unseen: it stops before it starts, unless --sound asks for the music alone.
    if (!runOptions.headless) {
        if (const char* why = pictureUnavailable()) {
            if (runOptions.sound != SoundChoice::card) {
                std::fprintf(stderr, "morvik: %s; --headless runs the show without a window, --sound plays its music alone\n",
                             why);
                return 1;
            }
            std::fprintf(stderr, "morvik: %s: the music plays alone, without a picture\n", why);
        }
    }
    sayWhenTheRecordingIsSilent();
    // An output on standard output keeps it to itself: the console moves to stderr.
    for (const std::string* name : {&runOptions.wavFile, &runOptions.videoFile, &runOptions.traceFile})
        if (!name->empty() && namesStandardOutput(*name)) consoleToErrorStream();
    if (!openOutputs()) return 1;

    runProgram();

    // Each output is finished whole, or reported and removed.
    const bool wav = audioClose();
    bool video = true, frames = true;
    closeFrameSinks(&video, &frames);
    const bool trace = closeTrace();
    const bool whole = wav && video && frames && trace;
    consoleBreakLine();  // the shell's prompt starts on a line of its own
    if (stopExitStatus()) {
        sayWhatAStopLeft(wav, video, frames, trace);
        return stopExitStatus();
    }
    return whole && !anyOutputLost() ? 0 : 1;
}
