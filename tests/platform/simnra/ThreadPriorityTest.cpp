#include "platform/simnra/ThreadPriority.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace dorvane {
namespace {

int currentThreadNice() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// Each check runs on a thread of its own, so that the test's thread keeps
// its priority.
TEST(ThreadPriorityTest, LowerLevelsLowerTheCallingThreadOnly) {
    const int mainNice = currentThreadNice();
    struct Case {
        int level;
        int nice;
    };
    for (const Case c : {Case{-1, 5}, Case{-2, 10}, Case{-15, 19}, Case{-3, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.level);
        bool changed = false;
        int nice = 0;
        std::thread([&] {
            const int before = currentThreadNice();
            changed = setCurrentThreadPriority(c.level);
            nice = currentThreadNice() - before;
        }).join();
        // A thread already nicer than asked cannot go back up unprivileged.
        if (mainNice <= 0) {
            EXPECT_TRUE(changed);
            EXPECT_EQ(nice, c.nice);
        }
    }
    EXPECT_EQ(currentThreadNice(), mainNice);
}

TEST(ThreadPriorityTest, RaisingWithoutTheRightIsNoError) {
    std::thread([] {
        const int before = currentThreadNice();
        if (!setCurrentThreadPriority(15)) {
            EXPECT_EQ(currentThreadNice(), before);
        }
    }).join();
}

}  // namespace
}  // namespace dorvane
