/*
 * Free functions to add to, reset and read one shared atomic counter.
 */
#include "core/SimulatorEvalCounter.h"

namespace dorvane {

std::atomic<uint64_t>& simulatorEvalCounter() {
    // A function-local static, made on the first call, so every caller shares this one counter
    // whatever the order of initialization.
    static std::atomic<uint64_t> counter{0};
    return counter;
}

void incrementSimulatorEvalCounter(uint64_t n) { simulatorEvalCounter().fetch_add(n); }

void resetSimulatorEvalCounter() { simulatorEvalCounter().store(0); }

uint64_t getSimulatorEvalCount() { return simulatorEvalCounter().load(); }

}  // namespace dorvane
