#include "app/s3m_song.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gus/driver.h"
#include "music/card_hooks.h"
#include "music/player.h"
#include "gf1/gf1_card.h"
#include "platform/interrupts.h"
#include "platform/run_options.h"
#include "platform/sound_card.h"

namespace {
constexpr uint64_t unitsPerSecond = 25000;           // the engine's 40-us units
constexpr uint64_t longestSong = unitsPerSecond * 3600;  // a song that never ends plays an hour
constexpr uint64_t forEver = ~uint64_t{0};

// The engine without a card, for measuring: every sample is taken.
CardHooks measuringHooks() {
    return {[] { return true; }, [] {},
            [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return true; }};
}

// Runs `work` with the measuring hooks in place of the driver's.
template <typename Work>
bool withoutCard(Work work) {
    InterruptsOff off;
    const CardHooks saved = cardHooks;
    cardHooks = measuringHooks();
    const bool ok = work();
    cardHooks = saved;
    return ok;
}

// The song of the module that starts at `order`, started without a card.
bool startSubsong(const std::vector<uint8_t>& module, uint16_t order) {
    if (!musicStart(module.data(), module.size(), 0, playerProfile)) return false;
    musicStartAt(songStartPlace(order), order);
    return true;
}

}  // namespace

std::string clockText(double seconds) {
    char text[32];
    const unsigned s = seconds > 0 ? static_cast<unsigned>(seconds) : 0;
    std::snprintf(text, sizeof text, "%u:%02u", s / 60, s % 60);
    return text;
}

bool measureSubsongs(const std::vector<uint8_t>& module, std::vector<SubsongFacts>& out, std::string& error) {
    out.clear();
    return withoutCard([&] {
        if (!musicStart(module.data(), module.size(), 0, playerProfile)) {
            error = musicError();
            return false;
        }
        for (uint16_t order : subsongStarts()) {
            startSubsong(module, order);
            out.push_back({order, measureSong()});
        }
        return true;
    });
}

bool SongRun::start(const std::vector<uint8_t>& module, const SongSettings& wanted, std::string& error) {
    InterruptsOff off;  // the device's thread may be rendering the song before
    moduleBytes = &module;
    settings = wanted;
    sampleRate = wanted.sampleRate;
    rows.clear();
    length = SongLength{};
    repeatUnits = 0;
    peak = 0;
    // The measuring pass: the subsongs, and every row of the chosen one.
    const bool measured = withoutCard([&] {
        if (!musicStart(module.data(), module.size(), 0, playerProfile)) {
            error = musicError();
            return false;
        }
        const std::vector<uint16_t> starts = subsongStarts();
        subsongs = starts.size();
        if (starts.empty()) return true;
        if (static_cast<size_t>(wanted.subsong) >= starts.size()) {
            error = "there is no subsong " + std::to_string(wanted.subsong) + " (it has " +
                    std::to_string(starts.size()) + ", from 0)";
            return false;
        }
        firstOrder = starts[static_cast<size_t>(wanted.subsong)];
        startSubsong(module, firstOrder);
        length = measureSong(longestSong, &rows);
        if (length.end == SongEnd::loops) {
            // The row the song comes back to: each further pass plays from there.
            const uint16_t order = player.orderIndex;
            const uint8_t row = player.row;
            for (const MappedRow& r : rows)
                if (r.place.order == order && r.place.row == row) {
                    repeatUnits = length.units - r.units;
                    break;
                }
        } else {
            repeatUnits = length.units;  // back to the subsong's first order
        }
        return true;
    });
    if (!measured) return false;

    static bool cardPlugged = false;
    if (!cardPlugged) {
        runOptions.headless = true;  // the program feeds the device or the file itself
        soundInit(1, 0x240, 1, 11, 25000);
        cardPlugged = true;
    }
    Gf1Card* card = soundCard();
    card->setOutputRate(sampleRate);
    // Choice: the player mixes at the output rate for any number of channels,
    // rather than at the chip's lower rate resampled linearly.
    card->setMixAtOutputRate(true);
    const double gain = std::pow(10.0, wanted.gainDb / 20.0) * 65536.0;
    card->setOutputShape(static_cast<uint32_t>(std::lround(gain)), wanted.separation);
    card->setInterpolation(wanted.interpolation);

    if (rows.empty()) {  // nothing to play
        songFrame = 0;
        endFrame = 0;
        return true;
    }
    size_t index = 0;
    if (wanted.startGiven) {
        index = rows.size();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].place.order == wanted.startOrder && rows[i].place.row == wanted.startRow) {
                index = i;
                break;
            }
        if (index == rows.size()) {
            error = "--start " + std::to_string(wanted.startOrder) + "," + std::to_string(wanted.startRow) +
                    ": the song never plays that row";
            return false;
        }
    } else if (wanted.seekSeconds > 0) {
        if (wanted.seekSeconds >= length.seconds()) {
            error = "--seek " + clockText(wanted.seekSeconds) + ": the song lasts " + clockText(length.seconds());
            return false;
        }
        index = rowAt(static_cast<uint64_t>(wanted.seekSeconds * sampleRate));
    }
    const double startSeconds = static_cast<double>(rows[index].units) / unitsPerSecond;
    if (wanted.endSeconds > 0 && wanted.endSeconds <= startSeconds) {
        error = "--end-time " + clockText(wanted.endSeconds) + " comes before the start (" + clockText(startSeconds) + ")";
        return false;
    }
    repeatsLeft = wanted.loops;
    startAt(index);
    return true;
}

size_t SongRun::rowAt(uint64_t frame) const {
    size_t found = 0;
    for (size_t i = 0; i < rows.size() && unitsToFrames(rows[i].units) <= frame; ++i) found = i;
    return found;
}

void SongRun::startAt(size_t index) {
    InterruptsOff off;
    const bool ok = musicStart(moduleBytes->data(), moduleBytes->size(), repeatsLeft ? musicLoopSong : 0,
                               playerProfile);
    if (!ok) {  // it loaded a moment ago; the card has the room it had
        endFrame = songFrame.load();
        return;
    }
    setVoiceCount(player.channelCount);  // 14..32 voices
    const MappedRow& from = rows[index];
    musicStartAt(from.place, firstOrder);
    if (playerProfile.exactTicks) startExactTicks();

    // The plan: to the end of this pass, and the repeats still to come. Choice: a
    // song that ends stops at its measured end, where --info says and where
    // xmp's render ends (voices still sounding are cut there, not faded).
    uint64_t units = length.units - from.units;
    if (length.end == SongEnd::limit) units = longestSong;
    const uint64_t start = unitsToFrames(from.units);
    uint64_t end =
        repeatsLeft < 0 ? forEver : unitsToFrames(from.units + units + uint64_t(repeatsLeft) * repeatUnits);
    if (settings.playSeconds > 0) end = std::min(end, start + static_cast<uint64_t>(settings.playSeconds * sampleRate));
    if (settings.endSeconds > 0)
        end = std::min(end, std::max(start, static_cast<uint64_t>(settings.endSeconds * sampleRate)));
    songFrame = start;
    endFrame = end;
    settings.playSeconds = 0;  // a seek afterwards plays on to the song's end
}

uint32_t SongRun::render(int16_t* out, uint32_t frames) {
    InterruptsOff off;
    const uint64_t at = songFrame.load(), end = endFrame.load();
    if (at >= end) return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, end - at));
    soundCard()->render(out, n);
    int high = 0;
    for (uint32_t i = 0; i < 2 * n; ++i) high = std::max(high, std::abs(int{out[i]}));
    peak = high;
    // A song played for ever that stops all the same (an order list with
    // nothing to come back to) is over when the engine stops.
    if (end == forEver && !player.playing) endFrame = at + n;
    songFrame = at + n;
    return n;
}

uint64_t SongRun::songTimeAt(uint64_t frame, int& passesEnded) const {
    const uint64_t one = unitsToFrames(length.units), again = unitsToFrames(repeatUnits);
    passesEnded = 0;
    if (frame < one || again == 0) return std::min(frame, one);
    passesEnded = static_cast<int>(1 + (frame - one) / again);
    return one - again + (frame - one) % again;  // a further pass plays from the row the song comes back to
}

uint64_t SongRun::songTime() const {
    int passes = 0;
    return songTimeAt(songFrame.load(), passes);
}

void SongRun::seekTo(uint64_t target, int passesEnded) {
    const uint64_t one = unitsToFrames(length.units), again = unitsToFrames(repeatUnits);
    int left = repeatsLeft < 0 ? -1 : std::max(0, repeatsLeft - passesEnded);
    if (target >= one) {
        if (left == 0 || again == 0) {
            endFrame = songFrame.load();  // past the end of the last pass: the song is over
            return;
        }
        target = one - again + (target - one) % again;
        if (left > 0) --left;
    }
    repeatsLeft = left;
    startAt(rowAt(target));
}

void SongRun::seekOrders(int delta) {
    InterruptsOff off;
    if (rows.empty()) return;
    int passes = 0;
    const uint64_t at = songTimeAt(songFrame.load(), passes);
    size_t i = rowAt(at);
    if (delta > 0) {
        const uint16_t order = rows[i].place.order;
        while (i < rows.size() && rows[i].place.order == order) ++i;
        if (i == rows.size()) {
            seekTo(unitsToFrames(length.units), passes);  // on to the next pass, if there is one
            return;
        }
    } else {
        // The start of this order, or of the one before within its first second.
        size_t first = i;
        while (first > 0 && rows[first - 1].place.order == rows[i].place.order) --first;
        if (at < unitsToFrames(rows[first].units) + sampleRate && first > 0) {
            const uint16_t before = rows[first - 1].place.order;
            for (--first; first > 0 && rows[first - 1].place.order == before;) --first;
        }
        i = first;
    }
    seekTo(unitsToFrames(rows[i].units), passes);
}

void SongRun::seekSeconds(double delta) {
    InterruptsOff off;
    if (rows.empty()) return;
    int passes = 0;
    const double target = static_cast<double>(songTimeAt(songFrame.load(), passes)) + delta * sampleRate;
    seekTo(target <= 0 ? 0 : static_cast<uint64_t>(target), passes);
}
