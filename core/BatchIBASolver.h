#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/InputConfig.h"
#include "core/FitStatus.h"
#include "core/MethodSpectra.h"
#include "core/RunNotices.h"
#include "core/StateFileExport.h"
#include "platform/vessik/VessikResult.h"

namespace dorvane {

class IBAChi2;
class IBASolver;
class ResultRepository;
struct ResultEntry;

// Progress of one sample: called on every improvement (status Running) and
// once when the sample ends (Finished, Aborted or Error). Runs on the solver
// worker threads, several at once.
using SampleProgressCallback = std::function<void(
    const std::string& sample, double chi2, std::uint64_t evaluations, double evaluationsPerSecond,
    double elapsedSeconds, const std::unordered_map<std::string, double>& chi2ByMethod,
    const std::vector<std::pair<std::string, double>>& freeParameters, std::shared_ptr<const MethodSpectra> spectra,
    std::shared_ptr<const MethodElementalSpectra> elementalSpectra, FitStatus status)>;

// Fits lists of sample points on parallel single-sample solvers. The workers
// (one thread, evaluator and solver each) are built on the first batch and
// kept until the object is destroyed; start points come from the result
// store according to Fit.InitialValues. The store is only read.
//
// batchSolve runs on the owner's thread; requestStop may come from any
// thread. A stopped solver only aborts from then on: its owner discards it,
// or calls reset, before the next run.
class BatchIBASolver {
public:
    BatchIBASolver(const InputConfig& config, ResultRepository* repository);
    ~BatchIBASolver();
    BatchIBASolver(const BatchIBASolver&) = delete;
    BatchIBASolver& operator=(const BatchIBASolver&) = delete;

    // One result per sample, in sample order; returns when every sample ended.
    // What the fits tell once (RunNotices) is told afresh, unless the batch
    // continues the run of the batch before, as a live session's later
    // batches do.
    std::vector<VessikResult> batchSolve(const std::vector<std::string>& samples, bool elementalSpectra,
                                         bool continuesRun = false);
    void requestStop();
    // Stops, joins the workers and discards every evaluator and solver.
    void reset();

    // Start points for a solver with these free parameters, taken from the
    // stored results as Fit.InitialValues asks ("Last Fit", "Best Fit",
    // "Combined"; any other choice gives none).
    std::vector<std::vector<double>> initialGuesses(const std::vector<std::string>& freeParameterNames) const;

    // Workers at most, whatever Nparallels asks for.
    static constexpr std::uint64_t maxParallelSolvers = FitConfig::maxParallelSolvers;

    // The state files every sample of the last batch wrote and could not
    // write (Analysis.Export_states), in sample order; read by the owner
    // once batchSolve has returned.
    const std::vector<StateFileExport>& stateFiles() const { return lastStateFiles; }

    std::size_t parallelSolverCount() const { return static_cast<std::size_t>(parallelSolvers); }
    std::size_t simulatorThreadCount() const { return static_cast<std::size_t>(simulatorThreads); }

    SampleProgressCallback progressCallback;

private:
    struct BatchContext {
        const std::vector<std::string>* samples = nullptr;
        std::vector<VessikResult>* results = nullptr;
        std::vector<StateFileExport>* stateFiles = nullptr;
        bool elementalSpectra = false;
        std::atomic<std::uint64_t> remaining{0};
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
    };
    using Task = std::pair<std::shared_ptr<BatchContext>, std::size_t>;

    void createWorkerSolvers();
    void ensureWorkersStarted();
    void workerLoop(std::size_t index);
    void processSample(const std::shared_ptr<BatchContext>& context, IBASolver& solver, std::size_t index);
    void finishTask(const std::shared_ptr<BatchContext>& context);
    void shutdownWorkers();
    void reportProgress(const std::string& sample, double chi2, const IBASolver& solver,
                        std::chrono::steady_clock::time_point sampleStart,
                        std::shared_ptr<const MethodSpectra> spectra,
                        std::shared_ptr<const MethodElementalSpectra> elementalSpectra, FitStatus status) const;

    std::vector<StateFileExport> lastStateFiles;
    // Before the evaluators, which tell through it, so that it outlives them.
    RunNotices notices;
    std::vector<std::unique_ptr<IBAChi2>> evaluators;
    std::vector<std::unique_ptr<IBASolver>> solvers;
    std::vector<std::thread> workers;
    bool workersStarted = false;
    std::mutex queueMutex;
    std::condition_variable queueCondition;
    std::deque<Task> taskQueue;
    bool shuttingDown = false;
    InputConfig config;
    ResultRepository* repository;
    std::string initialValues = "Current Config";
    std::uint64_t parallelSolvers = 1;
    std::uint64_t simulatorThreads = 1;
    // Guards evaluators and solvers against a stop that arrives while they
    // are being built, so that every one of them receives it.
    std::mutex solversMutex;
    bool solversCreated = false;
    // Why the last attempt to build the solvers failed; empty when it did not.
    std::string workerBuildError;
    std::atomic<bool> stopRequested{false};
    std::atomic<std::int64_t> batchStartNanoseconds{0};
};

}  // namespace dorvane
