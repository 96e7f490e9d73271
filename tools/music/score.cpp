#include "tools/music/score.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/music/instruments.h"

namespace music {
namespace {

struct ScoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(int line, const std::string& what) {
    throw ScoreError("line " + std::to_string(line) + ": " + what);
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        if (w[0] == '#') break;
        if (w == "|") continue;  // bar lines are for the reader's eye
        out.push_back(w);
    }
    return out;
}

// "D4", "Bb2", "F#5" -> MIDI number (C4 = 60); -1 if it is not a pitch.
int parsePitch(const std::string& s) {
    static const int letterPc[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (s.empty() || s[0] < 'A' || s[0] > 'G') return -1;
    int pc = letterPc[s[0] - 'A'];
    size_t i = 1;
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) pc += s[i++] == '#' ? 1 : -1;
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    int octave = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
        octave = octave * 10 + (s[i] - '0');
    }
    return 12 * (octave + 1) + pc;
}

// Pitch class of a chord root ("D", "Bb", "F#"); -1 if not one.
int parsePitchClass(const std::string& s) {
    int midi = parsePitch(s + "4");
    return midi < 0 ? -1 : ((midi % 12) + 12) % 12;
}

struct Chord {
    int rootPc = 0;
    std::vector<int> notes;  // MIDI, low to high
};

// One step of a part, not yet placed: what the token says.
struct Token {
    enum Kind { none, absolute, drum, root, chordTone, chordAll, cut } kind = none;
    int value = 0;      // MIDI (absolute), semitone offset (drum, root), voice index (chordTone)
    int octaves = 0;    // chord tone octave shift
    int volume = -1;
    uint8_t command = cmdNone, param = 0;
};

struct Part {
    std::string name;
    const Voice* voice = nullptr;
    int instrument = 0;   // 1-based
    int anchor = -1;      // MIDI note that roots are placed around
    std::vector<Token> steps;
    int line = 0;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "/D04", "/SC2", "/T85": one effect in the letters the module may use.
void parseEffect(const std::string& e, Token& t, int line) {
    auto hex2 = [&](size_t at) {
        if (e.size() != at + 2 || hexDigit(e[at]) < 0 || hexDigit(e[at + 1]) < 0)
            fail(line, "effect '" + e + "' needs two hex digits");
        return static_cast<uint8_t>(hexDigit(e[at]) * 16 + hexDigit(e[at + 1]));
    };
    if (e.empty()) fail(line, "empty effect");
    switch (e[0]) {
    case 'D': t.command = cmdVolumeSlide; break;
    case 'E': t.command = cmdPortaDown; break;
    case 'F': t.command = cmdPortaUp; break;
    case 'G': t.command = cmdTonePorta; break;
    case 'L': t.command = cmdPortaVolume; break;
    case 'O': t.command = cmdOffset; break;
    case 'Q': t.command = cmdRetrigger; break;
    case 'T': t.command = cmdTempo; break;
    case 'S':
        if (e.size() != 3 || e[1] != 'C' || hexDigit(e[2]) < 1)
            fail(line, "effect '" + e + "': of the S commands only SC1..SCF (note cut) is used");
        t.command = cmdSpecial;
        t.param = static_cast<uint8_t>(0xC0 | hexDigit(e[2]));
        return;
    default:
        fail(line, "effect '" + e + "' is not one of D, E, F, G, L, O, Q, SC, T");
    }
    t.param = hex2(1);
    // Every player keeps its own effect memories; a zero parameter would recall one.
    if (t.param == 0) fail(line, "effect '" + e + "' has parameter 00, which recalls a memory: write it out");
    if (t.command == cmdTempo && t.param < 0x21) fail(line, "tempo '" + e + "' must be 21..FF");
}

Token parseToken(const std::string& text, int line) {
    Token t;
    std::string s = text;
    // Suffixes: ":NN" volume, "/XYY" effect.
    size_t cut = s.find_first_of(":/");
    std::string head = s.substr(0, cut);
    std::string rest = cut == std::string::npos ? "" : s.substr(cut);
    while (!rest.empty()) {
        size_t next = rest.find_first_of(":/", 1);
        std::string piece = rest.substr(1, next == std::string::npos ? std::string::npos : next - 1);
        if (rest[0] == ':') {
            char* end = nullptr;
            long v = std::strtol(piece.c_str(), &end, 10);
            if (piece.empty() || *end || v < 0 || v > 64) fail(line, "volume in '" + text + "' must be 0..64");
            t.volume = static_cast<int>(v);
        } else {
            if (t.command != cmdNone) fail(line, "'" + text + "' has two effects; a cell holds one");
            parseEffect(piece, t, line);
        }
        rest = next == std::string::npos ? "" : rest.substr(next);
    }
    if (head.empty() || head == ".") return t;
    auto offset = [&](const std::string& o) {
        if (o.empty()) return 0;
        char* end = nullptr;
        long v = std::strtol(o.c_str(), &end, 10);
        if ((o[0] != '+' && o[0] != '-') || *end) fail(line, "bad offset in '" + text + "'");
        return static_cast<int>(v);
    };
    if (head == "^") { t.kind = Token::cut; return t; }
    if (head == "*") { t.kind = Token::chordAll; return t; }
    if (head[0] == 'x') { t.kind = Token::drum; t.value = offset(head.substr(1)); return t; }
    if (head[0] == 'r') { t.kind = Token::root; t.value = offset(head.substr(1)); return t; }
    if (std::isdigit(static_cast<unsigned char>(head[0]))) {
        t.kind = Token::chordTone;
        t.value = head[0] - '1';
        if (t.value < 0) fail(line, "chord tones count from 1 in '" + text + "'");
        for (size_t i = 1; i < head.size(); ++i) {
            if (head[i] == '\'') ++t.octaves;
            else if (head[i] == ',') --t.octaves;
            else fail(line, "bad chord tone '" + text + "'");
        }
        return t;
    }
    int midi = parsePitch(head);
    if (midi < 0) fail(line, "'" + text + "' is not a note, a rest or an effect");
    t.kind = Token::absolute;
    t.value = midi;
    return t;
}

// A pattern as written: 64 rows on the bar grid, and the pickup row before
// the first bar (row -1), which only a pattern whose bars start late can play.
struct Grid {
    std::array<std::array<Cell, kChannels>, kRows + 1> rows{};
    Cell& at(int row, int ch) { return rows[row + 1][ch]; }
};

struct Reader {
    Song& song;
    std::map<std::string, int> instrumentIndex;  // name -> 1-based
    std::map<std::string, Chord> chords;
    std::map<std::string, std::vector<std::pair<std::string, int>>> progressions;
    std::map<std::string, Part> parts;
    std::map<std::string, int> patternIndex;
    std::map<std::string, int> channelIndex;
    int gainPercent = 100;
    std::map<int, int> peaks;  // instrument -> the volume its loudest note is scaled to

    explicit Reader(Song& s) : song(s) {}

    int channel(const std::string& name, int line) {
        auto it = channelIndex.find(name);
        if (it == channelIndex.end()) fail(line, "unknown channel '" + name + "'");
        return it->second;
    }

    // "Dm:8" -> (chord, rows); plain "Dm" lasts a bar of 16 rows.
    void harmonyItem(const std::string& w, std::vector<std::pair<std::string, int>>& out, int line) {
        size_t colon = w.find(':');
        std::string name = w.substr(0, colon);
        int rows = 16;
        if (colon != std::string::npos) rows = std::atoi(w.c_str() + colon + 1);
        if (rows <= 0 || rows > kRows) fail(line, "bad length in '" + w + "'");
        if (colon == std::string::npos && progressions.count(name)) {
            for (auto& p : progressions[name]) out.push_back(p);
            return;
        }
        if (!chords.count(name)) fail(line, "unknown chord or progression '" + name + "'");
        out.push_back({name, rows});
    }

    // Fills cells of one channel (or a chord over several) from a placed token.
    void place(Grid& pat, const std::vector<int>& chans, int row, const Token& t, const Part& part,
               int transpose, const Chord* chord, int line) {
        if (t.kind == Token::none && t.volume < 0 && t.command == cmdNone) return;
        auto noteByte = [&](int midi) {
            int n = part.voice->nativeNote + midi - part.voice->baseMidi;
            if (n < 12 || n > 95) fail(line, "part '" + part.name + "' row " + std::to_string(row) +
                                                ": note out of the module's range (octaves 1..7)");
            return static_cast<uint8_t>(((n / 12) << 4) | (n % 12));
        };
        std::vector<int> notes;  // MIDI per channel, -1 = no note
        switch (t.kind) {
        case Token::none: case Token::cut: break;
        case Token::absolute: notes = {t.value + transpose}; break;
        case Token::drum: notes = {part.voice->baseMidi + t.value + transpose}; break;
        case Token::root: case Token::chordTone: case Token::chordAll: {
            if (!chord) fail(line, "part '" + part.name + "' uses chord notes where the pattern has no harmony");
            if (t.kind == Token::root) {
                if (part.anchor < 0) fail(line, "part '" + part.name + "' uses 'r' but has no 'around' note");
                int r = part.anchor + ((chord->rootPc - part.anchor) % 12 + 12) % 12;
                if (r - part.anchor > 6) r -= 12;  // the root nearest the anchor
                notes = {r + t.value + transpose};
            } else if (t.kind == Token::chordTone) {
                if (t.value >= static_cast<int>(chord->notes.size()))
                    fail(line, "part '" + part.name + "': the chord has no tone " + std::to_string(t.value + 1));
                notes = {chord->notes[t.value] + 12 * t.octaves + transpose};
            } else {
                size_t k = chans.size();
                if (chord->notes.size() < k) fail(line, "the chord has fewer notes than the line has channels");
                for (size_t i = chord->notes.size() - k; i < chord->notes.size(); ++i)
                    notes.push_back(chord->notes[i] + transpose);
            }
            break;
        }
        }
        if (!notes.empty() && notes.size() != chans.size())
            fail(line, "a single note on a line of " + std::to_string(chans.size()) + " channels (use '*')");
        for (size_t i = 0; i < chans.size(); ++i) {
            Cell& c = pat.at(row, chans[i]);
            if (!notes.empty()) { c.note = noteByte(notes[i]); c.instrument = static_cast<uint8_t>(part.instrument); }
            if (t.kind == Token::cut) { c.note = 254; c.instrument = 0; }
            if (t.volume >= 0) c.volume = static_cast<uint8_t>(t.volume);
            if (t.command != cmdNone) { c.command = t.command; c.param = t.param; }
        }
    }

    void readPattern(const std::vector<std::pair<int, std::string>>& body, const std::string& name, int startLine) {
        if (patternIndex.count(name)) fail(startLine, "pattern '" + name + "' defined twice");
        Grid pat;
        std::vector<const Chord*> harmony(kRows, nullptr);
        int lateFrom = -1;  // "bars late from R": grid rows R.. sound one row later
        int levelPercent = 100, levelFrom = 0;
        struct Echo { int to, from, delay, percent, line; };
        std::vector<Echo> echoes;
        struct Fade { int from, to, percent; };
        std::vector<Fade> fades;
        for (auto& [line, text] : body) {
            auto w = words(text);
            if (w.empty()) continue;
            if (w[0] == "harmony") {
                std::vector<std::pair<std::string, int>> items;
                for (size_t i = 1; i < w.size(); ++i) harmonyItem(w[i], items, line);
                int row = 0;
                for (auto& [chordName, rows] : items) {
                    if (row + rows > kRows) fail(line, "harmony longer than 64 rows");
                    for (int r = 0; r < rows; ++r) harmony[row + r] = &chords[chordName];
                    row += rows;
                }
                continue;
            }
            if (w[0] == "bars") {
                // "bars late" or "bars late from 32": the bar grid starts one row
                // late, so that a bar's first note sounds on row 1 (or 33), where
                // the show's picture changes; the row before holds the pickup
                // ("@-1"), or the last row of the pattern, wrapped round.
                if (!((w.size() == 2 && w[1] == "late") || (w.size() == 4 && w[1] == "late" && w[2] == "from")))
                    fail(line, "'bars late' or 'bars late from ROW'");
                lateFrom = w.size() == 2 ? 0 : std::atoi(w[3].c_str());
                if (lateFrom < 0 || lateFrom >= kRows) fail(line, "bars late from a row 0..63");
                continue;
            }
            if (w[0] == "level") {
                // "level 70%" or "level 70% from 1": every volume of the pattern
                // (from that grid row on), struck or written, times 70%.
                if (!(w.size() == 2 || (w.size() == 4 && w[2] == "from")) || w[1].size() < 2 || w[1].back() != '%')
                    fail(line, "level PERCENT% [from ROW]");
                levelPercent = std::atoi(w[1].c_str());
                levelFrom = w.size() == 4 ? std::atoi(w[3].c_str()) : 0;
                if (levelFrom < 0 || levelFrom >= kRows) fail(line, "level from a row 0..63");
                if (levelPercent < 1 || levelPercent > 100) fail(line, "level must be 1..100%");
                continue;
            }
            if (w[0] == "fade") {
                // "fade 44 63 10%": from row 44 to row 63 every note's volume falls
                // in a straight line from what it was to 10% of it, and a note
                // held into the fade follows the same line, set every other row.
                Fade f{-1, -1, -1};
                if (w.size() == 4 && w[3].size() >= 2 && w[3].back() == '%') {
                    f = {std::atoi(w[1].c_str()), std::atoi(w[2].c_str()), std::atoi(w[3].c_str())};
                }
                if (f.from < 0 || f.to <= f.from || f.to >= kRows || f.percent < 0 || f.percent > 100)
                    fail(line, "a fade reads 'fade FROM TO PERCENT%' with rows 0..63, FROM before TO");
                fades.push_back(f);
                continue;
            }
            std::vector<int> chans;
            for (size_t at = 0, plus; at <= w[0].size(); at = plus + 1) {
                plus = w[0].find('+', at);
                if (plus == std::string::npos) plus = w[0].size();
                chans.push_back(channel(w[0].substr(at, plus - at), line));
            }
            if (w.size() >= 2 && w[1] == "=") {
                // "echo = lead delay 3 volume 40%": a quieter copy of another channel.
                if (w.size() != 7 || w[3] != "delay" || w[5] != "volume" || chans.size() != 1)
                    fail(line, "an echo reads 'CHANNEL = SOURCE delay ROWS volume PERCENT%'");
                Echo e{chans[0], channel(w[2], line), std::atoi(w[4].c_str()), std::atoi(w[6].c_str()), line};
                if (e.delay < 1 || e.delay >= kRows || e.percent < 1 || e.percent > 100)
                    fail(line, "echo delay must be 1..63 rows and volume 1..100%");
                echoes.push_back(e);
                continue;
            }
            int row = 0;
            for (size_t i = 1; i < w.size(); ++i) {
                const std::string& item = w[i];
                if (item[0] == '@') {
                    row = std::atoi(item.c_str() + 1);
                    if (row == -1 && lateFrom != 0) fail(line, "@-1 (a pickup) needs 'bars late' before it");
                    continue;
                }
                if (item[0] == '_') { row += std::atoi(item.c_str() + 1); continue; }
                // part[+N|-N][*K]
                size_t star = item.find('*');
                int count = star == std::string::npos ? 1 : std::atoi(item.c_str() + star + 1);
                std::string ref = item.substr(0, star);
                // ":V" gives every note of the part volume V.
                int volume = -1;
                if (size_t colon = ref.find(':'); colon != std::string::npos) {
                    volume = std::atoi(ref.c_str() + colon + 1);
                    if (volume < 0 || volume > 64) fail(line, "volume in '" + item + "' must be 0..64");
                    ref = ref.substr(0, colon);
                }
                int transpose = 0;
                size_t sign = ref.find_last_of("+-");
                if (sign != std::string::npos && sign + 1 < ref.size() &&
                    std::isdigit(static_cast<unsigned char>(ref[sign + 1]))) {
                    transpose = std::atoi(ref.c_str() + sign);
                    ref = ref.substr(0, sign);
                }
                // "part~instrument": the same notes played by another instrument.
                std::string other;
                if (size_t tilde = ref.find('~'); tilde != std::string::npos) {
                    other = ref.substr(tilde + 1);
                    ref = ref.substr(0, tilde);
                }
                auto it = parts.find(ref);
                if (it == parts.end()) fail(line, "unknown part '" + ref + "'");
                if (count < 1) fail(line, "bad repeat in '" + item + "'");
                Part part = it->second;
                if (!other.empty()) {
                    auto ins = instrumentIndex.find(other);
                    if (ins == instrumentIndex.end()) fail(line, "unknown instrument '" + other + "'");
                    part.instrument = ins->second;
                    part.voice = findVoice(other);
                }
                for (int k = 0; k < count; ++k) {
                    for (Token t : part.steps) {
                        if (row < -1 || row >= kRows)
                            fail(line, "'" + item + "' runs past row 63 of pattern '" + name + "'");
                        if (volume >= 0 && t.kind != Token::none && t.kind != Token::cut) t.volume = volume;
                        place(pat, chans, row, t, part, transpose, harmony[row < 0 ? kRows - 1 : row], line);
                        ++row;
                    }
                }
            }
        }
        for (const Echo& e : echoes) {
            for (int row = kRows - 1 - e.delay; row >= 0; --row) {
                Cell src = pat.at(row, e.from);
                if (src.empty()) continue;
                if (src.command == cmdTempo) src.command = cmdNone, src.param = 0;  // song-wide: not echoed
                int vol = src.volume != 255 ? src.volume
                          : src.instrument ? song.instruments[src.instrument - 1].volume : -1;
                if (vol >= 0) src.volume = static_cast<uint8_t>(vol * e.percent / 100);
                pat.at(row + e.delay, e.to) = src;
            }
        }
        for (const Fade& f : fades) {
            auto scaleAt = [&](int row) { return 1.0 + (f.percent / 100.0 - 1.0) * (row - f.from) / (f.to - f.from); };
            for (int ch = 0; ch < kChannels; ++ch) {
                // A channel that slides its own volume in the fade is left to its slides.
                bool slides = false;
                for (int row = f.from; row <= f.to; ++row) slides |= pat.at(row, ch).command == cmdVolumeSlide;
                int held = -1;  // volume of the note sounding on this channel, before scaling
                for (int row = 0; row <= f.to; ++row) {
                    Cell& c = pat.at(row, ch);
                    if (c.note == 254) held = -1;
                    const bool struck = c.note < 254;
                    int vol = c.volume != 255 ? c.volume : struck && c.instrument ? song.instruments[c.instrument - 1].volume : -1;
                    if (struck || c.volume != 255) held = vol;
                    if (row < f.from) continue;
                    if (vol >= 0) {
                        c.volume = static_cast<uint8_t>(vol * scaleAt(row) + 0.5);
                    } else if (!slides && held > 0 && c.note == 255 && (row - f.from) % 2 == 1) {
                        // A held note falls with the rest: its volume, written every other row.
                        c.volume = static_cast<uint8_t>(held * scaleAt(row) + 0.5);
                    }
                }
            }
        }
        if (levelPercent != 100) {
            for (int row = levelFrom; row < kRows; ++row)
                for (Cell& c : pat.rows[row + 1]) {
                    int vol = c.volume != 255 ? c.volume
                              : c.note < 254 && c.instrument ? song.instruments[c.instrument - 1].volume : -1;
                    if (vol >= 0) c.volume = static_cast<uint8_t>((vol * levelPercent + 50) / 100);
                }
        }
        Pattern out;
        out.name = name;
        for (int row = 0; row < kRows; ++row) out.cells[row] = pat.rows[row + 1];
        if (lateFrom >= 0) {
            for (int row = kRows - 1; row > lateFrom; --row) out.cells[row] = pat.rows[row];
            for (int ch = 0; ch < kChannels; ++ch) {
                Cell& first = out.cells[lateFrom][ch];
                first = Cell{};
                if (lateFrom > 0) continue;  // a bar of 17 rows: the row between is a rest
                // The row before the first bar: the pickup, else the pattern's
                // last row when it strikes a note (the pattern played again
                // continues the same way), else nothing.
                const Cell& pickup = pat.at(-1, ch);
                const Cell& last = pat.at(kRows - 1, ch);
                if (!pickup.empty()) first = pickup;
                else if (last.note < 254 && last.volume != 0) first = last;
            }
        }
        patternIndex[name] = static_cast<int>(song.patterns.size());
        song.patterns.push_back(out);
    }

    void run(const std::string& text) {
        std::vector<std::pair<int, std::string>> lines;
        {
            std::istringstream in(text);
            int n = 0;
            for (std::string l; std::getline(in, l);) lines.push_back({++n, l});
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const int line = lines[i].first;
            const std::string text = lines[i].second;
            auto w = words(text);
            if (w.empty()) continue;
            const std::string& key = w[0];
            // Blocks run to a line that holds just "end".
            auto block = [&]() {
                std::vector<std::pair<int, std::string>> body;
                for (++i; i < lines.size(); ++i) {
                    auto bw = words(lines[i].second);
                    if (bw.size() == 1 && bw[0] == "end") return body;
                    body.push_back(lines[i]);
                }
                fail(line, "'" + key + "' block has no 'end'");
            };
            if (key == "song") {
                size_t q1 = text.find('"'), q2 = text.rfind('"');
                if (q1 == std::string::npos || q2 == q1) fail(line, "song \"TITLE\"");
                song.title = text.substr(q1 + 1, q2 - q1 - 1);
                if (song.title.size() > 27) fail(line, "the title holds at most 27 characters");
            } else if (key == "channels") {
                if (w.size() != kChannels + 1) fail(line, "the module has exactly 14 channels");
                for (size_t c = 1; c < w.size(); ++c) {
                    if (channelIndex.count(w[c])) fail(line, "channel '" + w[c] + "' named twice");
                    channelIndex[w[c]] = static_cast<int>(c - 1);
                    song.channelNames.push_back(w[c]);
                }
            } else if (key == "gain") {
                // gain P%: every volume of the song, defaults included, times P%
                // (at most 64), for the loudness of the whole mix.
                if (w.size() != 2 || w[1].size() < 2 || w[1].back() != '%') fail(line, "gain PERCENT%");
                gainPercent = std::atoi(w[1].c_str());
                if (gainPercent < 1 || gainPercent > 400) fail(line, "gain must be 1..400%");
            } else if (key == "peak") {
                // peak NAME... V: those instruments' volumes scaled, in place of
                // the gain, so that the loudest (of the default and every written
                // volume) becomes V and the written accents keep their distance
                // from the rest.
                if (w.size() < 3) fail(line, "peak INSTRUMENT... VOLUME");
                const int v = std::atoi(w.back().c_str());
                if (v < 1 || v > 64) fail(line, "peak volume must be 1..64");
                for (size_t k = 1; k + 1 < w.size(); ++k) {
                    auto it = instrumentIndex.find(w[k]);
                    if (it == instrumentIndex.end()) fail(line, "unknown instrument '" + w[k] + "'");
                    peaks[it->second] = v;
                }
            } else if (key == "pan") {
                // pan CHANNEL P CHANNEL P ...: the default-pan table, 0 left .. 15 right.
                if (song.channelNames.size() != kChannels) fail(line, "channels must be named before their pans");
                if (w.size() % 2 != 1) fail(line, "pan CHANNEL POSITION ...");
                song.pans.assign(kChannels, 7);
                std::vector<bool> seen(kChannels, false);
                for (size_t k = 1; k + 1 < w.size(); k += 2) {
                    const int c = channel(w[k], line);
                    char* end = nullptr;
                    const long v = std::strtol(w[k + 1].c_str(), &end, 10);
                    if (w[k + 1].empty() || *end || v < 0 || v > 15) fail(line, "pan of '" + w[k] + "' must be 0..15");
                    song.pans[c] = static_cast<uint8_t>(v);
                    seen[c] = true;
                }
                for (int c = 0; c < kChannels; ++c)
                    if (!seen[c]) fail(line, "no pan for channel '" + song.channelNames[c] + "'");
            } else if (key == "instrument") {
                if (w.size() != 4 || w[2] != "volume") fail(line, "instrument NAME volume N");
                if (!findVoice(w[1])) fail(line, "no synthesised sound is called '" + w[1] + "'");
                if (instrumentIndex.count(w[1])) fail(line, "instrument '" + w[1] + "' listed twice");
                int v = std::atoi(w[3].c_str());
                if (v < 0 || v > 64) fail(line, "volume must be 0..64");
                song.instruments.push_back({w[1], static_cast<uint8_t>(v)});
                instrumentIndex[w[1]] = static_cast<int>(song.instruments.size());
            } else if (key == "chord") {
                // chord NAME ROOT NOTE...
                if (w.size() < 4) fail(line, "chord NAME ROOT NOTE...");
                Chord c;
                c.rootPc = parsePitchClass(w[2]);
                if (c.rootPc < 0) fail(line, "bad chord root '" + w[2] + "'");
                for (size_t k = 3; k < w.size(); ++k) {
                    int m = parsePitch(w[k]);
                    if (m < 0) fail(line, "bad chord note '" + w[k] + "'");
                    if (!c.notes.empty() && m <= c.notes.back()) fail(line, "chord notes go from low to high");
                    c.notes.push_back(m);
                }
                if (!chords.emplace(w[1], c).second) fail(line, "chord '" + w[1] + "' defined twice");
            } else if (key == "progression") {
                if (w.size() < 3) fail(line, "progression NAME CHORD...");
                std::vector<std::pair<std::string, int>> items;
                for (size_t k = 2; k < w.size(); ++k) harmonyItem(w[k], items, line);
                progressions[w[1]] = items;
            } else if (key == "part") {
                // part NAME INSTRUMENT [around NOTE]
                if (w.size() != 3 && !(w.size() == 5 && w[3] == "around")) fail(line, "part NAME INSTRUMENT [around NOTE]");
                Part p;
                p.name = w[1];
                p.line = line;
                auto it = instrumentIndex.find(w[2]);
                if (it == instrumentIndex.end()) fail(line, "unknown instrument '" + w[2] + "'");
                p.instrument = it->second;
                p.voice = findVoice(w[2]);
                if (w.size() == 5 && (p.anchor = parsePitch(w[4])) < 0) fail(line, "bad note '" + w[4] + "'");
                for (auto& [bl, bt] : block())
                    for (auto& tok : words(bt)) p.steps.push_back(parseToken(tok, bl));
                if (p.steps.empty() || p.steps.size() > kRows) fail(line, "a part holds 1..64 rows");
                if (parts.count(p.name)) fail(line, "part '" + p.name + "' defined twice");
                parts[p.name] = p;
            } else if (key == "pattern") {
                if (w.size() != 2) fail(line, "pattern NAME");
                if (song.channelNames.size() != kChannels) fail(line, "channels must be named before patterns");
                auto body = block();
                readPattern(body, w[1], line);
            } else if (key == "order") {
                for (size_t k = 1; k < w.size(); ++k) {
                    auto it = patternIndex.find(w[k]);
                    if (it == patternIndex.end()) fail(line, "unknown pattern '" + w[k] + "'");
                    song.orders.push_back(static_cast<uint8_t>(it->second));
                }
            } else {
                fail(line, "unknown statement '" + key + "'");
            }
        }
        if (song.instruments.empty()) throw ScoreError("the score names no instrument");
        // Which instrument each cell's volume belongs to: its own, else the last
        // one struck on its channel in the pattern.
        auto eachVolume = [&](auto&& f) {
            for (auto& pat : song.patterns)
                for (int ch = 0; ch < kChannels; ++ch) {
                    int ins = 0;
                    for (auto& row : pat.cells) {
                        Cell& c = row[ch];
                        if (c.instrument) ins = c.instrument;
                        if (c.volume != 255) f(c, ins);
                    }
                }
        };
        std::map<int, int> loudest;
        for (auto& [ins, v] : peaks) loudest[ins] = song.instruments[ins - 1].volume;
        eachVolume([&](Cell& c, int ins) {
            if (peaks.count(ins)) loudest[ins] = std::max<int>(loudest[ins], c.volume);
        });
        auto gained = [&](int v, int ins) {
            if (peaks.count(ins)) return static_cast<uint8_t>(std::min(64, (v * peaks[ins] + loudest[ins] / 2) / std::max(1, loudest[ins])));
            return static_cast<uint8_t>(std::min(64, (v * gainPercent + 50) / 100));
        };
        for (size_t i = 0; i < song.instruments.size(); ++i)
            song.instruments[i].volume = gained(song.instruments[i].volume, static_cast<int>(i + 1));
        eachVolume([&](Cell& c, int ins) { c.volume = gained(c.volume, ins); });
        if (song.patterns.empty() || song.orders.empty()) throw ScoreError("the score has no patterns or no order list");
        if (song.patterns.size() > 254) throw ScoreError("more than 254 patterns");
    }
};

}  // namespace

bool readScore(const std::string& text, Song& song, std::string& error) {
    song = Song{};
    try {
        Reader(song).run(text);
    } catch (const ScoreError& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace music
