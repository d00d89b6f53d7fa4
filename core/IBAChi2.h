#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Chi2Form.h"
#include "core/IBAMethod.h"
#include "core/MethodSpectra.h"
#include "core/SimulationBatch.h"
#include "core/StateFileExport.h"

namespace dorvane {

class InputConfig;
class RunNotices;

// The objective of a fit: every measurement method of a project with its
// measured spectrum of the current sample. Scores rows of fit-parameter
// values: per method the weighted average of its chi-square form over its
// regions of interest, summed over methods with each method's Chi2Weight.
// +infinity marks a row that could not be scored.
//
// Used by one thread; requestStop may come from any thread at any time.
class IBAChi2 {
public:
    struct MethodCtx {
        std::string name;
        double chi2Weight = 1.0;
        std::string fileSuffix;
        Chi2Form form{"Neyman"};
        std::vector<std::pair<std::int64_t, std::int64_t>> rois;  // [start, end) channels
        std::vector<double> roiWeights;
        std::vector<double> measured;
        std::optional<double> realTime;
        std::optional<double> liveTime;
        std::string fileType;
        std::optional<double> defaultRealTime;
        std::optional<double> defaultLiveTime;
        std::unique_ptr<IBAMethod> method;
        std::string spectrumPath;
        // The method's times before any sample: what a sample whose file and
        // settings give no time measures with.
        double initialRealTime = 0.0;
        double initialLiveTime = 0.0;
    };

    IBAChi2(const InputConfig& config, std::size_t simulatorThreads, bool simulatorFlag);
    IBAChi2(const IBAChi2&) = delete;
    IBAChi2& operator=(const IBAChi2&) = delete;

    // Reads the sample's measured spectrum of every method. Throws for a
    // sample name that would leave the spectrum folder, and for unreadable
    // or empty spectra. A region of interest past the measured channels is
    // scored on those it covers, and told of through `notices` when set, as
    // is a time the spectrum does not give.
    void setSample(const std::string& sample);

    // One chi-square per row; fills rowSpectra, rowBreakdown and, when
    // asked, rowElementalSpectra for the rows of this call. Throws
    // IBAChi2Error "Stop requested" once a stop was requested.
    std::vector<double> calcChi2(const std::vector<std::vector<double>>& paramMatrix,
                                 const std::vector<std::string>& paramNames, bool elementalSpectra);
    std::unordered_map<std::string, std::vector<std::vector<double>>> calcSpectra(
        const std::vector<std::vector<double>>& paramMatrix, const std::vector<std::string>& paramNames,
        bool elementalSpectra);
    // Leaves every method's simulator at this parameter set.
    MethodSpectra calcSpectrum(const std::vector<double>& values, const std::vector<std::string>& paramNames);

    // Writes one simulator state file per method that has a simulator into
    // folder. Returns how many were written and those that were not, with the
    // simulator's reason; each of these is also reported on standard output
    // and in the Logger.
    StateFileExport exportStates(const std::string& sample, const std::string& folder) const;
    void requestStop();
    MethodSpectra measuredData() const;
    // Every method's setup fit parameters with the values its simulations
    // start from (IBAMethod::setupParameterValues).
    std::vector<std::pair<std::string, double>> setupParameterValues() const;

    std::vector<MethodCtx> methods;
    std::vector<std::string> methodNames;
    std::string spectrumDir;
    std::vector<MethodSpectra> rowSpectra;
    std::vector<MethodElementalSpectra> rowElementalSpectra;
    std::vector<std::unordered_map<std::string, double>> rowBreakdown;
    std::unordered_map<std::string, double> baseParams;
    std::vector<std::string> sortedParamNames;
    std::atomic<bool> stopRequested{false};
    // Why the last row of the last calcChi2 call that scored +infinity could
    // not be scored; empty when every row scored.
    std::string lastFailure;
    // Where setSample tells of regions of interest past the measured
    // channels and of times a spectrum does not give; nothing is told
    // without one. Must outlive the evaluator.
    RunNotices* notices = nullptr;

private:
    void initBaseParams(const InputConfig& config);
    // Simulates every row with every method, all methods at once, and moves
    // the spectra into rowSpectra (and rowElementalSpectra when asked),
    // without the copies that calcSpectra's map of results needs.
    void simulateRows(const std::vector<std::vector<double>>& paramMatrix, const std::vector<std::string>& paramNames,
                      bool elementalSpectra);
    // Moves one method's spectra of the rows (and its per-element spectra
    // when asked) into rowSpectra and rowElementalSpectra.
    void takeSpectra(const MethodCtx& context, SimulatedSpectra& spectra, bool elementalSpectra);
    // The method's ROI-averaged chi-square for one simulated spectrum, or
    // nothing (and the reason in failure) when the method cannot score it.
    static std::optional<double> scoreMethod(const MethodCtx& method, const std::vector<double>& simulated,
                                             std::string& failure);
};

}  // namespace dorvane
