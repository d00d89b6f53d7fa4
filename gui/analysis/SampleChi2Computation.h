#pragma once

// One evaluation of one sample point outside a batch run: its chi-square,
// breakdown and simulated spectra for the parameters stored for it (or the
// configured start values), and optionally the simulator's state files.

#include "core/MethodSpectra.h"
#include "core/StateFileExport.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane {

class CalculationStop;
class InputConfig;

struct SampleChi2Outcome {
    bool ok = false;
    std::string error;  // UTF-8; empty on success
    std::string sample;
    double chi2 = 0.0;
    // Why the evaluation could not be scored (a simulation that failed, say);
    // empty when it was.
    std::string failure;
    std::unordered_map<std::string, double> breakdown;
    std::vector<std::string> parameterNames;  // sorted by byte order
    std::vector<double> parameterValues;      // one per name
    std::shared_ptr<const MethodSpectra> spectra;
    std::shared_ptr<const MethodElementalSpectra> elementSpectra;
    // The state files asked for: how many were written, and those that were
    // not with the reason, one per method when the evaluation failed.
    StateFileExport states;
};

// The parameter set of one evaluation: what a simulation of the point is
// given (SimulationInputs::valuesOf).
std::vector<std::pair<std::string, double>> sampleEvaluationParameters(
    const InputConfig& config, const std::vector<std::pair<std::string, double>>& stored);

// Evaluates the sample with its own chi-square evaluator and, when
// stateFolder is not empty, writes one state file per method there (told
// in states). Never
// throws: a failure (a sample name that would leave its folders, unreadable
// spectra, a simulator error) ends in `error`. A `stop` requested from
// another thread ends it early, with "Stop requested." as its error and
// nothing else to take.
SampleChi2Outcome computeSampleChi2(const InputConfig& config, const std::string& sample,
                                    const std::vector<std::pair<std::string, double>>& stored,
                                    bool elementSpectra, const std::string& stateFolder,
                                    CalculationStop* stop = nullptr) noexcept;

}  // namespace dorvane
