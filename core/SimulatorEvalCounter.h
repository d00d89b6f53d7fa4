#pragma once

#include <atomic>
#include <cstdint>

namespace dorvane {

// One process-wide count of simulated spectra. Every simulator adds to it;
// runs reset it and read it for speed estimates. Wraps modulo 2^64.
std::atomic<uint64_t>& simulatorEvalCounter();
void incrementSimulatorEvalCounter(uint64_t n);
void resetSimulatorEvalCounter();
uint64_t getSimulatorEvalCount();

}  // namespace dorvane
