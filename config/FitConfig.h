#pragma once

#include "config/ConfigBase.h"

#include <cstdint>

namespace dorvane {

// The optimiser pipeline and the parallelism of a batch.
class FitConfig : public ConfigBase {
public:
    FitConfig();

    // A batch runs at most this many solver workers, whatever Nparallels
    // asks for: beyond it they only compete for the same cores and memory.
    static constexpr std::int64_t maxParallelSolvers = 64;
    // Each solver worker simulates every "SIMNRA" measurement method on
    // Nthreads threads of its own, so a batch starts Nparallels (counted up
    // to maxParallelSolvers) x Nthreads threads per method. Each costs a
    // stack and part of the system's thread allowance; far beyond the cores
    // of any machine they only wait, and a system that cannot start them
    // fails the run.
    static constexpr std::int64_t maxSimulatorThreadsPerMethod = 1024;

protected:
    void defineDefaults() override;
    void defineRules() override;
    void furtherCheck(ValidationReport& report, SettingMap& merged) override;
};

}  // namespace dorvane
