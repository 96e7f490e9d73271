// morvik-s3m: plays any S3M module through the show's music engine, sound
// driver and emulated card.
//   morvik-s3m SONG.s3m...            to the audio device (s3m_play.cpp)
//   morvik-s3m SONG.s3m... -o OUT.wav render (s3m_render.cpp)
//   morvik-s3m SONG.s3m... --info     a summary (s3m_info.cpp)
#include <cstdio>
#include <string>
#include <vector>

#include "app/s3m_info.h"
#include "app/s3m_options.h"
#include "app/s3m_play.h"
#include "app/s3m_render.h"
#include "app/standard_output.h"
#include "music/module_loader.h"
#include "platform/outputs/files.h"
#include "platform/read_file.h"

namespace {
// --info and --list for each file; a file that cannot be read or played is
// named and the others follow.
int describe(const S3mCommand& command) {
    bool allRead = true;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < command.files.size(); ++i) {
        const std::string& path = command.files[i];
        std::string error;
        bool ok = readWholeFile(path, maxModuleSize, bytes, error);
        if (ok) {
            if (i > 0 && !command.json) std::putchar('\n');
            ok = command.action == S3mCommand::Action::info
                     ? printModuleInfo(path, bytes, command.json, command.song.subsong, error)
                     : printSubsongList(path, bytes, command.files.size() > 1, error);
            if (!ok) error = path + ": " + error;
        }
        if (!ok) {
            std::fflush(stdout);
            std::fprintf(stderr, "morvik-s3m: %s\n", error.c_str());
            allRead = false;
        }
    }
    if (!standardOutputWritten("morvik-s3m", "the summary")) return 1;
    return allRead ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    keepStandardStreamsOpen();
    if (argc == 1) {
        std::fputs(s3mUsage, stderr);
        return 2;
    }
    const S3mCommand command = parseS3mOptions(argc, argv);
    switch (command.action) {
    case S3mCommand::Action::usageError:
        std::fprintf(stderr, "morvik-s3m: %s\n", command.error.c_str());
        return 2;
    case S3mCommand::Action::help:
        std::fputs(s3mUsage, stdout);
        return standardOutputWritten("morvik-s3m", "the help") ? 0 : 1;
    case S3mCommand::Action::version:
        std::fputs("morvik-s3m " MORVIK_VERSION "\n", stdout);
        return standardOutputWritten("morvik-s3m", "the version") ? 0 : 1;
    case S3mCommand::Action::info:
    case S3mCommand::Action::list:
        return describe(command);
    case S3mCommand::Action::render:
        return renderSongs(command);
    case S3mCommand::Action::play:
        return playSongs(command);
    }
    return 2;
}
