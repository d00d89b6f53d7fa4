/*
 * Drives BatchIBASolver end to end on small projects built by FitProject, with RBS spectra written
 * per sample and a CMAES fit under a small evaluation budget. A ProgressLog gathers every progress
 * report, grouped by sample, from the worker threads. The tests check start points taken from a
 * ResultRepository for each InitialValues mode, and that each failing sample ends in Error while
 * the rest of the batch goes on. They also cover stops requested before or during a batch, reuse
 * of workers across batches, a capped worker count, and a solver that still returns and closes
 * when its threads cannot start.
 */
#include <gmock/gmock.h>
#include <pthread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/ResultRepository.h"
#include "core/SimulatorEvalCounter.h"
#include "tests/core/FitProject.h"

using namespace dorvane;
using dorvane::testing::FitProject;
using ::testing::HasSubstr;

namespace {

// Rows follow the ParameterEntry order: name, start value, lower bound, upper bound, status. Both
// parameters are free, so the fit has something to vary.
const char* const kParameters =
    "  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FREE\"],\n"
    "  [\"Thickness_1\", 1000.0, 100.0, 2000.0, \"FREE\"],\n";

// Every progress report, kept per sample in arrival order.
struct ProgressLog {
    // One progress report, keeping only what the tests check. Rate, elapsed time, per-method
    // chi-squares and spectra are discarded.
    struct Report {
        double chi2;
        std::uint64_t evaluations;
        FitStatus status;
        std::vector<std::pair<std::string, double>> parameters;
    };

    // The lambda captures this, so the ProgressLog must outlive every batch that uses the
    // callback. Reports arrive from worker threads, hence the lock around both the per-sample list
    // and the running total.
    SampleProgressCallback callback() {
        return [this](const std::string& sample, double chi2, std::uint64_t evaluations, double, double,
                      const std::unordered_map<std::string, double>&,
                      const std::vector<std::pair<std::string, double>>& parameters,
                      std::shared_ptr<const MethodSpectra>, std::shared_ptr<const MethodElementalSpectra>,
                      FitStatus status) {
            std::lock_guard<std::mutex> lock(mutex);
            reports[sample].push_back({chi2, evaluations, status, parameters});
            ++total;
        };
    }

    // Returns a copy taken under the lock, so callers can inspect it while workers keep reporting.
    // operator[] creates an empty list for a sample that never reported, which the stop tests rely
    // on.
    std::vector<Report> of(const std::string& sample) {
        std::lock_guard<std::mutex> lock(mutex);
        return reports[sample];
    }

    // Counts reports of all samples, including any sample name that appears only here.
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return total;
    }

    std::mutex mutex;
    std::map<std::string, std::vector<Report>> reports;
    std::size_t total = 0;
};

class BatchIBASolverTest : public ::testing::Test {
protected:
    // Every project here shares the layers, one RBS method reading RBS.txt and the two free
    // parameters. Only the extra fit lines and the evaluation budget vary, with a default of 60
    // evaluations.
    void load(const std::string& fitLines, const std::string& maxEvals = "[60]") {
        project.load(config, FitProject::layers() + FitProject::fit("[\"CMAES\"]", maxEvals, fitLines) +
                                 project.method("RBS", "RBS.txt") + project.analysis(kParameters));
    }

    FitProject project;
    InputConfig config;
};

// Builds a stored fit result with just the fields that the start-point selection reads.
ResultEntry storedEntry(FitStatus status, double chi2, std::unordered_map<std::string, double> parameters) {
    ResultEntry entry;
    entry.status = status;
    entry.chi2 = chi2;
    entry.parameters = std::move(parameters);
    return entry;
}

}  // namespace

// C is Aborted and D is Error, so both are skipped despite lower chi-squares. E is Finished with
// the lowest chi-square of 0.1, but it has no parameters and is used neither as last nor as best.
// This leaves A as the last usable entry and B, at 3.0, as the best.
TEST_F(BatchIBASolverTest, StartPointsFollowInitialValues) {
    ResultRepository store(nullptr);
    // Stored in this order: B is the best usable entry, A the last usable one.
    store.addOrUpdate("B", storedEntry(FitStatus::Finished, 3.0, {{"RBS_particlesSr", 2.0}, {"Thickness_1", 20.0}}));
    store.addOrUpdate("A", storedEntry(FitStatus::Finished, 5.0, {{"RBS_particlesSr", 1.0}}));
    store.addOrUpdate("C", storedEntry(FitStatus::Aborted, 1.0, {{"RBS_particlesSr", 9.0}}));
    store.addOrUpdate("D", storedEntry(FitStatus::Error, 0.5, {{"RBS_particlesSr", 9.0}}));
    store.addOrUpdate("E", storedEntry(FitStatus::Finished, 0.1, {}));
    const std::vector<std::string> names{"RBS_particlesSr", "Thickness_1"};
    // The order follows names, so RBS_particlesSr takes A's 1.0 and Thickness_1, absent from A,
    // takes 0.0.
    const std::vector<double> last{1.0, 0.0};  // a parameter the entry lacks starts at 0
    const std::vector<double> best{2.0, 20.0};

    // Combined lists the last entry before the best one. The two modes that do not use stored fits
    // give no start points.
    const struct {
        const char* mode;
        std::vector<std::vector<double>> expected;
    } cases[] = {
        {"Last Fit", {last}},
        {"Best Fit", {best}},
        {"Combined", {last, best}},
        {"Current Config", {}},
        {"Machine Learning", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        InputConfig caseConfig;
        project.load(caseConfig, FitProject::layers() +
                                     FitProject::fit("[\"CMAES\"]", "[60]", std::string("InitialValues = \"") + c.mode + "\"") +
                                     project.method("RBS", "RBS.txt") + project.analysis(kParameters));
        // Each case needs its own config, since the InitialValues mode is read from the loaded
        // project.
        BatchIBASolver solver(caseConfig, &store);
        EXPECT_EQ(solver.initialGuesses(names), c.expected);
    }

    // The last entry that is also the best is used once; unusable entries never.
    ResultRepository single(nullptr);
    single.addOrUpdate("A", storedEntry(FitStatus::Finished, 5.0, {{"RBS_particlesSr", 1.0}}));
    single.addOrUpdate("C", storedEntry(FitStatus::Aborted, 1.0, {{"RBS_particlesSr", 9.0}}));
    load("InitialValues = \"Combined\"");
    EXPECT_EQ(BatchIBASolver(config, &single).initialGuesses(names), (std::vector<std::vector<double>>{last}));
    ResultRepository aborted(nullptr);
    aborted.addOrUpdate("C", storedEntry(FitStatus::Aborted, 1.0, {{"RBS_particlesSr", 9.0}}));
    load("InitialValues = \"Best Fit\"");
    // Without a usable entry, or without any repository, no start points are produced, even in a
    // mode that asks for stored fits.
    EXPECT_TRUE(BatchIBASolver(config, &aborted).initialGuesses(names).empty());
    EXPECT_TRUE(BatchIBASolver(config, nullptr).initialGuesses(names).empty());
}

TEST_F(BatchIBASolverTest, FailingSamplesEndWithErrorAndTheBatchGoesOn) {
    project.writeSpectrum("Good", "RBS.txt", 1000.0);
    // A sample name that climbs out of the project folder through "..", so that its refusal can be
    // checked.
    project.writeSpectrum("../Escape", "RBS.txt", 1000.0);
    load("Nparallels = 2");
    BatchIBASolver solver(config, nullptr);
    ProgressLog progress;
    solver.progressCallback = progress.callback();

    // Four kinds of sample: one with no spectrum, a good one, a path that escapes the folder, and
    // an empty name. Results come back in input order, one per sample.
    const std::vector<std::string> samples{"Missing", "Good", "../Escape", ""};
    const std::vector<VessikResult> results = solver.batchSolve(samples, false);
    ASSERT_EQ(results.size(), 4u);

    EXPECT_THAT(results[0].message, HasSubstr("Failed to open spectrum file: "));
    EXPECT_THAT(results[2].message, HasSubstr("refused"));
    EXPECT_FALSE(results[3].message.empty());
    // Every failing sample still reports progress at least once, and its last report is Error, so
    // a listener never waits on it.
    for (std::size_t i : {0u, 2u, 3u}) {
        SCOPED_TRACE(samples[i]);
        EXPECT_FALSE(results[i].success);
        const auto reports = progress.of(samples[i]);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().status, FitStatus::Error);
    }
    const auto good = progress.of("Good");
    ASSERT_FALSE(good.empty());
    EXPECT_EQ(good.back().status, FitStatus::Finished);
    EXPECT_TRUE(std::isfinite(good.back().chi2));
    EXPECT_TRUE(results[1].success);
}

// A fit in which no candidate could be scored has no chi-square to report:
// it ends in Error with the cause, never Finished with +infinity.
TEST_F(BatchIBASolverTest, FitWithoutAnyFiniteChiSquareEndsInError) {
    // Counts of 1e200 square to about 1e400, past the largest double, so every candidate scores a
    // non-finite chi-square.
    project.writeSpectrum("Huge", "RBS.txt", 1e200);  // every squared difference overflows
    project.writeSpectrum("Good", "RBS.txt", 1000.0);
    load("");
    BatchIBASolver solver(config, nullptr);
    ProgressLog progress;
    solver.progressCallback = progress.callback();

    const std::vector<VessikResult> results = solver.batchSolve({"Huge", "Good"}, false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].success);
    EXPECT_THAT(results[0].message, HasSubstr("no candidate gave a finite chi-square: method RBS: the chi-square "
                                              "form gave a value that is not finite"));
    const auto hugeReports = progress.of("Huge");
    ASSERT_FALSE(hugeReports.empty());
    EXPECT_EQ(hugeReports.back().status, FitStatus::Error);
    // A nonzero evaluation count shows that the fit ran and found no finite chi-square, rather
    // than failing before it started.
    EXPECT_GT(hugeReports.back().evaluations, 0u);
    const auto good = progress.of("Good");
    ASSERT_FALSE(good.empty());
    EXPECT_EQ(good.back().status, FitStatus::Finished);
}

// The large budget of 100000 makes sure that no fit could finish on its own before the stop takes
// effect.
TEST_F(BatchIBASolverTest, StopBeforeTheWorkersExistAbortsEverySample) {
    for (const char* sample : {"A", "B", "C"}) project.writeSpectrum(sample, "RBS.txt", 1000.0);
    load("Nparallels = 2", "[100000]");
    BatchIBASolver solver(config, nullptr);
    ProgressLog progress;
    solver.progressCallback = progress.callback();
    solver.requestStop();
    const std::vector<VessikResult> results = solver.batchSolve({"A", "B", "C"}, false);
    for (const VessikResult& result : results) {
        EXPECT_EQ(result.message, "aborted");
        EXPECT_FALSE(result.success);
    }
    // A stop before the batch yields "aborted" for every sample without a single progress report.
    EXPECT_EQ(progress.count(), 0u);
}

// A stop sent from inside the first progress report (a worker thread, in the
// middle of a fit) ends the running fits and every queued sample.
TEST_F(BatchIBASolverTest, StopFromAProgressReportEndsEverySample) {
    const std::vector<std::string> samples{"A", "B", "C", "D", "E", "F"};
    for (const std::string& sample : samples) project.writeSpectrum(sample, "RBS.txt", 1000.0);
    load("Nparallels = 2", "[100000]");
    BatchIBASolver solver(config, nullptr);
    ProgressLog progress;
    const SampleProgressCallback log = progress.callback();
    // exchange makes only the first report, from whichever worker gets there first, send the stop.
    // Later reports only log.
    std::atomic<bool> stopSent{false};
    solver.progressCallback = [&](const std::string& sample, double chi2, std::uint64_t evaluations, double rate,
                                  double elapsed, const std::unordered_map<std::string, double>& byMethod,
                                  const std::vector<std::pair<std::string, double>>& parameters,
                                  std::shared_ptr<const MethodSpectra> spectra,
                                  std::shared_ptr<const MethodElementalSpectra> elemental, FitStatus status) {
        log(sample, chi2, evaluations, rate, elapsed, byMethod, parameters, spectra, elemental, status);
        if (!stopSent.exchange(true)) solver.requestStop();
    };

    const std::vector<VessikResult> results = solver.batchSolve(samples, false);
    ASSERT_EQ(results.size(), samples.size());
    std::size_t aborted = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        if (results[i].message == "aborted") {
            ++aborted;
            EXPECT_FALSE(results[i].success);
            // A sample that never started has no reports at all. Its result is "aborted" rather
            // than a fit status.
            EXPECT_TRUE(progress.of(samples[i]).empty());
            continue;
        }
        // A sample that was running ends with Aborted, far from its budget.
        const auto reports = progress.of(samples[i]);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().status, FitStatus::Aborted);
        EXPECT_LT(reports.back().evaluations, 100000u);
    }
    // With two workers, at most two samples can have been running when the stop came, so at least
    // 4 of the 6 are aborted.
    EXPECT_GE(aborted, samples.size() - 2);  // at most one running sample per worker
}

TEST_F(BatchIBASolverTest, WorkersServeSeveralBatches) {
    project.writeSpectrum("A", "RBS.txt", 900.0);
    project.writeSpectrum("B", "RBS.txt", 1100.0);
    load("Nparallels = 2");
    BatchIBASolver solver(config, nullptr);
    EXPECT_EQ(solver.parallelSolverCount(), 2u);
    // An empty batch returns no results and leaves the workers ready for the next batch.
    EXPECT_TRUE(solver.batchSolve({}, false).empty());
    for (int batch = 0; batch < 2; ++batch) {
        const std::vector<VessikResult> results = solver.batchSolve({"A", "B"}, false);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].success);
        EXPECT_TRUE(results[1].success);
        // The counter restarts with every batch.
        EXPECT_LE(getSimulatorEvalCount(), 2u * 61u);
    }
}

TEST_F(BatchIBASolverTest, ProjectThatCannotBeFittedEndsEverySampleWithAnError) {
    project.writeSpectrum("A", "RBS.txt", 1000.0);
    // The only parameter is FIXED, so the project has nothing to fit.
    project.load(config, FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[60]", "Nparallels = 2") +
                             project.method("RBS", "RBS.txt") +
                             project.analysis("  [\"RBS_particlesSr\", 1.0e11, 5.0e10, 2.0e11, \"FIXED\"],\n"));
    BatchIBASolver solver(config, nullptr);
    ProgressLog progress;
    solver.progressCallback = progress.callback();
    std::vector<VessikResult> results;
    EXPECT_NO_THROW(results = solver.batchSolve({}, false));
    EXPECT_TRUE(results.empty());
    ASSERT_NO_THROW(results = solver.batchSolve({"A", "B"}, false));
    ASSERT_EQ(results.size(), 2u);
    // Sample B has no spectrum file, yet it still fails with the no-free-parameters message. Each
    // sample gets exactly one report, an Error.
    for (const std::string sample : {"A", "B"}) {
        SCOPED_TRACE(sample);
        const VessikResult& result = results[sample == "A" ? 0 : 1];
        EXPECT_FALSE(result.success);
        EXPECT_THAT(result.message, HasSubstr("no free parameters"));
        const auto reports = progress.of(sample);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports.back().status, FitStatus::Error);
    }
}

// A reference the SIMNRA method cannot use ran on the engine's defaults and
// ended "Finished" with a chi-square of nothing the user set up. It is an
// error of that method, with its name and the file, whether or not the
// project asks for verbose output.
TEST_F(BatchIBASolverTest, ReferenceFileThatIsNoReferenceEndsEverySampleNamingMethodAndFile) {
    // Three unusable reference contents: an empty file, 4096 zero bytes, and plain text.
    const std::pair<const char*, std::string> contents[] = {
        {"empty", ""},
        {"zero bytes", std::string(4096, '\0')},
        {"text", "not a reference\n"},
    };
    project.writeSpectrum("A", "RBS.txt", 1000.0);
    const std::string reference = (project.root / "reference.xnra").string();
    std::string method = project.method("RBS", "RBS.txt");
    // Seven is the length of "Dummy" with its quotes. If the text from FitProject::method ever
    // lacked either string, find would return npos and replace would throw std::out_of_range.
    method.replace(method.find("\"Dummy\""), 7, "\"SIMNRA\"");
    const std::string dummyReference = (project.root / "reference.txt").string();
    method.replace(method.find(dummyReference), dummyReference.size(), reference);
    for (const auto& [title, content] : contents) {
        SCOPED_TRACE(title);
        FitProject::write(reference, content);
        // Reloading for each content makes the solver meet the newly written reference file.
        project.load(config, FitProject::layers() + FitProject::fit("[\"CMAES\"]", "[60]") + method +
                                 project.analysis(kParameters));
        BatchIBASolver solver(config, nullptr);
        ProgressLog progress;
        solver.progressCallback = progress.callback();
        ::testing::internal::CaptureStdout();
        const std::vector<VessikResult> results = solver.batchSolve({"A"}, false);
        const std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].success);
        EXPECT_THAT(results[0].message, HasSubstr("Method RBS: "));
        EXPECT_THAT(results[0].message, HasSubstr(reference));
        // The message must also reach standard output with the solver's prefix, which is why
        // output is captured around the batch.
        EXPECT_THAT(output, HasSubstr("[BatchIBASolver] Method RBS: "));
        const auto reports = progress.of("A");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports.back().status, FitStatus::Error);
    }
}

TEST_F(BatchIBASolverTest, WorkerCountIsCapped) {
    load("Nparallels = 100000");
    BatchIBASolver solver(config, nullptr);
    // A requested count of 100000 is cut down to the class constant.
    EXPECT_EQ(solver.parallelSolverCount(), BatchIBASolver::maxParallelSolvers);
}

// Threads cannot be started while the default stack is larger than any
// address space; restores the default on leaving.
class UnstartableThreads {
public:
    // Stores the current default attributes, then makes a stack of 2^62 bytes the process-wide
    // default for threads created without explicit attributes. pthread_*_default_np are glibc
    // extensions, so this helper is tied to that library. The temporary attribute object can be
    // destroyed once it has been set as the default.
    UnstartableThreads() {
        pthread_getattr_default_np(&saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 62);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    // Restores the saved default and then destroys the saved attribute object. Copying is deleted
    // so that this happens exactly once.
    ~UnstartableThreads() {
        pthread_setattr_default_np(&saved);
        pthread_attr_destroy(&saved);
    }
    UnstartableThreads(const UnstartableThreads&) = delete;
    UnstartableThreads& operator=(const UnstartableThreads&) = delete;

private:
    pthread_attr_t saved;
};

TEST_F(BatchIBASolverTest, ThreadsThatCannotStartEndTheSamplesAndTheSolverStillCloses) {
    project.writeSpectrum("A", "RBS.txt", 1000.0);
    load("Nparallels = 2");
    {
        // The solver is built before the thread default changes, so only threads started during
        // batchSolve meet the huge stack. The default is restored before the solver is destroyed.
        BatchIBASolver solver(config, nullptr);
        std::vector<VessikResult> results;
        {
            UnstartableThreads noThreads;
            ::testing::internal::CaptureStdout();
            // Output produced by the failed thread starts is captured and discarded. The call must
            // not throw and must give one failed result.
            EXPECT_NO_THROW(results = solver.batchSolve({"A"}, false));
            ::testing::internal::GetCapturedStdout();
        }
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].success);
        EXPECT_FALSE(results[0].message.empty());
        // Leaving the scope destroys the solver: it must return.
    }
}
