// morvik-s3m: plays any S3M module through the show's music engine.
//   morvik-s3m FILE.s3m --info       one JSON object: header summary and song length
//   morvik-s3m FILE.s3m -o out.wav   render (see s3m_render.cpp)
#include <cstdio>
#include <cstring>
#include <string>

#include "app/output_names.h"
#include "app/s3m_render.h"
#include "app/standard_output.h"
#include "music/card_hooks.h"
#include "music/module_loader.h"
#include "music/player.h"
#include "music/song_length.h"
#include "platform/outputs/files.h"
#include "platform/read_file.h"

namespace {

const char usage[] =
    "usage: morvik-s3m FILE.s3m (--info | -o OUT.wav) [--loop]\n"
    "  --info      print a JSON summary (title, orders, patterns, instruments,\n"
    "              channels, speed, tempo, song length) and exit\n"
    "  -o FILE     render the song as a 44100 Hz 16-bit stereo WAV\n"
    "  --loop      at the end of the order list go back to order 0 (rendering)\n"
    "  --version   print the version and exit\n"
    "  --help      print this and exit\n";

void putJsonString(const std::string& s) {
    std::putchar('"');
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') std::printf("\\%c", ch);
        else if (ch < 0x20 || ch >= 0x7F) std::printf("\\u%04x", ch);  // bytes read as Latin-1
        else std::putchar(ch);
    }
    std::putchar('"');
}

// The length is measured without a card: a stand-in that takes every sample.
CardHooks measuringHooks() {
    return {
        [] { return true; },
        [] {},
        [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return true; },
    };
}

int printInfo(const LoadedModuleArgs& args) {
    cardHooks = measuringHooks();
    if (!musicStart(args.bytes.data(), args.bytes.size(), 0, playerProfile)) {
        std::fprintf(stderr, "morvik-s3m: %s: %s\n", args.path.c_str(), musicError());
        return 1;
    }
    const uint16_t channels = player.channelCount;
    const SongLength length = measureSong();
    const ModuleInfo& info = moduleInfo;
    std::printf("{\"title\":");
    putJsonString(info.title);
    std::printf(",\"orders\":%u,\"patterns\":%u,\"instruments\":%u,\"channels\":%u,"
                "\"enabledChannels\":%u,\"speed\":%u,\"tempo\":%u,\"seconds\":%.3f,\"rows\":%llu,"
                "\"end\":\"%s\"}\n",
                info.orders, info.patterns, info.instruments, info.playable ? channels : 0u,
                info.enabledChannels, info.speed, info.tempo, length.seconds(),
                static_cast<unsigned long long>(length.rows), songEndName(length.end));
    return standardOutputWritten("morvik-s3m", "the summary") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    keepStandardStreamsOpen();
    LoadedModuleArgs args;
    bool info = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--info")) {
            info = true;
        } else if (!std::strcmp(a, "--loop")) {
            args.loop = true;
        } else if (!std::strcmp(a, "-o")) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fprintf(stderr, "morvik-s3m: -o needs a file name\n%s", usage);
                return 2;
            }
            args.outputPath = argv[++i];
        } else if (!std::strcmp(a, "--version")) {
            std::fputs("morvik-s3m " MORVIK_VERSION "\n", stdout);
            return standardOutputWritten("morvik-s3m", "the version") ? 0 : 1;
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            std::fputs(usage, stdout);
            return standardOutputWritten("morvik-s3m", "the help") ? 0 : 1;
        } else if (a[0] == '-' && a[1] != 0) {
            std::fprintf(stderr, "morvik-s3m: unknown option %s\n%s", a, usage);
            return 2;
        } else if (args.path.empty()) {
            args.path = a;
        } else {
            std::fprintf(stderr, "morvik-s3m: one module at a time (%s)\n%s", a, usage);
            return 2;
        }
    }
    if (info && !args.outputPath.empty()) {
        std::fprintf(stderr, "morvik-s3m: --info and -o cannot be combined\n%s", usage);
        return 2;
    }
    if (argc == 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (args.path.empty() || (!info && args.outputPath.empty())) {
        const char* missing =
            args.path.empty() ? "name the module to read" : "--info or -o OUT.wav says what to do with it";
        std::fprintf(stderr, "morvik-s3m: %s\n%s", missing, usage);
        return 2;
    }
    if (!args.outputPath.empty() && outputReplacesInput(args.path, args.outputPath)) {
        std::fprintf(stderr, "morvik-s3m: -o %s would replace the module itself; choose another name\n",
                     args.outputPath.c_str());
        return 2;
    }
    std::string error;
    if (!readWholeFile(args.path, maxModuleSize, args.bytes, error)) {
        std::fprintf(stderr, "morvik-s3m: %s\n", error.c_str());
        return 1;
    }
    if (info) return printInfo(args);
    return renderModule(args);
}
