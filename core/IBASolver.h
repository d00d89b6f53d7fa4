#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/FitParameterLayout.h"
#include "core/FitStage.h"
#include "core/LayerParameters.h"
#include "core/MethodSpectra.h"
#include "core/StateFileExport.h"
#include "platform/vessik/VessikResult.h"

namespace dorvane {

class CandidateProfiles;
class IBAChi2;
class InputConfig;
class ResultRepository;

// Called on every improvement of the best point: chi-square, best free
// values, free parameter names, and the best point's spectra.
using ImprovementCallback =
    std::function<void(double, const std::vector<double>&, const std::vector<std::string>&,
                       std::shared_ptr<const MethodSpectra>, std::shared_ptr<const MethodElementalSpectra>)>;

// Fits one sample point at a time: runs the optimiser pipeline of the Fit
// section over the free parameters, scoring whole populations in one
// evaluator call, keeps the best point with its chi-square, breakdown and
// spectra, and at the end of a completed fit leaves the simulators at the
// best point and writes their state files when asked to.
//
// Owned and driven by one worker thread; stopRequested may be set from any
// thread and ends the fit after the running algorithm returns. A stop holds
// for every later solve until the owner clears stopRequested, so that a stop
// sent just before a solve starts is not lost.
class IBASolver {
public:
    // The configuration and the evaluator must outlive the solver.
    IBASolver(const InputConfig& config, IBAChi2& chi2, ResultRepository* repository);
    ~IBASolver();
    IBASolver(const IBASolver&) = delete;
    IBASolver& operator=(const IBASolver&) = delete;

    // initialGuesses: extra start points, one value per free parameter.
    // Throws CoreError "no candidate gave a finite chi-square: ..." when a
    // fit that was not stopped ends without any finite chi-square.
    VessikResult solve(std::string sample, const std::vector<std::vector<double>>& initialGuesses,
                       bool elementalSpectra);
    void setImprovementCallback(ImprovementCallback callback);

    // The objective: one chi-square per candidate (free values in
    // freeParameterNames order); +infinity once a stop was requested, and
    // for a candidate that is no solution: one whose depth profile is
    // negative anywhere in its layer, which is not simulated.
    std::vector<double> evaluatePopulation(const std::vector<std::vector<double>>& population,
                                           bool elementalSpectra);

    // The parameter row (values in allParameterNames order) of the full
    // parameter set for free values x.
    std::vector<double> parameterRowFor(const std::vector<double>& x) const;

    // Full named parameter set of the best point so far.
    std::unordered_map<std::string, double> bestFullParameters() const;
    // Layer list of a model built afresh from the Layers section.
    std::vector<LayerParameters> layerInformation() const;

    const std::vector<std::string>& freeParameterNames() const { return parameters.freeParameterNames; }
    const std::vector<std::string>& allParameterNames() const { return parameters.allParameterNames; }
    const std::vector<std::pair<double, double>>& bounds() const { return parameters.bounds; }
    const std::vector<FitStage>& pipeline() const { return stages; }

    // Best point of the current sample; read by the owning thread between fits.
    double bestChi2;
    std::vector<double> bestX;
    std::unordered_map<std::string, double> bestBreakdown;
    MethodSpectra bestSpectra;
    MethodElementalSpectra bestElementalSpectra;

    // Why the evaluator could not score the last candidate it failed on.
    std::string lastFailure;
    // The state files the last solve wrote and those it could not write;
    // empty when it was not asked for any or did not get to write them.
    StateFileExport stateFiles;

    std::atomic<std::uint64_t> evaluationCount{0};  // candidates scored for the current sample
    std::atomic<bool> stopRequested{false};

private:
    // The way from free values to a parameter row, worked out once: every
    // objective call builds one row per candidate.
    struct ConstraintPlan {
        std::vector<std::size_t> masterFreeIndices;  // free variables carrying the link's value, in order
        double configuredMaster = 0.0;
        std::vector<std::pair<std::size_t, double>> targets;  // row column and ratio
    };
    struct RowPlan {
        std::vector<double> defaults;                    // parameterDefaults in row order
        std::vector<std::optional<std::size_t>> freeColumns;  // none for a link master
        std::vector<ConstraintPlan> constraints;
    };

    void initialise();
    void planRows();
    std::unordered_map<std::string, double> buildFullParams(const std::vector<double>& x) const;

    const InputConfig* config;
    IBAChi2& chi2;
    FitParameterLayout parameters;
    RowPlan rowPlan;
    std::vector<std::vector<double>> startPoints;  // the configured start point
    std::vector<FitStage> stages;  // the pipeline as it runs
    // Judges every candidate's depth profiles before it is simulated.
    std::unique_ptr<CandidateProfiles> candidateProfiles;
    ImprovementCallback improvementCallback;
    int seed = -1;
    [[maybe_unused]] ResultRepository* repository;  // kept for the owner; the solver never reads it
    bool verbose = true;
};

}  // namespace dorvane
