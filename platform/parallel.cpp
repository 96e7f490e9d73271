#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace {
constexpr int maxHelpers = 5;
// Address space a helper leaves free under a limit (ulimit -v), for what the
// show allocates once it runs: a helper that would take it is not started,
// so a tight limit costs helpers at start-up instead of ending the show.
constexpr uint64_t showHeadroom = 48ull << 20;

bool roomForAThread() { return addressSpaceFor(0, 1); }
// How long a helper keeps looking for work before it sleeps: longer than
// the stretch between two frames' drawing, so that a helper is awake for the
// next, and short enough to give the core back soon when the show pauses.
constexpr auto spinTime = std::chrono::microseconds(300);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// One call's work. `claim` holds the call's number in its high half and the
// next job index in its low half, so a helper still busy with an earlier
// call can never take a job of a newer one by mistake.
struct Pool {
    std::atomic<uint32_t> call{0};
    std::atomic<uint64_t> claim{0};
    std::atomic<int> count{0};
    std::atomic<ParallelJob> job{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> done{0};
    int helpers = 0;
};

// Claims and runs jobs of call `number` until none is left.
void work(Pool& pool, uint32_t number) {
    for (;;) {
        uint64_t c = pool.claim.load(std::memory_order_acquire);
        for (;;) {
            if (static_cast<uint32_t>(c >> 32) != number) return;  // a newer call: this one is over
            if (static_cast<int>(c & 0xFFFFFFFF) >= pool.count.load(std::memory_order_relaxed)) return;
            if (pool.claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) break;
        }
        const int index = static_cast<int>(c & 0xFFFFFFFF);
        pool.job.load(std::memory_order_relaxed)(index, pool.context.load(std::memory_order_relaxed));
        pool.done.fetch_add(1, std::memory_order_release);
    }
}

void helperLoop(Pool* pool) {
    uint32_t seen = 0;
    for (;;) {
        uint32_t number = pool->call.load(std::memory_order_acquire);
        const auto until = std::chrono::steady_clock::now() + spinTime;
        for (int spin = 0; number == seen; spin++) {
            if ((spin & 63) == 63) {
                if (std::chrono::steady_clock::now() >= until) break;
                std::this_thread::yield();  // a busy machine's other threads go first
            }
            relax();
            number = pool->call.load(std::memory_order_acquire);
        }
        if (number == seen) {
            pool->call.wait(seen, std::memory_order_acquire);
            continue;
        }
        seen = number;
        work(*pool, number);
    }
}

// The cores this process may run on (its affinity, where the system has
// one), else the machine's.
int usableCores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

Pool& pool() {
    // Never destroyed: the helpers wait on it until the process ends.
    static Pool* const p = [] {
        auto* created = new Pool;
        const int wanted = machineThreads();
#ifdef __EMSCRIPTEN__
        (void)wanted;  // the browser build has no threads: the caller does every job
#else
        const int helpers = std::clamp(wanted - 1, 0, maxHelpers);
        try {
            for (; created->helpers < helpers && roomForAThread(); created->helpers++)
                std::thread(helperLoop, created).detach();
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started share the work.
        }
#endif
        return created;
    }();
    return *p;
}
}

int parallelHelpers() { return pool().helpers; }

bool addressSpaceFor(uint64_t bytes, int threads) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    pthread_attr_t attr;
    size_t stack = 8u << 20;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }
    const uint64_t used = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return used + bytes + static_cast<uint64_t>(threads) * stack + showHeadroom <= limit.rlim_cur;
#else
    (void)bytes, (void)threads;
    return true;
#endif
}

int machineThreads() {
    // A whole number is taken (below 1 as 1, a huge one as large); anything else
    // (empty, "abc", "2x") is not a setting, and the cores are counted as unset.
    const char* setting = std::getenv("MORVIK_THREADS");
    const char* end = setting ? setting + std::strlen(setting) : nullptr;
    long long wanted = 0;
    const auto [stop, error] = setting ? std::from_chars(setting, end, wanted) : std::from_chars_result{};
    if (!setting || stop == setting || stop != end) return std::max(usableCores(), 1);
    if (error == std::errc::result_out_of_range) wanted = *setting == '-' ? 1 : 1 << 16;
    return static_cast<int>(std::clamp(wanted, 1LL, 1LL << 16));
}

void runParallel(int count, ParallelJob job, void* context) {
    Pool& p = pool();
    if (p.helpers == 0 || count <= 1) {
        for (int i = 0; i < count; i++) job(i, context);
        return;
    }
    const uint32_t number = p.call.load(std::memory_order_relaxed) + 1;
    p.count.store(count, std::memory_order_relaxed);
    p.job.store(job, std::memory_order_relaxed);
    p.context.store(context, std::memory_order_relaxed);
    p.done.store(0, std::memory_order_relaxed);
    p.claim.store(static_cast<uint64_t>(number) << 32, std::memory_order_release);
    p.call.store(number, std::memory_order_release);
    p.call.notify_all();
    work(p, number);
    // Only jobs a helper has already claimed are left: they are running, or
    // their thread waits for a core, which yielding may hand it.
    for (int spin = 0; p.done.load(std::memory_order_acquire) < count; spin++) {
        relax();
        if ((spin & 63) == 63) std::this_thread::yield();
    }
    // Closed: a helper that looks at this call only now finds nothing to claim.
    p.claim.store((static_cast<uint64_t>(number) << 32) | 0x7FFFFFFF, std::memory_order_release);
}
