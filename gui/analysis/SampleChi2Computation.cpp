#include "gui/analysis/SampleChi2Computation.h"

#include "config/InputConfig.h"
#include "config/ParameterConstraint.h"
#include "config/ParameterEntry.h"
#include "core/FitParameters.h"
#include "core/IBAChi2.h"
#include "core/IBAMethod.h"
#include "core/SampleName.h"
#include "gui/analysis/CalculationStop.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace dorvane {

std::vector<std::pair<std::string, double>> sampleEvaluationParameters(
    const InputConfig& config, const std::vector<std::pair<std::string, double>>& stored) {
    std::map<std::string, double> values;  // ordered: the evaluator gets the names sorted
    for (const auto& [name, value] : get_all_parameters(config)) values[name] = value;
    if (const SettingValue* configured = config.analysis.getPtr("Parameters")) {
        if (const auto* list = std::get_if<std::vector<ParameterEntry>>(configured)) {
            for (const ParameterEntry& entry : *list) values[entry.name] = entry.value;
        }
    }
    for (const auto& [name, value] : stored) values[name] = value;
    std::set<std::string> constraintNames;
    if (const SettingValue* constraints = config.analysis.getPtr("Parameter_constraints")) {
        if (const auto* list = std::get_if<std::vector<ParameterConstraint>>(constraints)) {
            for (const ParameterConstraint& constraint : *list) {
                constraintNames.insert(constraint.name);
                const auto own = values.find(constraint.name);
                const double factor = own != values.end() ? own->second : constraint.value;
                const std::size_t linked = std::min(constraint.parameters.size(), constraint.ratios.size());
                for (std::size_t i = 0; i < linked; ++i) values[constraint.parameters[i]] = factor * constraint.ratios[i];
            }
        }
    }
    std::vector<std::pair<std::string, double>> parameters;
    for (const auto& [name, value] : values) {
        if (!constraintNames.count(name)) parameters.emplace_back(name, value);
    }
    return parameters;
}

namespace {

// The state files of an evaluation that failed: none written, each method's
// for the evaluation's reason.
StateFileExport stateFilesOfFailure(const InputConfig& config, const std::string& reason) {
    StateFileExport states;
    for (const std::string& method : configuredMethodNames(config)) states.failures.push_back({method, std::string(), reason});
    std::sort(states.failures.begin(), states.failures.end(),
              [](const StateFileFailure& a, const StateFileFailure& b) { return a.method < b.method; });
    return states;
}

// The evaluation itself; its state files when it succeeded.
SampleChi2Outcome evaluateSample(const InputConfig& config, const std::string& sample,
                                 const std::vector<std::pair<std::string, double>>& stored, bool elementSpectra,
                                 const std::string& stateFolder, CalculationStop* stop) noexcept {
    SampleChi2Outcome outcome;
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
        const std::vector<double> chi2 = evaluator.calcChi2({outcome.parameterValues}, outcome.parameterNames, elementSpectra);
        // What a stopped simulation left is no spectrum of these values.
        if (stopped()) return outcome;
        if (chi2.empty()) {
            outcome.error = "Chi2 calculation returned empty result";
            return outcome;
        }
        outcome.chi2 = chi2.front();
        outcome.failure = evaluator.lastFailure;
        if (!evaluator.rowBreakdown.empty()) outcome.breakdown = evaluator.rowBreakdown.front();
        if (!evaluator.rowSpectra.empty() && !evaluator.rowSpectra.front().empty()) {
            outcome.spectra = std::make_shared<const MethodSpectra>(evaluator.rowSpectra.front());
        }
        if (elementSpectra && !evaluator.rowElementalSpectra.empty() && !evaluator.rowElementalSpectra.front().empty()) {
            outcome.elementSpectra = std::make_shared<const MethodElementalSpectra>(evaluator.rowElementalSpectra.front());
        }
        if (!stateFolder.empty()) outcome.states = evaluator.exportStates(sample, stateFolder);
        outcome.ok = true;
    } catch (const std::exception& error) {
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
    if (!outcome.ok && !stateFolder.empty()) outcome.states = stateFilesOfFailure(config, outcome.error);
    return outcome;
}

}  // namespace dorvane
