#include "platform/frame_pipeline.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/parallel.h"
#include "platform/run_options.h"
#include "platform/vga.h"

struct FrameSlot {
    enum class State { free, open, closed, drawing, drawn };
    alignas(64) uint8_t pixels[screenSize];
    std::vector<std::pair<FrameStep, size_t>> steps;  // each with the offset of its data
    std::vector<uint8_t> data;
    State state = State::free;
    int holders = 0;
};

namespace {
// A few frames in flight for every worker: one drawing, one waiting, and the
// ones the output thread has not yet handed on.
constexpr int slotsPerWorker = 3;
constexpr int spareSlots = 4;  // the one being recorded, the one shown, the frames queued behind them
constexpr int maxWorkers = 64;
// What a worker takes besides its stack: its own frame in the making (the
// engine's projected vertices, triangle pool and buckets, about 2.3 MB) and
// its share of the ring.
constexpr uint64_t workerBytes = (3u << 20) + slotsPerWorker * sizeof(FrameSlot);

struct Delivery {
    uint32_t frame;
    FrameSlot* slot;
    FrameDelivery deliver;
    uint8_t palette[256 * 3];
};

// Never destroyed: the threads wait on it until the process ends.
struct Pipeline {
    // Guards everything below and every slot's state and holders. A thread
    // is woken only when it waits for what happened (a busy machine makes
    // every needless wake-up expensive).
    std::mutex lock;
    std::condition_variable workReady;  // a slot was closed, for a sleeping worker
    std::condition_variable changed;    // for the main thread and the output thread
    int idleWorkers = 0;
    bool mainWaits = false, outputWaits = false;
    std::vector<FrameSlot*> slots;
    std::deque<FrameSlot*> toDraw;      // closed, in the order they were closed
    std::deque<Delivery> deliveries;    // taken, not yet delivered
    bool delivering = false;            // the output thread is handing one on
    int drawing = 0;                    // slots a worker is drawing
    int workers = 0;
};

bool picturesKept = false;  // framePipelineAllow
int decided = -1;          // -1 not yet, else the number of workers (0: off)
Pipeline* pipeline = nullptr;
FrameSlot* shown = nullptr;  // the VisibleScreen's picture when not the video memory

void wake(Pipeline& p) {
    if (p.mainWaits || p.outputWaits) p.changed.notify_all();
}

void releaseLocked(FrameSlot* slot) {
    if (--slot->holders > 0) return;
    slot->state = FrameSlot::State::free;
    slot->steps.clear();
    slot->data.clear();
    if (pipeline->mainWaits) pipeline->changed.notify_all();
}

// Waits on `changed` as the main thread or the output thread.
template <typename Ready>
void await(Pipeline& p, std::unique_lock<std::mutex>& held, bool& waits, Ready ready) {
    while (!ready()) {
        waits = true;
        p.changed.wait(held);
        waits = false;
    }
}

void workerLoop(Pipeline* p) {
#if defined(__linux__)
    // A worker woken for a frame should not take the core of the thread
    // that woke it (the main thread, which makes the frames): batch
    // scheduling keeps a waking worker from preempting a running thread.
    const sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
#endif
    std::unique_lock<std::mutex> held(p->lock);
    for (;;) {
        while (p->toDraw.empty()) {
            p->idleWorkers++;
            p->workReady.wait(held);
            p->idleWorkers--;
        }
        FrameSlot* slot = p->toDraw.front();
        p->toDraw.pop_front();
        slot->state = FrameSlot::State::drawing;
        p->drawing++;
        held.unlock();
        // The slot is this thread's alone until it is marked drawn.
        for (const auto& [step, offset] : slot->steps) step(slot->pixels, slot->data.data() + offset);
        held.lock();
        slot->state = FrameSlot::State::drawn;
        p->drawing--;
        wake(*p);
        releaseLocked(slot);  // the drawing's own hold
    }
}

void outputLoop(Pipeline* p) {
    std::unique_lock<std::mutex> held(p->lock);
    for (;;) {
        await(*p, held, p->outputWaits, [p] {
            return !p->deliveries.empty() && p->deliveries.front().slot->state == FrameSlot::State::drawn;
        });
        Delivery& next = p->deliveries.front();
        p->delivering = true;
        held.unlock();
        // Drawn slots are only read: the frame sinks take the pixels as they are.
        next.deliver(next.frame, next.slot->pixels, next.palette);
        held.lock();
        releaseLocked(next.slot);
        p->deliveries.pop_front();
        p->delivering = false;
        if (p->mainWaits) p->changed.notify_all();
    }
}

// The ring and the threads, for `workers` workers; false when not even the
// output thread and one worker could start (the run then draws serially).
bool start(int workers) {
    auto* p = new Pipeline;
    bool output = false;
    try {
        std::thread(outputLoop, p).detach();
        output = true;
        // Under an address-space limit (ulimit -v) fewer workers, not a
        // failed allocation in the middle of the show.
        for (; p->workers < workers && addressSpaceFor(workerBytes, 1); p->workers++)
            std::thread(workerLoop, p).detach();
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones started share the work.
    }
    if (!output || p->workers == 0) return false;  // a thread that did start only waits, harmlessly
    const int slotCount = p->workers * slotsPerWorker + spareSlots;
    for (int i = 0; i < slotCount; i++) p->slots.push_back(new FrameSlot);
    pipeline = p;
    return true;
}
}

bool framePipelineOn() {
    if (decided < 0) {
#ifdef __EMSCRIPTEN__
        decided = 0;  // the browser build has no threads
#else
        const int threads = machineThreads();
        decided = runOptions.headless && picturesKept && threads > 1
                      ? std::min(threads - 1, maxWorkers)
                      : 0;
        // The threads start with the show (after the trial run's copy of the process).
        if (decided > 0 && !start(decided)) decided = 0;
#endif
    }
    return decided > 0;
}

void framePipelineAllow(bool keptPictures) { picturesKept = keptPictures; }

FrameSlot* frameSlotOpen() {
    Pipeline& p = *pipeline;
    std::unique_lock<std::mutex> held(p.lock);
    FrameSlot* found = nullptr;
    await(p, held, p.mainWaits, [&] {
        for (FrameSlot* s : p.slots)
            if (s->state == FrameSlot::State::free) return (found = s) != nullptr;
        return false;
    });
    found->state = FrameSlot::State::open;
    found->holders = 1;
    return found;
}

uint8_t* frameSlotStep(FrameSlot* slot, FrameStep step, size_t bytes) {
    // Open: the main thread's alone. Each step's data starts on 16 bytes.
    const size_t offset = (slot->data.size() + 15) & ~size_t{15};
    slot->data.resize(offset + bytes);
    slot->steps.emplace_back(step, offset);
    return slot->data.data() + offset;
}

void frameSlotClose(FrameSlot* slot) {
    Pipeline& p = *pipeline;
    std::lock_guard<std::mutex> held(p.lock);
    slot->state = FrameSlot::State::closed;
    slot->holders++;  // until drawn: a frame nobody waits for is still drawn whole before the slot is reused
    p.toDraw.push_back(slot);
    if (p.idleWorkers > 0) p.workReady.notify_one();
}

const uint8_t* frameSlotPixels(FrameSlot* slot) {
    Pipeline& p = *pipeline;
    std::unique_lock<std::mutex> held(p.lock);
    await(p, held, p.mainWaits, [slot] { return slot->state == FrameSlot::State::drawn; });
    return slot->pixels;
}

void frameSlotRelease(FrameSlot* slot) {
    std::lock_guard<std::mutex> held(pipeline->lock);
    releaseLocked(slot);
}

namespace {
void frameSlotHold(FrameSlot* slot) {
    std::lock_guard<std::mutex> held(pipeline->lock);
    slot->holders++;
}
}

void showFrameSlot(FrameSlot* slot) {
    frameSlotHold(slot);
    if (shown) frameSlotRelease(shown);
    shown = slot;
}

void settleVisibleScreen() {
    if (!shown) return;
    std::memcpy(videoMemory(), frameSlotPixels(shown), screenSize);
    frameSlotRelease(shown);
    shown = nullptr;
}

void framePipelineTake(uint32_t frame, const uint8_t* palette6, FrameDelivery deliver) {
    FrameSlot* slot = shown;
    if (slot) {
        frameSlotHold(slot);
    } else {
        // The picture in the video memory, which the main thread goes on
        // drawing into: a copy of it, drawn from the start.
        slot = frameSlotOpen();
        std::memcpy(slot->pixels, videoMemory(), screenSize);
        std::lock_guard<std::mutex> held(pipeline->lock);
        slot->state = FrameSlot::State::drawn;
    }
    Pipeline& p = *pipeline;
    std::lock_guard<std::mutex> held(p.lock);
    Delivery& d = p.deliveries.emplace_back();
    d.frame = frame;
    d.slot = slot;
    d.deliver = deliver;
    std::memcpy(d.palette, palette6, sizeof d.palette);
    if (p.outputWaits) p.changed.notify_all();
}

void framePipelineFinish() {
    if (!pipeline) return;
    Pipeline& p = *pipeline;
    std::unique_lock<std::mutex> held(p.lock);
    await(p, held, p.mainWaits,
          [&p] { return p.deliveries.empty() && !p.delivering && p.toDraw.empty() && p.drawing == 0; });
}
