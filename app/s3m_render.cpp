// morvik-s3m -o: modules through the show's own driver and emulated card, in
// virtual time, written as one WAV. The driver plays as many voices as the
// module has channels (14 to 32; the card's mixing rate falls with the count
// and its output is resampled to the output rate), and 16-bit samples in the
// card's 16-bit mode. The WAV ends where --info says the song ends.
#include "app/s3m_render.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/output_names.h"
#include "app/s3m_song.h"
#include "gus/driver.h"
#include "music/module_loader.h"
#include "platform/read_file.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/outputs/wav_file.h"

namespace {
constexpr uint32_t blocksPerSecond = 100;  // render in 10 ms steps

void drawProgress(const std::string& name, uint64_t done, uint64_t total, uint32_t rate) {
    const int width = 30;
    const int filled = total ? static_cast<int>(done * width / total) : width;
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = 0;
    const std::string file = std::filesystem::path(name).filename().string();
    std::fprintf(stderr, "\r%.24s [%s] %3u%%  %s / %s\033[K", file.c_str(), bar,
                 static_cast<unsigned>(total ? done * 100 / total : 100), clockText(double(done) / rate).c_str(),
                 clockText(double(total) / rate).c_str());
    std::fflush(stderr);
}

// One song into the WAV; false when it could not be played (said on stderr).
bool renderOne(const S3mCommand& command, const std::string& path, WavFile& wav) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(path, maxModuleSize, bytes, error)) {
        std::fprintf(stderr, "morvik-s3m: %s\n", error.c_str());
        return false;
    }
    SongRun song;
    if (!song.start(bytes, command.song, error)) {
        std::fprintf(stderr, "morvik-s3m: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (song.ending() == SongEnd::notPlaying)
        std::fprintf(stderr, "morvik-s3m: %s: the order list names no pattern; nothing is written for it\n",
                     path.c_str());
    const uint32_t rate = song.rate();
    // Nothing runs past the hour, also a song repeated for ever.
    const uint64_t start = song.position(), hour = uint64_t{rate} * 3600;
    uint64_t end = song.planEnd();
    if (end - start > hour) {
        std::fprintf(stderr, "morvik-s3m: %s: the song runs past an hour; rendering the first hour\n", path.c_str());
        end = start + hour;
    }
    const bool progress = !command.quiet && errorStreamIsTerminal();
    std::vector<int16_t> block(2 * (rate / blocksPerSecond));
    uint64_t blocks = 0;
    while (song.position() < end && !stopSignal() && !wav.failed()) {
        const uint64_t left = end - song.position();
        const uint32_t n = song.render(block.data(), left < block.size() / 2 ? static_cast<uint32_t>(left)
                                                                               : static_cast<uint32_t>(block.size() / 2));
        if (!n) break;
        wav.write(block.data(), n);
        if (progress && ++blocks % 5 == 0) drawProgress(path, song.position() - start, end - start, rate);
    }
    if (progress) {
        if (!stopSignal() && !wav.failed()) drawProgress(path, end - start, end - start, rate);
        std::fputc('\n', stderr);
    }
    return true;
}
}  // namespace

int renderSongs(const S3mCommand& command) {
    const std::string target = command.output == "-" ? "/dev/stdout" : command.output;
    if (command.output == "-" && outputStreamIsTerminal()) {
        std::fprintf(stderr, "morvik-s3m: -o - would write the WAV to the terminal; send it to a file or a pipe\n");
        return 2;
    }
    for (const std::string& path : command.files)
        if (outputReplacesInput(path, target)) {
            std::fprintf(stderr, "morvik-s3m: -o %s would replace the module itself; choose another name\n",
                         command.output.c_str());
            return 2;
        }
    // The WAV is written whole or not at all (platform/outputs/files.h). SIGINT,
    // SIGTERM or SIGHUP ends the render where it stands, with a WAV of what was played.
    installStopSignals();
    WavFile wav;
    if (!wav.open(target, command.song.sampleRate)) {
        std::fprintf(stderr, "morvik-s3m: cannot write %s (%s)\n", command.output.c_str(), wav.errorText());
        return 1;
    }
    size_t played = 0;
    for (const std::string& path : command.files) {
        if (stopSignal() || wav.failed()) break;
        if (renderOne(command, path, wav)) ++played;
    }
    soundShutdown();
    if (!played && !stopSignal()) {  // not one song: no file, rather than an empty one
        wav.discard();
        return 1;
    }
    if (!wav.close()) {
        std::fprintf(stderr, "morvik-s3m: writing %s failed (%s); it is not written\n", command.output.c_str(),
                     wav.errorText());
        return 1;
    }
    if (stopSignal()) return stopExitStatus();
    return played == command.files.size() ? 0 : 1;
}
