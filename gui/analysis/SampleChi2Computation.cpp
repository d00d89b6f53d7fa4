/*
 * Runs one chi-square evaluation of one sample outside a batch. computeSampleChi2 calls
 * evaluateSample, which builds its own IBAChi2 evaluator, gives it the parameter values derived
 * from the stored ones, and copies chi-square, breakdown and spectra into the outcome. A stop
 * object shared with other threads is checked between the steps; when it is set, the outcome is
 * reset to the sample name and a stop message. Errors become a message, and a failed evaluation
 * with a state folder reports one failure per configured method.
 */
#include "gui/analysis/SampleChi2Computation.h"

#include "config/InputConfig.h"
#include "core/IBAChi2.h"
#include "core/IBAMethod.h"
#include "core/SampleName.h"
#include "core/SimulationInputs.h"
#include "gui/analysis/CalculationStop.h"

#include <algorithm>
#include <exception>

namespace dorvane {

std::vector<std::pair<std::string, double>> sampleEvaluationParameters(
    const InputConfig& config, const std::vector<std::pair<std::string, double>>& stored) {
    return SimulationInputs(config).valuesOf(stored);
}

namespace {

// The state files of an evaluation that failed: none written, each method's
// for the evaluation's reason.
StateFileExport stateFilesOfFailure(const InputConfig& config, const std::string& reason) {
    StateFileExport states;
    // Every configured method gets an entry carrying the same reason.
    for (const std::string& method : configuredMethodNames(config)) states.failures.push_back({method, std::string(), reason});
    // Sorting by method name gives the failures a fixed order.
    std::sort(states.failures.begin(), states.failures.end(),
              [](const StateFileFailure& a, const StateFileFailure& b) { return a.method < b.method; });
    return states;
}

// The evaluation itself; its state files when it succeeded.
SampleChi2Outcome evaluateSample(const InputConfig& config, const std::string& sample,
                                 const std::vector<std::pair<std::string, double>>& stored, bool elementSpectra,
                                 const std::string& stateFolder, CalculationStop* stop) noexcept {
    SampleChi2Outcome outcome;
    // Checked between steps: when a stop is pending, it discards everything gathered so far except
    // the sample name, sets the stop message and tells the caller to return.
    const auto stopped = [&] {
        if (!stop || !stop->requested()) return false;
        outcome = SampleChi2Outcome{};
        outcome.sample = sample;
        outcome.error = "Stop requested.";
        return true;
    };
    try {
        outcome.sample = sample;
        // The name becomes part of the spectrum and state file names.
        checkSampleName(sample);
        if (stopped()) return outcome;
        IBAChi2 evaluator(config, 1, true);
        const CalculationStop::Listening listening(stop, evaluator);
        evaluator.setSample(sample);
        for (const auto& [name, value] : sampleEvaluationParameters(config, stored)) {
            outcome.parameterNames.push_back(name);
            outcome.parameterValues.push_back(value);
        }
        if (stopped()) return outcome;
        // Only one row of parameter values is evaluated, so only the front of each per-row result
        // is read below.
        const std::vector<double> chi2 = evaluator.calcChi2({outcome.parameterValues}, outcome.parameterNames, elementSpectra);
        // What a stopped simulation left is no spectrum of these values.
        if (stopped()) return outcome;
        // An empty result cannot be scored; ok stays false, so computeSampleChi2 adds the
        // per-method failures.
        if (chi2.empty()) {
            outcome.error = "Chi2 calculation returned empty result";
            return outcome;
        }
        outcome.chi2 = chi2.front();
        // A simulation failure reported by the evaluator still leaves ok true; it travels in
        // failure, not in error.
        outcome.failure = evaluator.lastFailure;
        if (!evaluator.rowBreakdown.empty()) outcome.breakdown = evaluator.rowBreakdown.front();
        // Empty spectra leave the pointer null rather than pointing at an empty set.
        if (!evaluator.rowSpectra.empty() && !evaluator.rowSpectra.front().empty()) {
            outcome.spectra = std::make_shared<const MethodSpectra>(evaluator.rowSpectra.front());
        }
        // Element spectra are taken only when asked for, even if the evaluator filled some.
        if (elementSpectra && !evaluator.rowElementalSpectra.empty() && !evaluator.rowElementalSpectra.front().empty()) {
            outcome.elementSpectra = std::make_shared<const MethodElementalSpectra>(evaluator.rowElementalSpectra.front());
        }
        // State files are exported here only on success; a failure gets its entries from
        // computeSampleChi2.
        if (!stateFolder.empty()) outcome.states = evaluator.exportStates(sample, stateFolder);
        outcome.ok = true;
    } catch (const std::exception& error) {
        // An exception raised once a stop was requested is reported as the stop, not as the
        // exception's message.
        if (stopped()) return outcome;
        outcome.ok = false;
        outcome.error = error.what();
    } catch (...) {
        outcome.ok = false;
        outcome.error = "Unknown error.";
    }
    return outcome;
}

}  // namespace

SampleChi2Outcome computeSampleChi2(const InputConfig& config, const std::string& sample,
                                    const std::vector<std::pair<std::string, double>>& stored,
                                    bool elementSpectra, const std::string& stateFolder,
                                    CalculationStop* stop) noexcept {
    SampleChi2Outcome outcome = evaluateSample(config, sample, stored, elementSpectra, stateFolder, stop);
    // A failed or stopped evaluation with a state folder lists every method as not written, with
    // the error as the reason; a success keeps the evaluator's own export.
    if (!outcome.ok && !stateFolder.empty()) outcome.states = stateFilesOfFailure(config, outcome.error);
    return outcome;
}

}  // namespace dorvane
