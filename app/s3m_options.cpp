/*
 * Turns argv into an S3mCommand, without printing or opening anything. CommandLine splits the
 * arguments according to the option table, and the loop in parseS3mOptions checks each value and
 * stores it in the command or its SongSettings. The first bad argument ends the parse with a
 * usageError and a message. Rules that involve several options are tested after the loop, so the
 * order in which the user gives them does not matter.
 */
#include "app/s3m_options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/command_line.h"

// The ranges and defaults here are written by hand: the ranges repeat the checks in
// parseS3mOptions and the defaults repeat the initialisers of SongSettings, so change them
// together.
const char s3mUsage[] =
    "usage: morvik-s3m [OPTION...] SONG.s3m...\n"
    "Plays S3M modules through the show's music engine and emulated sound card:\n"
    "to the audio device, or with -o to a WAV file.\n"
    "\n"
    "What to do:\n"
    "  (no -o)                    play to the audio device; on a terminal a status\n"
    "                             line and keys: space pause, left/right a pattern\n"
    "                             back/on, up/down 10 s on/back, n/p next/previous\n"
    "                             file, q quit\n"
    "  -o, --output FILE          render to FILE, a 16-bit stereo WAV (FILE ends in\n"
    "                             .wav; - writes the WAV to standard output); several\n"
    "                             songs follow one another in the one file\n"
    "  --info                     describe each song: title, sizes, speed, tempo,\n"
    "                             its subsongs and their lengths\n"
    "  --json                     with --info: one JSON object a song instead\n"
    "  --list                     list each song's subsongs: number, first order, length\n"
    "\n"
    "How it sounds:\n"
    "  --samplerate HZ            output rate, 8000..192000 (default 44100)\n"
    "  --stereo-separation PCT    0 mono, 100 as mixed (default), up to 200\n"
    "  --interpolation MODE       none, linear, cubic or sinc (default sinc)\n"
    "  --gain DB                  output gain in dB, -48..24 (default 0)\n"
    "\n"
    "What to play:\n"
    "  --subsong N                the song's Nth subsong, from 0 (default 0)\n"
    "  --start ORDER[,ROW]        start at this order (and row, 0..63)\n"
    "  --seek SECONDS             start this far into the song\n"
    "  --time SECONDS             play at most this long\n"
    "  --end-time SECONDS         stop at this position in the song\n"
    "  --loop N                   play the song N more times (-1: for ever; a\n"
    "                             render stops after an hour)\n"
    "\n"
    "  -q, --quiet                no status line or progress bar\n"
    "  -V, --version              print the version and exit\n"
    "  -h, --help                 print this and exit\n"
    "\n"
    "Options take their value as --name VALUE or --name=VALUE. Exit status: 0 every\n"
    "song played or written; 1 a file could not be read, played or written (named\n"
    "on stderr; the others still play), or no audio device; 2 a usage error;\n"
    "130/143 stopped by SIGINT/SIGTERM.\n";

namespace {

// Says for each spelling whether a value follows; short and long forms are separate entries. A new
// option needs an entry here, a branch in parseS3mOptions and a line in the usage text.
constexpr OptionSpec s3mOptions[] = {
    {"-o", true},          {"--output", true},   {"--info", false},
    {"--json", false},     {"--list", false},    {"--samplerate", true},
    {"--stereo-separation", true},               {"--interpolation", true},
    {"--gain", true},      {"--subsong", true},  {"--start", true},
    {"--seek", true},      {"--time", true},     {"--end-time", true},
    {"--loop", true},      {"-q", false},        {"--quiet", false},
    {"-V", false},         {"--version", false}, {"-h", false},
    {"--help", false},
};

bool takesValue(std::string_view name) {
    for (const OptionSpec& o : s3mOptions)
        if (o.name == name) return o.takesValue;
    return false;
}

// A whole decimal number, perhaps negative, within [low, high].
bool parseInteger(std::string_view text, long low, long high, long& out) {
    // Empty text must be refused here: strtol would return 0 with nothing left over, which looks
    // like a valid zero.
    if (text.empty() || text.size() > 12) return false;
    // strtol needs a terminated string, and a view may stop in the middle of one, as the order
    // part of "3,16" does.
    const std::string s(text);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Leftover characters, as in "12x", refuse the number. A value too large for long comes back
    // as the type's limit and then fails the range test. `out` is written only on success, so the
    // caller's default survives a failure.
    if (*end || v < low || v > high) return false;
    out = v;
    return true;
}

// A finite decimal number within [low, high].
bool parseReal(std::string_view text, double low, double high, double& out) {
    if (text.empty() || text.size() > 32) return false;
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod also accepts "inf" and "nan". NaN has to be caught by isfinite, because both range
    // comparisons are false for it.
    if (*end || !std::isfinite(v) || v < low || v > high) return false;
    out = v;
    return true;
}

// Ignores case by setting bit 0x20, which turns 'W' (0x57) into 'w' (0x77). At least five
// characters are needed, so a bare ".wav" does not pass.
bool endsWithWav(std::string_view name) {
    if (name.size() < 5) return false;
    std::string_view ext = name.substr(name.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'w' && (ext[2] | 0x20) == 'a' && (ext[3] | 0x20) == 'v';
}

}  // namespace

// Starts from the defaults in S3mCommand and SongSettings; when an option is repeated, its last
// value stands.
S3mCommand parseS3mOptions(int argc, const char* const* argv) {
    S3mCommand c;
    // Returns a copy of the command as filled so far, so a caller must look at `action` before
    // using any other field.
    auto fail = [&c](std::string message) {
        c.action = S3mCommand::Action::usageError;
        c.error = std::move(message);
        return c;
    };
    bool info = false, list = false, help = false, version = false;
    bool outputGiven = false;
    CommandLine line("morvik-s3m", argc, argv, s3mOptions);
    SongSettings& s = c.song;
    for (Argument a = line.next(); a.kind != ArgumentKind::end; a = line.next()) {
        if (a.kind == ArgumentKind::error) return fail(a.error);
        if (a.kind == ArgumentKind::operand) {
            c.files.emplace_back(a.text);
            continue;
        }
        const std::string_view n = a.name, v = a.value;
        long whole = 0;
        // Catches a missing value once for all the branches. A value that is present but empty
        // gets past this test, and each branch that reads a value refuses it itself.
        if (!a.hasValue && takesValue(n)) return fail(std::string(n) + " needs a value" + line.seeHelp());
        if (n == "-o" || n == "--output") {
            if (v.empty()) return fail(std::string(n) + " needs a file name");
            // The suffix rule also stops "-o song.s3m", where the output name was forgotten, from
            // taking the module as the output file.
            if (v != "-" && !endsWithWav(v))
                return fail(std::string(n) + " " + shellWord(v) +
                            ": morvik-s3m writes WAV files only; name it *.wav, or - for standard output");
            c.output = v;
            outputGiven = true;
        } else if (n == "--info") {
            info = true;
        } else if (n == "--json") {
            c.json = true;
        } else if (n == "--list") {
            list = true;
        } else if (n == "--samplerate") {
            // The range is checked while the number is still a long, so the narrowing cast cannot
            // change it.
            if (!parseInteger(v, 8000, 192000, whole)) return fail("--samplerate needs a rate in Hz, 8000 to 192000");
            s.sampleRate = static_cast<uint32_t>(whole);
        } else if (n == "--stereo-separation") {
            if (!parseInteger(v, 0, 200, whole)) return fail("--stereo-separation needs a percentage, 0 to 200");
            s.separation = static_cast<uint32_t>(whole);
        } else if (n == "--interpolation") {
            if (v == "none") s.interpolation = Gf1Card::Interpolation::none;
            else if (v == "linear") s.interpolation = Gf1Card::Interpolation::linear;
            else if (v == "cubic") s.interpolation = Gf1Card::Interpolation::cubic;
            else if (v == "sinc") s.interpolation = Gf1Card::Interpolation::sinc;
            else return fail("--interpolation needs none, linear, cubic or sinc (not " + shellWord(v) + ")");
        } else if (n == "--gain") {
            if (!parseReal(v, -48, 24, s.gainDb)) return fail("--gain needs a number of dB, -48 to 24");
        } else if (n == "--subsong") {
            // Choice: counted from 0, as openmpt123's --subsong and xmp's -z count.
            if (!parseInteger(v, 0, 255, whole)) return fail("--subsong needs a number, 0 for the first");
            // 0 to 255 is only the option's own range. Whether the song has that subsong is known
            // only once the module is measured; printModuleInfo makes that check for --info.
            s.subsong = static_cast<int>(whole);
        } else if (n == "--start") {
            // Without a comma, substr(0, npos) takes the whole text and the row stays 0. So "5"
            // means order 5, row 0, and "5,32" means order 5, row 32, while "5," fails on its
            // empty row.
            const size_t comma = v.find(',');
            long row = 0;
            if (!parseInteger(v.substr(0, comma), 0, 255, whole) ||
                (comma != std::string_view::npos && !parseInteger(v.substr(comma + 1), 0, 63, row)))
                return fail("--start needs ORDER or ORDER,ROW (order 0..255, row 0..63)");
            // The flag is needed because order 0, row 0 is a valid start that equals the defaults.
            s.startGiven = true;
            s.startOrder = static_cast<uint16_t>(whole);
            s.startRow = static_cast<uint8_t>(row);
        } else if (n == "--seek") {
            // Choice: the peers' names with their meanings: --seek (openmpt123)
            // starts there, --time (xmp) plays at most so long, --end-time
            // (openmpt123) stops at that song position.
            if (!parseReal(v, 0, 36000, s.seekSeconds)) return fail("--seek needs a number of seconds, 0 or more");
        } else if (n == "--time") {
            // A stored 0 means no limit, so an explicit 0 is refused; otherwise it would ask for
            // the opposite of a very short play.
            if (!parseReal(v, 0, 36000, s.playSeconds) || s.playSeconds <= 0)
                return fail("--time needs a number of seconds above 0");
        } else if (n == "--end-time") {
            // Zero is refused here too, since in endSeconds it stands for the song's own end.
            if (!parseReal(v, 0, 36000, s.endSeconds) || s.endSeconds <= 0)
                return fail("--end-time needs a number of seconds above 0");
        } else if (n == "--loop") {
            if (!parseInteger(v, -1, 1000, whole)) return fail("--loop needs a number of repeats (-1: for ever)");
            // Counts the plays after the first, so 2 gives three in all.
            s.loops = static_cast<int>(whole);
        } else if (n == "-q" || n == "--quiet") {
            c.quiet = true;
        } else if (n == "-V" || n == "--version") {
            version = true;
        } else if (n == "-h" || n == "--help") {
            help = true;
        } else {
            // An option in the table with no branch here: never dropped without a word.
            return fail("option '" + std::string(n) + "' is not handled" + line.seeHelp());
        }
    }
    // Help, then version, win over the combination rules below and need no file. A bad argument
    // anywhere on the line has already returned its error from the loop.
    if (help) {
        c.action = S3mCommand::Action::help;
        return c;
    }
    if (version) {
        c.action = S3mCommand::Action::version;
        return c;
    }
    if (info && outputGiven) return fail("--info and -o cannot be combined");
    if (list && outputGiven) return fail("--list and -o cannot be combined");
    if (c.json && !info) return fail("--json goes with --info");
    // Tests the value, as there is no flag for --seek, so "--seek 0" may stand beside --start.
    if (s.startGiven && s.seekSeconds > 0) return fail("--start and --seek cannot be combined");
    if (c.files.empty()) return fail("name the module to play" + line.seeHelp());
    // Of the three flags only info and list can both be set by now, and then info wins. With none
    // set, the files are played.
    c.action = info ? S3mCommand::Action::info
               : list ? S3mCommand::Action::list
               : outputGiven ? S3mCommand::Action::render
                             : S3mCommand::Action::play;
    return c;
}
