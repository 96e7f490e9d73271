/*
 * Turns morvik's arguments into RunOptions and a ParsedCommand, or into a usage error of one line.
 * CommandLine splits the words using morvikOptions, and a chain of branches on the option's name
 * checks each value and stores it. Rules that involve several options wait until the loop is over,
 * so the order in which options are typed does not matter to them. The first error ends the parse,
 * and since options is filled along the way, it may then be partly set.
 */
#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/command_line.h"
#include "app/output_names.h"
#include "shell/capture.h"
#include "show/script.h"

// MORVIK_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
const char morvikVersion[] = "morvik " MORVIK_VERSION "\n";

// Nothing ties this text to morvikOptions or to the limits in the parser, such as 1 to 8 for
// --scale; a change to one has to be made in the others by hand.
const char morvikHelp[] =
    "usage: morvik [options]\n"
    "\n"
    "Plays the show. With --sound (or ULTRASND set, for example ULTRASND=240,1,1,11,7)\n"
    "it is heard through the emulated Gravis Ultrasound. Without a card it runs\n"
    "silent on its own clock, which ends the show on an earlier frame than the music.\n"
    "In the window: Escape ends the show, S writes capture.tga, F11 or Alt+Enter\n"
    "toggles full screen.\n"
    "\n"
    "options:\n"
    "  --sound             with the sound card, as ULTRASND=240,1,1,11,7 sets it\n"
    "  --silent            without a sound card, whatever ULTRASND holds\n"
    "  --headless          no window and no audio device; virtual time, as fast as possible\n"
    "  --max-frames N      end the show on frame N, as Escape would\n"
    "  --png DIR           write frames as DIR/frame-NNNNN.png (with --every and/or --at)\n"
    "  --every N           every N-th frame\n"
    "  --at LIST           these frames (comma-separated numbers)\n"
    "  --wav FILE          write the sound card's output (44100 Hz, 16-bit stereo)\n"
    "  --video FILE        encode picture and sound with ffmpeg (.mp4, .mkv or .webm)\n"
    "  --press KEY@FRAME   press esc or s on that frame (0 = during start-up); repeatable\n"
    "  --trace FILE        write what the script did as JSON Lines\n"
    "  --from ORDER,ROW    start at this music position: the show runs there unseen\n"
    "                      and unheard, then plays on (frame numbers still count\n"
    "                      from the beginning)\n"
    "  --scale N           window and video size, 320N x 240N (1 to 8; default 3;\n"
    "                      the window no larger than the screen holds)\n"
    "  --fullscreen        start in full screen\n"
    "  --export-assets DIR write the embedded pictures, palettes and module, and exit\n"
    "  -V, --version       print the version and exit\n"
    "  -h, --help          print this and exit\n"
    "\n"
    "development:\n"
    "  --fault KIND        raise a processor fault in the first precalculation step, to\n"
    "                      see the exception screen: divide, debug, opcode or protection\n"
    "\n"
    "exit status:\n"
    "  0                   the show ended and every output is whole\n"
    "  1                   an output could not be written, or the show cannot run\n"
    "                      here (named on stderr)\n"
    "  2                   a usage error\n"
    "  70                  the exception screen: a processor fault stopped the show\n"
    "  130, 143, 129       stopped by SIGINT, SIGTERM or SIGHUP, the outputs finished\n"
    "                      up to that frame\n";

// Every option morvik takes; the parser below handles each of them.
const OptionSpec morvikOptions[] = {
    {"--sound", false},    {"--silent", false},
    {"--headless", false}, {"--max-frames", true}, {"--png", true},     {"--every", true},
    {"--at", true},        {"--wav", true},        {"--video", true},   {"--press", true},
    {"--trace", true},     {"--from", true},       {"--scale", true},   {"--fullscreen", false},
    {"--export-assets", true}, {"--version", false}, {"-V", false},     {"--help", false},
    {"-h", false},         {"--fault", true},
};

namespace {
// morvik takes no file and no word: say what it does and what the user may have meant.
std::string strayArgument(const CommandLine& line, std::string_view word) {
    // These quotes only set the word off in a message. The command suggested further down goes
    // through shellWord instead, so that it can be pasted into a shell.
    std::string quoted = std::string(1, '\'').append(word).append(1, '\'');
    // nearestOption ignores leading dashes, so "headless" finds "--headless". A longer word that
    // does start with a dash arrives here only after "--", and gets no suggestion.
    std::string_view near = line.nearestOption(word);
    if (!near.empty() && !word.starts_with('-'))
        return quoted + ": morvik takes options only (did you mean '" + std::string(near) + "'?)" + line.seeHelp();
    std::string answer = quoted + ": morvik plays the show and takes no file";
    // Words shorter than four characters give an empty view, which the size test below turns away
    // before any character is read.
    std::string_view ext = word.size() >= 4 ? word.substr(word.size() - 4) : std::string_view();
    // Setting bit 0x20 turns an upper-case letter into its lower-case one, so "SONG.S3M" matches
    // as "song.s3m" does.
    if (ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 's' && ext[2] == '3' && (ext[3] | 0x20) == 'm')
        return answer + "; 'morvik-s3m " + shellWord(word) + "' plays a module";
    return answer + line.seeHelp();
}

// Takes decimal digits only, with no sign or space. Nine digits at most, leading zeros included,
// keep the value to 999999999, which fits 32 bits, so the sum cannot overflow. On failure out is
// left as it was.
bool parseNumber(std::string_view text, uint32_t& out) {
    if (text.empty() || text.size() > 9) return false;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    out = v;
    return true;
}
}

ParsedCommand parseMorvikOptions(int argc, const char* const* argv, RunOptions& options) {
    ParsedCommand result;
    // Marks the shared result as a usage error and hands back a copy, so a branch can leave the
    // parser with a single return.
    auto fail = [&](std::string message) {
        result.command = Command::usageError;
        result.error = std::move(message);
        return result;
    };
    // The line keeps views into argv and morvikOptions, and the names and values it returns point
    // there too, so both must outlive the loop.
    CommandLine line("morvik", argc, argv, morvikOptions);
    for (Argument a = line.next(); a.kind != ArgumentKind::end; a = line.next()) {
        // CommandLine has already worded this one: an unknown option, or a value given to an
        // option that takes none.
        if (a.kind == ArgumentKind::error) return fail(a.error);
        if (a.kind == ArgumentKind::operand) return fail(strayArgument(line, a.text));
        // The name comes from the table, without any "=value", so "--wav=x" and "--wav x" reach
        // the same branch.
        std::string_view arg = a.name;
        // An option's value, written after '=' or as the next argument.
        auto value = [&](std::string_view& out) {
            // False means the option was the last word and had nothing after it. "--wav=" returns
            // true with an empty view, so branches that need a name also test v.empty().
            out = a.value;
            return a.hasValue;
        };
        std::string_view v;
        uint32_t n = 0;
        if (arg == "--sound" || arg == "--silent") {
            SoundChoice choice = arg == "--sound" ? SoundChoice::card : SoundChoice::none;
            // Repeating the same choice is accepted; only the opposite one is refused.
            if (options.sound != SoundChoice::asEnvironmentSays && options.sound != choice)
                return fail("--sound and --silent contradict each other; give one of them");
            options.sound = choice;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--help" || arg == "-h") {
            // The loop goes on after this, so a later mistake is still reported. Of --help,
            // --version and --export-assets the last one given wins.
            result.command = Command::help;
        } else if (arg == "--version" || arg == "-V") {
            result.command = Command::version;
        } else if (arg == "--max-frames") {
            // 0 is refused because a maxFrames of 0 stands for no limit given, as the
            // --export-assets check below reads it.
            if (!value(v) || !parseNumber(v, n) || n == 0) return fail("--max-frames needs a number of frames, 1 or more");
            options.maxFrames = n;
        } else if (arg == "--every") {
            // 0 is refused here too: the --png checks after the loop read a pngEvery of 0 as the
            // option not being given.
            if (!value(v) || !parseNumber(v, n) || n == 0) return fail("--every needs a number of frames, 1 or more");
            options.pngEvery = n;
        } else if (arg == "--at") {
            if (!value(v)) return fail("--at needs a list of frame numbers");
            // Takes one number a turn: "3,10" yields 3, then 10, where no comma is left and the
            // loop ends. An empty item, as in "3,,10" or "3,", fails in parseNumber.
            while (true) {
                size_t comma = v.find(',');
                if (!parseNumber(v.substr(0, comma), n)) return fail("--at needs comma-separated frame numbers");
                // Frame 0 is start-up, in text mode: there is no picture to write.
                if (n == 0) return fail("--at needs frame numbers from 1 (frame 0 is start-up, which has no picture)");
                // Kept in the order typed, repeats included; a repeated --at adds to the list.
                options.pngAt.push_back(n);
                if (comma == std::string_view::npos) break;
                v.remove_prefix(comma + 1);
            }
        } else if (arg == "--png") {
            if (!value(v) || v.empty()) return fail("--png needs a folder");
            options.pngDir = v;
        } else if (arg == "--wav") {
            if (!value(v) || v.empty()) return fail("--wav needs a file name");
            options.wavFile = v;
        } else if (arg == "--video") {
            if (!value(v) || v.empty()) return fail("--video needs a file name");
            // The comparison is exact, so "SHOW.MP4" is refused.
            if (!v.ends_with(".mp4") && !v.ends_with(".mkv") && !v.ends_with(".webm"))
                return fail("--video needs a file name ending in .mp4, .mkv or .webm");
            options.videoFile = v;
        } else if (arg == "--trace") {
            if (!value(v) || v.empty()) return fail("--trace needs a file name");
            options.traceFile = v;
        } else if (arg == "--scale") {
            if (!value(v) || !parseNumber(v, n) || n < 1 || n > 8) return fail("--scale needs a number from 1 to 8");
            options.scale = static_cast<int>(n);
        } else if (arg == "--press") {
            if (!value(v)) return fail("--press needs KEY@FRAME (KEY is esc or s)");
            size_t at = v.find('@');
            // Without an '@' the key is the whole value, so a bare "esc" passes the key test and
            // is answered by the message about the frame number.
            std::string_view key = v.substr(0, at);
            ScriptedPress press{};
            if (key == "esc")
                press.key = ScriptedKey::escape;
            else if (key == "s")
                press.key = ScriptedKey::s;
            else
                return fail("--press needs KEY@FRAME (KEY is esc or s)");
            // The missing '@' must be tested first: npos + 1 wraps to 0 and would hand the key
            // itself to parseNumber. Frame 0 is allowed here, unlike in --at.
            if (at == std::string_view::npos || !parseNumber(v.substr(at + 1), n))
                return fail("--press needs KEY@FRAME with a frame number");
            press.frame = n;
            options.presses.push_back(press);
        } else if (arg == "--from") {
            // Any position before the script's end marker; the end itself would
            // show nothing at all.
            const TimelineEntry& end = showScript[scriptLength - 1];
            // The limit in the message is read from the script's last entry, so it follows the
            // script when that changes.
            const std::string usage = "--from needs ORDER,ROW (ROW 0 to 63) before the end of the show at " +
                                      std::to_string(end.order) + "," + std::to_string(end.row);
            // A missing value is treated like a missing comma, so both get the same answer.
            size_t comma = value(v) ? v.find(',') : std::string_view::npos;
            uint32_t order = 0, row = 0;
            // The tests run left to right, so order and row are parsed and in range before
            // rowNumber sees them. The end position itself is refused, as the comparison is >=. A
            // third part, as in "1,2,3", fails because "2,3" is not a number.
            if (comma == std::string_view::npos || !parseNumber(v.substr(0, comma), order) ||
                !parseNumber(v.substr(comma + 1), row) || row > 63 || order > 255 ||
                rowNumber(order, row) >= rowNumber(end.order, end.row))
                return fail(usage);
            // A flag of its own is needed because 0,0 is a valid position and cannot stand for
            // "not given".
            options.startFrom = true;
            options.fromOrder = order;
            options.fromRow = row;
        } else if (arg == "--fault") {
            if (!value(v)) return fail("--fault needs a kind: divide, debug, opcode or protection");
            if (v == "divide")
                options.fault = FaultKind::divide;
            else if (v == "debug")
                options.fault = FaultKind::debug;
            else if (v == "opcode")
                options.fault = FaultKind::opcode;
            else if (v == "protection")
                options.fault = FaultKind::protection;
            else
                return fail("--fault needs a kind: divide, debug, opcode or protection");
        } else if (arg == "--export-assets") {
            if (!value(v) || v.empty()) return fail("--export-assets needs a folder");
            result.command = Command::exportAssets;
            result.exportDir = v;
        } else {
            // An option in the table with no branch here: never dropped without a word.
            return fail("option '" + std::string(arg) + "' is not handled" + line.seeHelp());
        }
    }
    // Done after the loop because the other options may come after --export-assets. If a later
    // --help or --version took over the command, this is skipped.
    if (result.command == Command::exportAssets) {
        // The export runs no show: an output or a script for one would be
        // dropped without a word.
        const std::pair<const char*, bool> showOnly[] = {
            {"--wav", !options.wavFile.empty()}, {"--video", !options.videoFile.empty()},
            {"--trace", !options.traceFile.empty()}, {"--png", !options.pngDir.empty()},
            {"--press", !options.presses.empty()}, {"--from", options.startFrom},
            {"--max-frames", options.maxFrames != 0}, {"--fault", options.fault != FaultKind::none}};
        // The first one given in the list's order is named, not the first one typed.
        for (const auto& [name, given] : showOnly)
            if (given) return fail(std::string("--export-assets writes the assets and exits; ") + name + " needs a run of the show");
    }
    // Either one is enough, and both may be given together.
    if (!options.pngDir.empty() && options.pngEvery == 0 && options.pngAt.empty())
        return fail("--png needs --every N or --at LIST");
    // This holds for --help and --version as well: "--help --every 2" is answered with this error.
    if (options.pngDir.empty() && (options.pngEvery || !options.pngAt.empty()))
        return fail("--every and --at need --png DIR");
    // Every file the run writes has a name of its own: two of one name
    // would leave only the last, whole or not.
    std::vector<std::pair<std::string, std::string>> outputs;  // what, name
    // Pairs the option's name, for the message, with the file it writes.
    if (!options.wavFile.empty()) outputs.emplace_back("--wav", options.wavFile);
    if (!options.videoFile.empty()) outputs.emplace_back("--video", options.videoFile);
    if (!options.traceFile.empty()) outputs.emplace_back("--trace", options.traceFile);
    // The S key's capture: in a window any time, headless when pressed by --press.
    const bool captures = !options.headless || std::any_of(options.presses.begin(), options.presses.end(),
                                                          [](const ScriptedPress& p) { return p.key == ScriptedKey::s; });
    // A run with a window counts the capture even if S is never pressed, so giving its name to
    // --wav is refused there. A headless run allows it unless --press asks for s.
    if (captures) outputs.emplace_back("the capture (S)", captureName);
    // Starting j after i compares each pair once and never an output with itself.
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (namesOneOutput(outputs[i].second, outputs[j].second))
                return fail(outputs[i].first + " and " + outputs[j].first + " name the same file (" +
                            outputs[j].second + "); each output needs a name of its own");
    if (!options.pngDir.empty()) {
        // A sorted copy, made for namesAFrameFile, so that options.pngAt keeps the order typed.
        std::vector<uint32_t> at = options.pngAt;
        std::sort(at.begin(), at.end());
        // The frame files have numbered names and no entry in outputs, so each output, the capture
        // included, is tested against the folder, the frame choice and the frame limit.
        for (const auto& [what, name] : outputs)
            if (namesAFrameFile(name, options.pngDir, options.pngEvery, at, options.maxFrames))
                return fail(what + " and --png name the same file (" + name +
                            "); each output needs a name of its own");
    }
    // Without --help, --version or --export-assets the command still has the value ParsedCommand
    // starts with, as nothing above sets it for a plain run.
    return result;
}
