// One song of a module through the show's music engine, sound driver and
// emulated card, for morvik-s3m's player and renderer alike: measured first
// (its subsongs, its length, when each row is first played), then started at
// the place asked for and played for as long as asked, a block at a time.
//
// The engine and the card are the program's one machine, so one SongRun plays
// at a time. render runs the card's interrupt (the music) and takes the
// interrupt lock; so do start and the seeks, so the audio device's thread may
// be rendering while the main thread seeks. The position and the plan are
// atomics, read by the status line without the lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/s3m_options.h"
#include "music/song_length.h"

// A subsong as measured from its first order.
struct SubsongFacts {
    uint16_t firstOrder = 0;
    SongLength length;
};

// "M:SS", as the status line, the progress bar and the messages show a time.
std::string clockText(double seconds);

// Loads `module` without a card and measures each of its subsongs; false with
// the loader's reason in `error`.
bool measureSubsongs(const std::vector<uint8_t>& module, std::vector<SubsongFacts>& subsongs, std::string& error);

class SongRun {
public:
    // Measures the module, then starts the chosen subsong on the card at the
    // place asked for (soundInit first). False with the reason in `error`.
    bool start(const std::vector<uint8_t>& module, const SongSettings& settings, std::string& error);

    // Produces up to `frames` frames into `out`; returns how many, fewer (0)
    // once the plan is played.
    uint32_t render(int16_t* out, uint32_t frames);

    // Moves by whole orders (the next pattern played, or the start of this one
    // and then the one before), or by seconds; the song plays on from there
    // with the repeats it has left. Past the end of the last pass, the song is
    // over.
    void seekOrders(int delta);
    void seekSeconds(double delta);

    uint32_t rate() const { return sampleRate; }
    // Frames from the subsong's first row to where the song stands: counting
    // on through further passes (position), or within the pass (songTime).
    uint64_t position() const { return songFrame.load(); }
    uint64_t songTime() const;
    // Where the plan ends, in the same frames; ~0 for a song played for ever.
    uint64_t planEnd() const { return endFrame.load(); }
    bool finished() const { return songFrame.load() >= endFrame.load(); }
    // One pass of the song, in seconds from its first row.
    double lengthSeconds() const { return length.seconds(); }
    SongEnd ending() const { return length.end; }
    size_t subsongCount() const { return subsongs; }
    // The highest sample level of the last block rendered, 0..32768.
    int peakLevel() const { return peak.load(); }

private:
    // The card and the engine started at rows[index] (or at the first row),
    // the plan counted from there.
    void startAt(size_t index);
    size_t rowAt(uint64_t frame) const;  // the last row first played at or before `frame`
    // `frame` of position() as a time in the first pass, and the passes ended before it.
    uint64_t songTimeAt(uint64_t frame, int& passesEnded) const;
    // Starts again at `target`, a time in the first pass, with the repeats that
    // are left after `passesEnded`; at or past the pass's end, the next pass.
    void seekTo(uint64_t target, int passesEnded);
    uint64_t unitsToFrames(uint64_t units) const { return units * sampleRate / 25000; }

    const std::vector<uint8_t>* moduleBytes = nullptr;
    SongSettings settings;
    uint32_t sampleRate = 44100;
    uint16_t firstOrder = 0;
    size_t subsongs = 0;
    SongLength length;
    std::vector<MappedRow> rows;  // every row of the first pass, as played
    uint64_t repeatUnits = 0;     // a further pass (--loop), 40-us units
    int repeatsLeft = 0;          // passes to come after this one, -1 for ever
    std::atomic<uint64_t> songFrame{0}, endFrame{0};
    std::atomic<int> peak{0};
};
