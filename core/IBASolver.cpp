/*
 * Fits one sample by running the configured fit stages over the free parameters. The constructor
 * reads the stages and the parameter layout and lets the evaluator's setup values replace the
 * defaults. It then works out, once, a row plan that turns free values into full parameter rows.
 * solve runs each stage's minimizer in turn, with evaluatePopulation as the objective.
 * evaluatePopulation drops candidates whose profiles are refused, scores the rest in one evaluator
 * call and records any new best point. After an unstopped fit with a recorded breakdown, the
 * evaluator is run once more at the best row and state files may be exported.
 */
#include "core/IBASolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "config/InputConfig.h"
#include "core/CandidateProfiles.h"
#include "core/CoreError.h"
#include "core/FitParameters.h"
#include "core/FitStage.h"
#include "core/IBAChi2.h"
#include "core/IBAChi2Error.h"
#include "core/LayerModel.h"
#include "core/OptimizerSettings.h"
#include "platform/vessik/Minimizer.h"

namespace dorvane {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Equal by value element by element; a NaN never equals anything.
bool samePoint(const std::vector<double>& a, const std::vector<double>& b) {
    // Points of different lengths never match, so a guess of the wrong size is always added as a
    // new start point.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Written as !(==) so that a NaN in either vector makes the points differ.
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

// Index of the lowest value below +infinity, if any.
std::optional<std::size_t> bestCandidateIndex(const std::vector<double>& values) {
    std::optional<std::size_t> best;
    // Starting at +infinity means an all-infinite or all-NaN vector gives no index; for example,
    // {inf, 3, 3, 1} gives 3.
    double lowest = kInfinity;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Strictly lower only: the first of equal values wins and NaN never does.
        if (values[i] < lowest) {
            lowest = values[i];
            best = i;
        }
    }
    return best;
}

}  // namespace

IBASolver::IBASolver(const InputConfig& config, IBAChi2& chi2, ResultRepository* repository)
    : bestChi2(kInfinity), config(&config), chi2(chi2), repository(repository) {
    // Only a boolean Verbose setting changes verbose; any other value leaves it true.
    initialise();
    if (const SettingValue* verboseValue = config.fit.getPtr("Verbose")) {
        if (const auto* flag = std::get_if<bool>(verboseValue)) verbose = *flag;
    }
}

IBASolver::~IBASolver() = default;

void IBASolver::initialise() {
    stages = fitStages(config->fit);
    parameters = deriveFitParameters(*config);
    // Setup values the project leaves out are the methods' references', not
    // the fixed proposals: every row carries every method's setup.
    for (const auto& [name, value] : chi2.setupParameterValues()) parameters.parameterDefaults[name] = value;
    // The configured start point always comes first in every solve; guesses are appended after it.
    startPoints = {parameters.startPoint};
    // planRows copies parameterDefaults into the row defaults, so it must run after the setup
    // overrides above.
    planRows();
}

void IBASolver::planRows() {
    std::unordered_map<std::string, std::size_t> columns;
    rowPlan = RowPlan{};
    for (std::size_t column = 0; column < parameters.allParameterNames.size(); ++column) {
        const std::string& name = parameters.allParameterNames[column];
        columns[name] = column;
        // parameterDefaults.at throws if a parameter name has no default.
        rowPlan.defaults.push_back(parameters.parameterDefaults.at(name));
    }
    for (const std::string& name : parameters.freeParameterNames) {
        // A link name among the free parameters has no column of its own; its value reaches the
        // row only through its constraint's targets.
        if (parameters.linkNames.count(name) != 0) {
            rowPlan.freeColumns.emplace_back();
        } else {
            rowPlan.freeColumns.emplace_back(columns.at(name));
        }
    }
    for (const ParameterConstraint& constraint : parameters.constraints) {
        ConstraintPlan plan;
        // A link can occur more than once among the free names; parameterRowFor then uses the last
        // index that x covers.
        for (std::size_t i = 0; i < parameters.freeParameterNames.size(); ++i) {
            if (parameters.freeParameterNames[i] == constraint.name) plan.masterFreeIndices.push_back(i);
        }
        // The configured master is used when the link is not free or x is too short to hold it.
        plan.configuredMaster = parameters.linkValues.at(constraint.name);
        // Unpaired trailing names or ratios are ignored; for example, 3 parameters with 2 ratios
        // give 2 targets.
        const std::size_t targets = std::min(constraint.parameters.size(), constraint.ratios.size());
        for (std::size_t j = 0; j < targets; ++j) {
            // A target that is no fit parameter is in no row.
            if (auto it = columns.find(constraint.parameters[j]); it != columns.end()) {
                plan.targets.emplace_back(it->second, constraint.ratios[j]);
            }
        }
        rowPlan.constraints.push_back(std::move(plan));
    }
    // A column moves when a free value lands in it or when it is a target of a free link; targets
    // of a fixed link stay constant.
    std::vector<bool> moving(parameters.allParameterNames.size(), false);
    for (const std::optional<std::size_t>& column : rowPlan.freeColumns) {
        if (column) moving[*column] = true;
    }
    for (const ConstraintPlan& constraint : rowPlan.constraints) {
        if (constraint.masterFreeIndices.empty()) continue;
        for (const auto& target : constraint.targets) moving[target.first] = true;
    }
    // The baseline row is parameterRowFor({}): the defaults, with every link at its configured
    // master.
    candidateProfiles =
        std::make_unique<CandidateProfiles>(config->layers, parameters.allParameterNames, parameterRowFor({}), moving);
}

std::vector<double> IBASolver::parameterRowFor(const std::vector<double>& x) const {
    std::vector<double> row = rowPlan.defaults;
    // Extra free values are ignored and missing ones leave the default; for example, with free
    // columns {2, none} and x = {0.5, 7}, column 2 becomes 0.5 and 7 is read only as a link
    // master.
    const std::size_t count = std::min(rowPlan.freeColumns.size(), x.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (rowPlan.freeColumns[i]) row[*rowPlan.freeColumns[i]] = x[i];
    }
    for (const ConstraintPlan& constraint : rowPlan.constraints) {
        double master = constraint.configuredMaster;
        for (std::size_t i : constraint.masterFreeIndices) {
            if (i < x.size()) master = x[i];
        }
        // Constraints are applied after the free values, so a target column that is also free gets
        // master * ratio; for example, master 2 and ratio 0.25 put 0.5 there.
        for (const auto& [column, ratio] : constraint.targets) row[column] = master * ratio;
    }
    return row;
}

void IBASolver::setImprovementCallback(ImprovementCallback callback) { improvementCallback = std::move(callback); }

VessikResult IBASolver::solve(std::string sample, const std::vector<std::vector<double>>& initialGuesses,
                              bool elementalSpectra) {
    // Every best-point field is reset for each solve; stopRequested is left as it is, so an
    // earlier stop still ends this solve.
    evaluationCount.store(0);
    bestBreakdown.clear();
    bestSpectra.clear();
    bestElementalSpectra.clear();
    bestChi2 = kInfinity;
    bestX.clear();
    lastFailure.clear();
    stateFiles = StateFileExport{};

    if (sample.empty()) throw CoreError("IBASolver::solve: sample name must be provided.");
    chi2.setSample(sample);

    std::vector<std::vector<double>> x0 = startPoints;
    // A guess equal to a point already present is dropped, including repeats among the guesses
    // themselves.
    for (const auto& guess : initialGuesses) {
        bool known = false;
        for (const auto& point : x0) known = known || samePoint(point, guess);
        if (!known) x0.push_back(guess);
    }

    if (verbose) std::cout << "[IBASolver] Starting optimization for sample '" << sample << "'" << std::endl;

    VessikResult result;
    const vessik::PopulationObjective objective = [this, elementalSpectra](
                                                      const std::vector<std::vector<double>>& population, void*) {
        return evaluatePopulation(population, elementalSpectra);
    };
    try {
        for (const FitStage& stage : stages) {
            // Each stage gets a fresh minimizer with its own algorithm and evaluation limit, and
            // the shared bounds and seed.
            vessik::Minimizer minimizer(objective, parameters.bounds, x0, this, {}, stage.algorithm, 0.0,
                                        stage.evaluationLimit, seed, algorithmSettings(*config, stage.algorithm));
            // Between evaluations the objective sees a stop; this lets the
            // optimiser see it where it works long without evaluating.
            minimizer.setStopCheck([this] { return stopRequested.load(); });
            result = minimizer.optimize();
            // After a stop, later stages are skipped and result is what the stopped stage
            // returned.
            if (stopRequested.load()) break;
            // The next stage starts from this stage's best point alone.
            x0 = {result.xbest};
        }
    } catch (const IBAChi2Error&) {
        // An IBAChi2Error ends the pipeline with the result marked unsuccessful; other exceptions
        // propagate out of solve.
        result.success = false;
    }

    // A fit in which every candidate failed has no result to report: saying
    // it finished would present +infinity as a fitted chi-square.
    if (!stopRequested.load() && !std::isfinite(bestChi2)) {
        std::string cause = lastFailure;
        if (cause.empty()) {
            cause = evaluationCount.load() == 0 ? "no candidate was evaluated"
                                                : "every candidate scored +infinity";
        }
        throw CoreError("no candidate gave a finite chi-square: " + cause);
    }

    // A breakdown is recorded only on an improvement whose row has one, so this also skips fits
    // where none was recorded.
    if (!stopRequested.load() && !bestBreakdown.empty()) {
        chi2.calcSpectrum(parameterRowFor(bestX), parameters.allParameterNames);
        std::string folder;
        // Result_dir is used only when it is a string; otherwise the folder passed on stays empty.
        if (const SettingValue* value = config->analysis.getPtr("Result_dir")) {
            if (const auto* text = std::get_if<std::string>(value)) folder = *text;
        }
        if (const SettingValue* value = config->analysis.getPtr("Export_states")) {
            if (const auto* flag = std::get_if<bool>(value); flag != nullptr && *flag) {
                if (verbose) {
                    std::cout << "[IBASolver] Exporting simulated spectra for sample '" << sample << "' to "
                              << folder << std::endl;
                }
                stateFiles = chi2.exportStates(sample, folder);
            }
        }
    }

    if (verbose) {
        std::cout << "[IBASolver] Optimization completed for sample '" << sample << "'; best chi2 = " << bestChi2
                  << std::endl;
    }
    return result;
}

std::vector<double> IBASolver::evaluatePopulation(const std::vector<std::vector<double>>& population,
                                                  bool elementalSpectra) {
    // When the population cannot be scored, the whole population gets +infinity, one value per
    // candidate.
    const std::vector<double> worst(population.size(), kInfinity);
    if (stopRequested.load()) return worst;

    // A candidate whose profile is negative somewhere is no solution: it is
    // not simulated, and scores +infinity. The others are scored together.
    std::vector<std::vector<double>> rows;
    std::vector<std::size_t> scored;  // the population's index of each row
    rows.reserve(population.size());
    for (std::size_t k = 0; k < population.size(); ++k) {
        std::vector<double> row = parameterRowFor(population[k]);
        // Of the refused candidates, only the last one's reason remains in lastFailure.
        if (std::optional<std::string> refusal = candidateProfiles->refusal(row)) {
            lastFailure = std::move(*refusal);
            continue;
        }
        rows.push_back(std::move(row));
        scored.push_back(k);
    }

    std::vector<double> rowValues;
    try {
        if (!rows.empty()) {
            rowValues = chi2.calcChi2(rows, parameters.allParameterNames, elementalSpectra);
            if (!chi2.lastFailure.empty()) lastFailure = chi2.lastFailure;
        }
    } catch (const IBAChi2Error& error) {
        if (verbose) std::cout << "[IBASolver::objective] calcChi2 error: " << error.what() << std::endl;
        // The evaluator refuses for good once stopped, so the fit stops with
        // it, also when the stop reached the evaluator before this solver.
        stopRequested.store(true);
        rowValues.clear();
    } catch (const std::exception& error) {
        if (verbose) std::cout << "[IBASolver::objective] calcChi2 error: " << error.what() << std::endl;
        lastFailure = error.what();
        rowValues.clear();
    } catch (...) {
        if (verbose) std::cout << "[IBASolver::objective] calcChi2 unknown error" << std::endl;
        lastFailure = "unknown error of the chi-square evaluator";
        rowValues.clear();
    }
    // Refused candidates and failed populations are counted too.
    evaluationCount.fetch_add(population.size());
    // A result of the wrong length, or a stop that arrives during the call, discards the whole
    // population.
    if (rowValues.size() != rows.size() || stopRequested.load()) return worst;
    std::vector<double> values = worst;
    // Scored rows map back to their population slots; for example, scored = {0, 2} in a population
    // of 3 gives {v0, inf, v1}.
    for (std::size_t i = 0; i < scored.size(); ++i) values[scored[i]] = rowValues[i];

    const std::optional<std::size_t> bestRow = bestCandidateIndex(rowValues);
    // Only a strict improvement replaces the best point, so a tie keeps the earlier point.
    if (bestRow && rowValues[*bestRow] < bestChi2) {
        const std::size_t k = *bestRow;
        bestChi2 = rowValues[k];
        bestX = population[scored[k]];
        // When the evaluator gives fewer entries than rows, the breakdown and elemental spectra
        // keep their old values while the spectra are cleared.
        if (k < chi2.rowBreakdown.size()) bestBreakdown = chi2.rowBreakdown[k];
        bestSpectra = k < chi2.rowSpectra.size() ? chi2.rowSpectra[k] : MethodSpectra{};
        if (elementalSpectra && k < chi2.rowElementalSpectra.size()) bestElementalSpectra = chi2.rowElementalSpectra[k];
        if (improvementCallback) {
            // The callback runs inside the objective call and gets copies of the best spectra in
            // shared pointers, so it can keep them after later improvements.
            improvementCallback(bestChi2, bestX, parameters.freeParameterNames,
                                std::make_shared<const MethodSpectra>(bestSpectra),
                                std::make_shared<const MethodElementalSpectra>(bestElementalSpectra));
        }
    }
    return values;
}

std::unordered_map<std::string, double> IBASolver::bestFullParameters() const { return buildFullParams(bestX); }

std::vector<LayerParameters> IBASolver::layerInformation() const {
    // Built afresh on each call, so it reflects neither the fit nor the evaluator's layer models.
    return LayerModel(config->layers).layers;
}

std::unordered_map<std::string, double> IBASolver::buildFullParams(const std::vector<double>& x) const {
    return buildFullParameters(parameters, x);
}

}  // namespace dorvane
