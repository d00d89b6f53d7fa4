/*
 * Runs the shipped demo project end to end through BatchIBASolver on two workers. The first test
 * runs every sample to a final Finished report with a finite chi-square. The second asks for a
 * stop from another thread at the first progress report and checks that nothing simulates or
 * reports after batchSolve returns. loadDemo installs the demo's parser definition in the test
 * project's app data folder and rewrites the demo's relative folders to absolute ones before
 * FitProject loads the text. The progress callback runs on worker threads, so the maps it fills
 * are guarded by a mutex.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/ResultRepository.h"
#include "core/SimulatorEvalCounter.h"
#include "tests/core/FitProject.h"

using namespace dorvane;
using dorvane::testing::FitProject;

namespace {

// DORVANE_SOURCE_DIR is supplied by the build, so the demo is read from the source tree whatever
// the working directory is.
const std::string kDemoFolder = std::string(DORVANE_SOURCE_DIR) + "/examples/demo";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, and loadDemo's assertion on the
    // project text catches that case.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The next search starts after the inserted text, so a replacement that itself contains from
    // is not replaced again and the loop ends.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The demo project as shipped, with its folders made absolute, results
// kept in the test's own folder and its parser definition installed there.
void loadDemo(FitProject& project, InputConfig& config) {
    FitProject::write(project.root / "appdata" / "Dorvane" / "formats" / "demo-two-column.toml",
                      readFile(kDemoFolder + "/parsers/demo-two-column.toml"));
    std::string text = readFile(kDemoFolder + "/demo.toml");
    ASSERT_FALSE(text.empty());
    // Each pattern has to match the demo file's line exactly; a line written any other way is left
    // unchanged.
    replaceAll(text, "Spectrum_dir = \"spectra\"", "Spectrum_dir = \"" + kDemoFolder + "/spectra\"");
    replaceAll(text, "Result_dir = \"results\"", "Result_dir = \"" + project.results.string() + "\"");
    replaceAll(text, "Reference_file = \"dummy_reference.txt\"",
               "Reference_file = \"" + kDemoFolder + "/dummy_reference.txt\"");
    project.load(config, text);
}

std::vector<std::string> demoSamples(const InputConfig& config) {
    return std::get<std::vector<std::string>>(config.analysis.get("Sample_list"));
}

}  // namespace

TEST(DemoFit, EverySampleFinishesWithAFiniteChiSquareOnTwoWorkers) {
    FitProject project;
    InputConfig config;
    loadDemo(project, config);
    // Small budgets keep the test short; the pipeline is the demo's own.
    const auto& pipeline = std::get<std::vector<std::string>>(config.fit.get("Pipeline"));
    // Sets one budget of 120 evaluations for each pipeline step, in place of the demo's own
    // budgets.
    config.fit.set({{"MaxEvals", SettingValue{std::vector<std::int64_t>(pipeline.size(), 120)}}}, false);
    // The demo project itself asks for two parallel workers.
    ASSERT_EQ(std::get<std::int64_t>(config.fit.get("Nparallels")), 2);

    ResultRepository store(&config);
    BatchIBASolver solver(config, &store);
    std::mutex mutex;
    std::map<std::string, std::pair<FitStatus, double>> finalReports;
    solver.progressCallback = [&](const std::string& sample, double chi2, std::uint64_t, double, double,
                                  const std::unordered_map<std::string, double>& byMethod,
                                  const std::vector<std::pair<std::string, double>>&,
                                  std::shared_ptr<const MethodSpectra> spectra,
                                  std::shared_ptr<const MethodElementalSpectra>, FitStatus status) {
        // Only reports with a final status are kept, and a later final report for the same sample
        // overwrites an earlier one.
        if (status == FitStatus::Running) return;
        std::lock_guard<std::mutex> lock(mutex);
        finalReports[sample] = {status, chi2};
        // Every final report must carry two per-method values and two method spectra.
        EXPECT_EQ(byMethod.size(), 2u);
        EXPECT_EQ(spectra->size(), 2u);
    };

    const std::vector<std::string> samples = demoSamples(config);
    ASSERT_EQ(samples.size(), 4u);
    const std::vector<VessikResult> results = solver.batchSolve(samples, false);
    ASSERT_EQ(results.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        EXPECT_TRUE(results[i].success) << results[i].message;
        ASSERT_EQ(finalReports.count(samples[i]), 1u);
        EXPECT_EQ(finalReports[samples[i]].first, FitStatus::Finished);
        EXPECT_TRUE(std::isfinite(finalReports[samples[i]].second));
    }
}

TEST(DemoFit, StopMidBatchLeavesNoWorkerRunning) {
    FitProject project;
    InputConfig config;
    loadDemo(project, config);
    const auto& pipeline = std::get<std::vector<std::string>>(config.fit.get("Pipeline"));
    // The budget is large enough that no fit ends on its own before the stop arrives.
    config.fit.set({{"MaxEvals", SettingValue{std::vector<std::int64_t>(pipeline.size(), 50000)}}}, false);

    // The solver is held through a pointer so it can be destroyed at a chosen point after
    // batchSolve returns, which joins its workers.
    auto owned = std::make_unique<BatchIBASolver>(config, nullptr);
    BatchIBASolver& solver = *owned;
    std::thread stopper;
    std::atomic<bool> stopSent{false};
    std::atomic<int> reportsAfterReturn{0};
    std::atomic<bool> returned{false};
    std::mutex mutex;
    std::map<std::string, FitStatus> lastStatus;
    solver.progressCallback = [&](const std::string& sample, double, std::uint64_t, double, double,
                                  const std::unordered_map<std::string, double>&,
                                  const std::vector<std::pair<std::string, double>>&,
                                  std::shared_ptr<const MethodSpectra>, std::shared_ptr<const MethodElementalSpectra>,
                                  FitStatus status) {
        // Counts every report that arrives after batchSolve has returned; the test expects none.
        if (returned.load()) ++reportsAfterReturn;
        {
            std::lock_guard<std::mutex> lock(mutex);
            lastStatus[sample] = status;
        }
        // Stop from another thread once the first improvement arrives.
        if (!stopSent.exchange(true)) stopper = std::thread([&solver] { solver.requestStop(); });
    };

    // Twice the demo's samples, so that some are still queued at the stop.
    std::vector<std::string> samples = demoSamples(config);
    const std::vector<std::string> again = samples;
    samples.insert(samples.end(), again.begin(), again.end());
    const std::vector<VessikResult> results = solver.batchSolve(samples, false);
    returned.store(true);
    // Fails if no report ever arrived, because then no stop was sent.
    ASSERT_TRUE(stopper.joinable());
    stopper.join();

    std::size_t aborted = 0;
    for (const VessikResult& result : results) aborted += result.message == "aborted" ? 1 : 0;
    // Eight samples on two workers, so at least six must end with the message "aborted".
    EXPECT_GE(aborted, samples.size() - 2);  // at most one running sample per worker
    for (const auto& [sample, status] : lastStatus) {
        SCOPED_TRACE(sample);
        EXPECT_EQ(status, FitStatus::Aborted);
    }

    // Nothing simulates or reports once batchSolve has returned: whatever a
    // worker still did would show by the time destruction has joined them.
    const std::uint64_t evaluations = getSimulatorEvalCount();
    // Destroying the solver joins its workers, so neither the evaluation count nor the late-report
    // count may change after this point.
    owned.reset();
    EXPECT_EQ(getSimulatorEvalCount(), evaluations);
    EXPECT_EQ(reportsAfterReturn.load(), 0);
}
