#pragma once

#include "core/vorn/CaseSpectrum.h"
#include "core/vorn/Config.h"
#include "core/vorn/RuntimeCase.h"
#include "core/vorn/kernel/CrossSectionTable.h"
#include "core/vorn/kernel/StoppingCalculator.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// The simulation engine: one configuration, and batches of cases simulated
// into spectra, serially or on worker threads that take cases one at a time.
//
// Result entries of a batch: the spectrum of a simulated case; a spectrum of
// one NaN for a case whose synthesis failed; an empty spectrum for a case
// that was never started because a stop was requested. A case that was
// running when the stop came returns the part it had synthesised.
class VornEngine {
public:
    // Replaces the configuration; must not run while a batch runs.
    void setConfig(const Config& source);
    // Reads a configuration file; on any error the previous configuration stays.
    void loadConfig(const std::string& path);
    bool saveConfig(const std::string& path) const;
    // The same; when nothing was written, failure holds the reason.
    bool saveConfig(const std::string& path, std::string& failure) const;
    const Config& configuration() const { return config; }

    std::vector<std::vector<double>> simulateBatch(const std::vector<RuntimeCase>& cases) const;
    // The same, with every case's per-element partial spectra. Elements are
    // filled only when withElements is set.
    std::vector<CaseSpectrum> simulateBatchWithElements(const std::vector<RuntimeCase>& cases,
                                                        bool withElements) const;

    // Asks the running batch, or the next one when none runs, to stop; may be
    // called from any thread. The stop holds for every later batch until
    // resetStop, so that a stop sent just before a batch starts is not lost.
    void requestStop() const { stop.exchange(true); }
    void resetStop() const { stop.store(false); }

    Config config;
    mutable std::atomic<bool> stop{false};

private:
    struct WorkerContext {
        std::atomic<std::uint64_t>& next;
        const std::vector<RuntimeCase>& cases;
        const VornEngine& engine;
        std::vector<CaseSpectrum>& results;
        const kernel::StoppingCalculator& calculator;
        const kernel::CrossSectionTable* table;
        bool withElements;
    };

    static void runBatchWorker(WorkerContext context);
    static CaseSpectrum simulateCase(const Config& config, const RuntimeCase& runtimeCase,
                                     const kernel::StoppingCalculator& calculator,
                                     const kernel::CrossSectionTable* table, const std::atomic<bool>* stop,
                                     bool withElements);
    // One case as a batch entry: a failure becomes a spectrum of one NaN.
    static CaseSpectrum runCase(const WorkerContext& context, std::size_t index);
};

}  // namespace vorn
