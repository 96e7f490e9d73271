#include "platform/parallel.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace {
// Address space left free under a limit (ulimit -v) for what the show
// allocates once it runs.
constexpr uint64_t showHeadroom = 48ull << 20;

// The cores this process may run on (its affinity, where the system has
// one), else the machine's.
int usableCores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}
}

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
