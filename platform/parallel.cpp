#include "platform/parallel.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace {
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
