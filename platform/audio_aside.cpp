#include "platform/audio_aside.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gf1_card.h"
#include "platform/interrupts.h"
#include "platform/sound_card.h"

namespace {
// About a second and a half of the show's recording (render calls, stretches
// between interrupts and the driver's writes): ~8 bytes an event.
constexpr size_t batchEvents = 1 << 14;

SampleSink sink = nullptr;
std::unique_ptr<Gf1Card> copy;  // used by the copy's thread only, once started
// Appended by the machine's card under the interrupt lock (headless: on the
// main thread), handed on by the main thread.
std::vector<CardEvent> recorded;

// The hand-over: the main thread appends to `inbox`, the copy's thread takes it whole.
std::mutex handLock;
std::condition_variable handed;
std::vector<CardEvent> inbox;
bool finishing = false;
std::thread player;

void playLoop() {
    std::vector<CardEvent> events;
    std::vector<int16_t> samples;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(handLock);
            handed.wait(hold, [] { return finishing || !inbox.empty(); });
            events.swap(inbox);
            if (events.empty()) return;  // finishing, and nothing left
        }
        copy->replay(events.data(), events.size(), samples);
        if (!samples.empty()) sink(samples.data(), static_cast<uint32_t>(samples.size() / 2));
        samples.clear();
        events.clear();
    }
}

void handOn() {
    {
        InterruptsOff off;  // the card appends under it
        std::lock_guard<std::mutex> hold(handLock);
        if (inbox.empty()) inbox.swap(recorded);
        else inbox.insert(inbox.end(), recorded.begin(), recorded.end());
        recorded.clear();
    }
    handed.notify_one();
}
}

bool soundAsideStart(SampleSink samplesTo) {
    InterruptsOff off;
    Gf1Card* card = soundCard();
    if (!card) return false;
    if (!samplesTo) {
        card->stopMixing(nullptr);
        return true;
    }
    copy = std::make_unique<Gf1Card>(*card);
    copy->setInterruptHandler(nullptr);  // the recording holds its interrupts' writes
    sink = samplesTo;
    try {
        player = std::thread(playLoop);
    } catch (const std::system_error&) {
        copy.reset();
        return false;
    }
    recorded.reserve(2 * batchEvents);
    card->stopMixing(&recorded);
    return true;
}

void soundAsidePassOn() {
    if (player.joinable() && recorded.size() >= batchEvents) handOn();
}

void soundAsideFinish() {
    if (!player.joinable()) return;
    handOn();
    {
        std::lock_guard<std::mutex> hold(handLock);
        finishing = true;
    }
    handed.notify_one();
    player.join();
    std::lock_guard<std::mutex> hold(handLock);
    finishing = false;  // ready to start again on another card
    copy.reset();
    sink = nullptr;
}
