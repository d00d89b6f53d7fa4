#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/SimnraSimulator.h"

namespace dorvane {

// Reaches the adapter's static name helpers and its workers.
class SimnraSimulatorTestAccess {
public:
    static int symbolToZ(const std::string& symbol) { return SimnraSimulator::symbolToZ(symbol); }
    static int isotopeMassNumber(const IsotopeFraction& isotope) { return SimnraSimulator::isotopeMassNumber(isotope); }
    static std::string isotopeElementSymbol(const IsotopeFraction& isotope) {
        return SimnraSimulator::isotopeElementSymbol(isotope);
    }

    // A simulator whose worker threads are started by startThread.
    static std::unique_ptr<SimnraSimulator> construct(std::size_t workerCount,
                                                      const SimnraSimulator::ThreadStarter& startThread) {
        return std::unique_ptr<SimnraSimulator>(new SimnraSimulator(workerCount, true, 0, startThread));
    }

    // Keeps worker `index` busy until `release` holds, so that the cases of
    // the next batch land on the other workers whatever the scheduling.
    static void occupyWorkerUntil(SimnraSimulator& simulator, std::size_t index, std::function<bool()> release) {
        simulator.workers.at(index)->queue([release = std::move(release)] {
            while (!release()) std::this_thread::yield();
        });
    }
};

}  // namespace dorvane
