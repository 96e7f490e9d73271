// MORVIK_THREADS: a whole number is the count (at least 1), anything else is
// no setting at all and the machine's own count stands.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/parallel.h"

TEST(ThreadsSetting, AWholeNumberCountsAndAnythingElseIsIgnored) {
    unsetenv("MORVIK_THREADS");
    const int machine = machineThreads();
    ASSERT_GE(machine, 1);
    struct Case {
        const char* value;
        int threads;  // 0: the machine's count
    } cases[] = {
        {"1", 1}, {"4", 4}, {"0", 1}, {"-3", 1}, {"99999999999999999999", 1 << 16},
        {"-99999999999999999999", 1}, {"", 0}, {"abc", 0}, {"2x", 0}, {" 2", 0},
    };
    for (const Case& c : cases) {
        setenv("MORVIK_THREADS", c.value, 1);
        EXPECT_EQ(c.threads ? c.threads : machine, machineThreads()) << "'" << c.value << "'";
    }
    unsetenv("MORVIK_THREADS");
}
