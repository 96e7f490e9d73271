#include "music/profile.h"

// The show: exactly the 1990s player.
const PlayerProfile showProfile{
    .channelsHeard = 14,
    .honour16Bit = false,
    .honourStereo = false,
    .honourSampleFormat = false,
    .fullC2Speed = false,
    .fullSampleSegment = false,
    .storedPans = false,
    .muteDisabledChannels = false,
    .decodeAdpcm = false,
    .patchLoopEnds = true,
    .lenientPatterns = false,
    .st3SpeedTempoLimits = false,
    .breakPastEndToRowZero = false,
    .sampleTypeOnly = false,
    .breakAfterPatternDelay = false,
    .speedOneRowsAsSt3 = false,
    .resetLoopOnNewPattern = false,
    .firstPatternDelayOnly = false,
    .firstRowOnFirstTick = false,
};

// morvik-s3m: real-world modules as their trackers played them.
const PlayerProfile playerProfile{
    .channelsHeard = 32,
    .honour16Bit = true,
    .honourStereo = true,
    .honourSampleFormat = true,
    .fullC2Speed = true,
    .fullSampleSegment = true,
    .storedPans = true,
    .muteDisabledChannels = true,
    .decodeAdpcm = true,
    .patchLoopEnds = false,
    .lenientPatterns = true,
    .st3SpeedTempoLimits = true,
    .breakPastEndToRowZero = true,
    .sampleTypeOnly = true,
    .breakAfterPatternDelay = true,
    .speedOneRowsAsSt3 = true,
    .resetLoopOnNewPattern = true,
    .firstPatternDelayOnly = true,
    .firstRowOnFirstTick = true,
};
