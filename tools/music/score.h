// Reader of the score: a text of instruments, chords, parts and patterns that
// becomes the Song. See show.score for the notation.
#pragma once
#include <string>

#include "tools/music/song.h"

namespace music {

// Reads the whole score. On failure returns false and sets error to a message
// naming the line ("line 12: unknown part 'bass.x'").
bool readScore(const std::string& text, Song& song, std::string& error);

}  // namespace music
