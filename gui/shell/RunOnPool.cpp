/*
 * Gives runOnPool and poolHandOverLock's callers one shared, lazily created mutex.
 */
#include "gui/shell/RunOnPool.h"

namespace dorvane {

std::mutex& poolHandOverLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace dorvane
