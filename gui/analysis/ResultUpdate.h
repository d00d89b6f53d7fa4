#pragma once

#include "core/FitStatus.h"
#include "core/MethodSpectra.h"
#include "gui/analysis/SpectraOrigin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace dorvane {

// One progress report of one sample, copied off the solver's worker thread so
// the GUI thread can queue it and apply only the newest report per sample.
struct ResultUpdate {
    std::string sample;
    double chi2 = 0.0;
    std::unordered_map<std::string, double> breakdown;   // chi-square per method
    std::unordered_map<std::string, double> parameters;  // free parameters
    std::uint64_t evaluations = 0;
    FitStatus status = FitStatus::Finished;
    std::shared_ptr<const MethodSpectra> spectra;                  // may be null
    std::shared_ptr<const MethodElementalSpectra> elementSpectra;  // may be null
    // What the spectra are made of: the run's settings and these values,
    // element spectra asked for or not (a simulator may give none).
    SpectraOrigin spectraOrigin;
    double elapsedSeconds = 0.0;
};

}  // namespace dorvane
