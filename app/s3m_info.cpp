/*
 * Prints a module's facts and the lengths of its subsongs on stdout, as readable text, one JSON
 * object or tab-separated lines. Both entry points first have measureSubsongs fill a list of
 * songs, and return false with its error before anything is printed if that fails. The summary
 * reads the globals moduleInfo and player only after that call has succeeded, so keep that order.
 * The helpers above them turn raw title bytes, seconds and endings into text.
 */
#include "app/s3m_info.h"

#include <cstdio>

#include "app/s3m_song.h"
#include "music/module_loader.h"
#include "music/player.h"

namespace {
void putJsonString(const std::string& s) {
    std::putchar('"');
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') std::printf("\\%c", ch);
        else if (ch < 0x20 || ch >= 0x7F) std::printf("\\u%04x", ch);  // bytes read as Latin-1
        else std::putchar(ch);
    }
    std::putchar('"');
}

// The title for a terminal: bytes outside printable ASCII as '?'.
std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) out.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?');
    return out;
}

// Rounds to whole milliseconds before splitting, so that a carry reaches the minutes: 59.9996 s
// becomes 60000 ms and prints as 1:00.000. Minutes are not folded into hours. The seconds must not
// be negative, as they are cast to unsigned.
std::string duration(double seconds) {
    char text[32];
    const unsigned ms = static_cast<unsigned>(seconds * 1000 + 0.5);
    std::snprintf(text, sizeof text, "%u:%02u.%03u", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

const char* endingWords(SongEnd end) {
    switch (end) {
    case SongEnd::endOfOrders: return "then it ends";
    case SongEnd::loops: return "then it repeats";
    case SongEnd::limit: return "and still going: it never ends";
    case SongEnd::notPlaying: return "nothing plays";
    }
    return "";
}
}  // namespace

bool printModuleInfo(const std::string& path, const std::vector<uint8_t>& module, bool json, int subsong,
                     std::string& error) {
    std::vector<SubsongFacts> songs;
    if (!measureSubsongs(module, songs, error)) return false;
    const ModuleInfo& info = moduleInfo;
    // The player's channel count is used only for a playable module; otherwise 0 is shown.
    const unsigned channels = info.playable ? player.channelCount : 0u;
    // The negative test comes first, so the cast sees no negative number. With three songs 0 to 2
    // pass and 3 is refused; with no songs, any number from 0 up passes.
    if (subsong < 0 || (static_cast<size_t>(subsong) >= songs.size() && !songs.empty())) {
        error = "there is no subsong " + std::to_string(subsong) + " (it has " + std::to_string(songs.size()) +
                ", from 0)";
        return false;
    }
    // An empty list has no element to index, so a default SongLength stands in.
    const SongLength length = songs.empty() ? SongLength{} : songs[static_cast<size_t>(subsong)].length;
    if (json) {
        std::printf("{\"title\":");
        putJsonString(info.title);
        std::printf(",\"orders\":%u,\"patterns\":%u,\"instruments\":%u,\"channels\":%u,"
                    "\"enabledChannels\":%u,\"speed\":%u,\"tempo\":%u,\"seconds\":%.3f,\"rows\":%llu,"
                    "\"end\":\"%s\",\"subsongs\":[",
                    info.orders, info.patterns, info.instruments, channels, info.enabledChannels, info.speed,
                    info.tempo, length.seconds(), static_cast<unsigned long long>(length.rows),
                    songEndName(length.end));
        // The comma goes before each element but the first, so an empty list still gives a valid
        // [].
        for (size_t i = 0; i < songs.size(); ++i)
            std::printf("%s{\"order\":%u,\"seconds\":%.3f,\"rows\":%llu,\"end\":\"%s\"}", i ? "," : "",
                        songs[i].firstOrder, songs[i].length.seconds(),
                        static_cast<unsigned long long>(songs[i].length.rows), songEndName(songs[i].length.end));
        std::printf("]}\n");
        return true;
    }
    std::printf("File:        %s\n", path.c_str());
    std::printf("Title:       %s\n", printable(info.title).c_str());
    std::printf("Orders:      %u   Patterns: %u   Instruments: %u\n", info.orders, info.patterns, info.instruments);
    std::printf("Channels:    %u (%u enabled)\n", channels, info.enabledChannels);
    std::printf("Speed:       %u   Tempo: %u\n", info.speed, info.tempo);
    std::printf("Length:      %s (%llu rows), %s\n", duration(length.seconds()).c_str(),
                static_cast<unsigned long long>(length.rows), endingWords(length.end));
    // A single subsong gets no table, since the Length line has already told it.
    if (songs.size() > 1) {
        std::printf("Subsongs:    %zu\n", songs.size());
        for (size_t i = 0; i < songs.size(); ++i)
            std::printf("  %2zu  from order %-3u %s, %s\n", i, songs[i].firstOrder,
                        duration(songs[i].length.seconds()).c_str(), endingWords(songs[i].length.end));
    }
    return true;
}

// The path heads the lines only when withName is set. An empty list prints no song lines and still
// counts as success.
bool printSubsongList(const std::string& path, const std::vector<uint8_t>& module, bool withName,
                      std::string& error) {
    std::vector<SubsongFacts> songs;
    if (!measureSubsongs(module, songs, error)) return false;
    if (withName) std::printf("%s:\n", path.c_str());
    for (size_t i = 0; i < songs.size(); ++i)
        std::printf("%zu\torder %u\t%s\t%s\n", i, songs[i].firstOrder, duration(songs[i].length.seconds()).c_str(),
                    songEndName(songs[i].length.end));
    return true;
}
