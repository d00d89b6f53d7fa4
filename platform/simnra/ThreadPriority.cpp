#include "platform/simnra/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dorvane {

namespace {

// Nice values spread over the same range as the Windows levels they stand for.
int niceValueOf(int windowsLevel) {
    switch (windowsLevel) {
        case -15: return 19;
        case -2: return 10;
        case -1: return 5;
        case 1: return -5;
        case 2: return -10;
        case 15: return -20;
        default: return 0;
    }
}

}  // namespace

bool setCurrentThreadPriority(int windowsLevel) {
    const int nice = niceValueOf(windowsLevel);
    if (nice == 0) return true;
    // On Linux a nice value set for a thread id applies to that thread alone.
    const auto threadId = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, threadId, nice) == 0;
}

}  // namespace dorvane
