// Sound in the browser. The page plays the card through Web Audio (an
// AudioWorklet, or a script processor where there is none) at 44100 Hz and asks
// for samples as it plays them: webRenderAudio runs the card, and so its timer
// interrupt and the music, as the audio is rendered, as the desktop's audio
// callback does. The page calls it only between two of the show's yields (the
// browser is single-threaded), so it never runs in the middle of a frame.
//
// Still mode is headless and silent; --from's fast-forward runs the card on the
// main thread and holds back the samples of the last frame period, which are
// heard first once the position is reached (see platform/audio.h).
#include <emscripten.h>

#include <vector>

#include "gf1/gf1_card.h"
#include "platform/audio.h"
#include "platform/interrupts.h"
#include "platform/run_options.h"
#include "platform/web/page.h"

EM_JS(void, webAudioBegin, (), { morvikPage.audioBegin(); });
EM_JS(void, webAudioEnd, (), { morvikPage.audioEnd(); });

namespace {
bool started = false;
Gf1Card* card = nullptr;  // the machine's card, once plugged in
bool fastForward = false;
std::vector<int16_t> held;  // the last frame period run unheard, interleaved
size_t heldPlayed = 0;
std::vector<int16_t> block;
std::vector<float> planar;  // what the page takes: all left samples, then all right

void renderCard(int16_t* out, uint32_t count) {
    InterruptsOff off;
    if (card) {
        card->render(out, count);
    } else {
        for (uint32_t i = 0; i < 2 * count; ++i) out[i] = 0;
    }
}
}

void audioStart(Gf1Card* plugged) {
    if (started) return;
    started = true;
    card = plugged;
    if (!runOptions.headless) webAudioBegin();
}

void audioRunHeadless(uint32_t sampleFrames) {
    block.resize(2 * static_cast<size_t>(sampleFrames));
    renderCard(block.data(), sampleFrames);  // still mode: nobody listens
}

// The page writes no WAV; the frame clock's share of the sound is the headless
// card run (still mode), the desktop-like page plays from webRenderAudio.
bool audioOpenCapture() { return true; }

void audioFramePeriod(uint32_t sampleFrames) {
    if (runOptions.headless) audioRunHeadless(sampleFrames);
}

void audioBeginFastForward() {
    held.clear();
    heldPlayed = 0;
    fastForward = true;
}

void audioRunUnheard(uint32_t sampleFrames) {
    held.resize(2 * static_cast<size_t>(sampleFrames));
    renderCard(held.data(), sampleFrames);
}

void audioEndFastForward() { fastForward = false; }

bool audioClose() {
    if (started) webAudioEnd();
    started = false;
    return true;
}

// `frames` stereo frames for the page, as floats: left at [0, frames), right at
// [frames, 2 * frames). Silence before the card plays, during a fast-forward and
// while the show holds the interrupt lock.
extern "C" EMSCRIPTEN_KEEPALIVE const float* webRenderAudio(uint32_t frames) {
    planar.assign(2 * static_cast<size_t>(frames), 0.0f);
    if (!started || runOptions.headless || fastForward || webInterruptsDisabled()) return planar.data();
    block.resize(2 * static_cast<size_t>(frames));
    uint32_t done = 0;
    for (; heldPlayed < held.size() && done < frames; heldPlayed += 2, ++done) {
        block[2 * done] = held[heldPlayed];
        block[2 * done + 1] = held[heldPlayed + 1];
    }
    if (done < frames) renderCard(block.data() + 2 * done, frames - done);
    for (uint32_t i = 0; i < frames; ++i) {
        planar[i] = block[2 * i] / 32768.0f;
        planar[frames + i] = block[2 * i + 1] / 32768.0f;
    }
    return planar.data();
}
