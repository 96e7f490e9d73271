#include "platform/audio_aside.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "gf1/gf1_card.h"
#include "platform/interrupts.h"
#include "platform/parallel.h"

namespace {
// About a second and a half of the show's recording (render calls, stretches
// between interrupts and the driver's writes): ~8 bytes an event.
constexpr size_t batchEvents = 1 << 14;
// Copies of the card, each on its own thread. Each one replays every batch,
// and mixes one batch in `copyCount` (round robin); the others it only plays
// without output, which costs a few per cent of mixing, to keep its card's
// state. So the sound is made at up to this many times one core's pace.
constexpr int maxCopies = 4;

struct Batch {
    std::vector<CardEvent> events;
    int mixer;  // the copy that mixes it
};

struct Copy {
    std::unique_ptr<Gf1Card> card;
    std::thread thread;
    uint64_t next = 0;  // the next batch it takes
};

Gf1Card* machine = nullptr;  // the card that records
SampleSink sink = nullptr;
int copyCount = 0;
Copy copies[maxCopies];
// Once a call has been resampled (more than 14 voices), every later batch is
// mixed by one copy: a resampled call's output reads the card frames of the
// call before, which only a copy that mixed that call holds.
int onlyMixer = -1;

// Appended by the machine's card under the interrupt lock (headless: on the
// main thread), handed on by the main thread.
std::vector<CardEvent> recorded;

// The hand-over, under `handLock`: batches handed on and not yet taken by
// every copy (batch number `firstKept` at the front), and how many batches'
// samples have reached the sink, in order.
std::mutex handLock;
std::condition_variable handed, sunkMore;
std::deque<std::shared_ptr<const Batch>> batches;
uint64_t firstKept = 0, handedCount = 0, sunkCount = 0;
bool finishing = false;

void copyLoop(int self) {
    Copy& me = copies[self];
    std::vector<int16_t> samples;
    for (;;) {
        std::shared_ptr<const Batch> batch;
        const uint64_t number = me.next;
        {
            std::unique_lock<std::mutex> hold(handLock);
            handed.wait(hold, [&] { return finishing || number < handedCount; });
            if (number >= handedCount) return;  // finishing, and nothing left
            batch = batches[number - firstKept];
            ++me.next;
            uint64_t taken = me.next;
            for (int c = 0; c < copyCount; ++c) taken = std::min(taken, copies[c].next);
            for (; firstKept < taken; ++firstKept) batches.pop_front();
        }
        const bool mine = batch->mixer == self;
        me.card->replay(batch->events.data(), batch->events.size(), mine ? &samples : nullptr);
        if (!mine) continue;
        {
            std::unique_lock<std::mutex> hold(handLock);
            sunkMore.wait(hold, [&] { return sunkCount == number; });
        }
        if (!samples.empty()) sink(samples.data(), static_cast<uint32_t>(samples.size() / 2));
        samples.clear();
        {
            std::lock_guard<std::mutex> hold(handLock);
            ++sunkCount;
        }
        sunkMore.notify_all();
    }
}

void handOn() {
    auto batch = std::make_shared<Batch>();
    {
        InterruptsOff off;  // the card appends under it
        batch->events.swap(recorded);
        recorded.reserve(2 * batchEvents);
        if (onlyMixer < 0 && machine->resampledCalls() > 0) onlyMixer = static_cast<int>(handedCount % copyCount);
    }
    batch->mixer = onlyMixer >= 0 ? onlyMixer : static_cast<int>(handedCount % copyCount);
    {
        std::lock_guard<std::mutex> hold(handLock);
        batches.push_back(std::move(batch));
        ++handedCount;
    }
    handed.notify_all();
}

void joinCopies() {
    {
        std::lock_guard<std::mutex> hold(handLock);
        finishing = true;
    }
    handed.notify_all();
    for (int c = 0; c < copyCount; ++c)
        if (copies[c].thread.joinable()) copies[c].thread.join();
    // Ready to start again on another card.
    std::lock_guard<std::mutex> hold(handLock);
    for (Copy& c : copies) c = Copy{};
    batches.clear();
    firstKept = handedCount = sunkCount = 0;
    finishing = false;
    copyCount = 0;
    onlyMixer = -1;
    sink = nullptr;
    machine = nullptr;
}
}

bool soundAsideStart(Gf1Card& machineCard, SampleSink samplesTo) {
    InterruptsOff off;
    Gf1Card* card = &machineCard;
    if (!samplesTo) {
        card->stopMixing(nullptr);
        return true;
    }
    // The threads the process may use besides this one, as the 3D engine's
    // helpers (MORVIK_THREADS=1: none, and the card mixes here as before).
    const int wanted = std::min(machineThreads() - 1, maxCopies);
    if (wanted < 1 || !addressSpaceFor(static_cast<uint64_t>(wanted) * sizeof(Gf1Card), wanted)) return false;
    machine = card;
    sink = samplesTo;
    copyCount = wanted;
    for (int c = 0; c < wanted; ++c) {
        copies[c].card = std::make_unique<Gf1Card>(*card);
        copies[c].card->setInterruptHandler(nullptr);  // the recording holds its interrupts' writes
    }
    int started = 0;
    try {
        for (; started < wanted; ++started) copies[started].thread = std::thread(copyLoop, started);
    } catch (const std::system_error&) {
    }
    if (started < wanted) {  // no batch has been handed on: none is lost
        joinCopies();
        return false;
    }
    recorded.reserve(2 * batchEvents);
    card->stopMixing(&recorded);
    return true;
}

void soundAsidePassOn() {
    if (copyCount && recorded.size() >= batchEvents) handOn();
}

void soundAsideFinish() {
    if (!copyCount) return;
    {
        // The card records nothing more: once the copies are gone, nothing
        // would hand it on, and `recorded` would only grow.
        InterruptsOff off;
        machine->stopMixing(nullptr);
    }
    handOn();
    joinCopies();
}
