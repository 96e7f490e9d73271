// A headless run that keeps no picture rasterises none of its frames; what it
// does keep, its trace and its sound, must be those of a run that draws every
// frame (one that keeps a picture, so nothing is left out).
#include <gtest/gtest.h>

#include <string>

#include "run_morvik.h"

namespace {
TEST(UnseenRun, TraceAndSoundAreThoseOfARunThatDraws) {
    const struct {
        const char* env;
        const char* args;
        const char* tag;
    } cases[] = {
        {"ULTRASND=240,1,1,11,7", "", "unseen-music"},       // the whole show with its music
        {"", "", "unseen-silent"},                            // on the soft clock
        {"ULTRASND=240,1,1,11,7", "--from 10,0 --max-frames 7000", "unseen-from"},  // after a fast-forward
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string tag = c.tag, args = std::string("--headless ") + c.args;
        const std::string kept = tag + "-kept", bare = tag + "-bare";
        std::system(("rm -rf " + kept + "-frames").c_str());
        // Frame 1 is kept as a PNG: every frame of that run is drawn.
        const MorvikRun drawn = runMorvik(args + " --trace " + kept + ".jsonl --wav " + kept + ".wav --png " + kept +
                                              "-frames --at 1",
                                          c.env, kept);
        const MorvikRun unseen = runMorvik(args + " --trace " + bare + ".jsonl --wav " + bare + ".wav", c.env, bare);
        ASSERT_EQ(0, drawn.status) << drawn.err;
        ASSERT_EQ(0, unseen.status) << unseen.err;
        const std::string traceDrawn = readAll(kept + ".jsonl"), wavDrawn = readAll(kept + ".wav");
        EXPECT_NE(traceDrawn.find("\"end\""), std::string::npos);
        EXPECT_GT(wavDrawn.size(), 44u);
        EXPECT_TRUE(readAll(bare + ".jsonl") == traceDrawn);
        EXPECT_TRUE(readAll(bare + ".wav") == wavDrawn);
    }
}
}  // namespace
