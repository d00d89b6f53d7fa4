/*
 * Fits a list of samples in parallel. A pool of worker threads each owns one IBASolver, built on
 * its own IBAChi2 evaluator, and takes (context, index) tasks from a shared queue. batchSolve
 * builds any missing solver pairs, starts any missing workers, queues one task per sample, then
 * blocks until a per-batch counter reaches zero. Each task writes its slot of the result and
 * state-file vectors and reports through the progress callback. requestStop marks every solver and
 * evaluator; reset joins the workers and drops the solvers so the next batch builds them again.
 */
#include "core/BatchIBASolver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <system_error>
#include <variant>

#include "core/IBAChi2.h"
#include "core/IBASolver.h"
#include "core/ResultRepository.h"
#include "core/SimulatorEvalCounter.h"

namespace dorvane {

namespace {

// An integer count of nanoseconds can be kept in an atomic and subtracted later.
std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Nparallels and Nthreads: the low 32 bits as a signed number, at least 1.
void readCount(const ConfigBase& section, const char* key, std::uint64_t& target) {
    const SettingValue* value = section.getPtr(key);
    const auto* integer = value == nullptr ? nullptr : std::get_if<std::int64_t>(value);
    // A missing or non-integer value leaves target at its current value.
    if (integer == nullptr) return;
    // For example, 4294967301 (2^32 + 5) keeps its low bits and becomes 5; 0, -3 and 2147483648
    // are not positive, so they give 1.
    const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(*integer));
    target = count > 0 ? static_cast<std::uint64_t>(count) : 1;
}

// What a sample gets, and its owner hears, when no solver can fit it.
void reportUnfittable(const SampleProgressCallback& callback, const std::string& sample) {
    if (!callback) return;
    // Infinite chi2, no evaluations, no timing, empty breakdown and parameters, null spectra, and
    // the Error status.
    callback(sample, std::numeric_limits<double>::infinity(), 0, 0.0, 0.0, {}, {}, nullptr, nullptr,
             FitStatus::Error);
}

VessikResult unfinishedResult(std::string message) {
    VessikResult result;
    // Only the message is set; every other field keeps its default.
    result.message = std::move(message);
    return result;
}

std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

BatchIBASolver::BatchIBASolver(const InputConfig& source, ResultRepository* repository) : repository(repository) {
    config.copyFrom(source);
    readCount(config.fit, "Nparallels", parallelSolvers);
    // Each worker holds a solver, an evaluator and its simulator threads;
    // beyond this many they only compete for the same cores and memory.
    parallelSolvers = std::min<std::uint64_t>(parallelSolvers, maxParallelSolvers);
    readCount(config.fit, "Nthreads", simulatorThreads);
    // An InitialValues that is not a string leaves initialValues as it was.
    if (const SettingValue* value = config.fit.getPtr("InitialValues")) {
        if (const auto* text = std::get_if<std::string>(value)) initialValues = *text;
    }
}

// Workers are joined before the members they use are destroyed.
BatchIBASolver::~BatchIBASolver() { shutdownWorkers(); }

void BatchIBASolver::createWorkerSolvers() {
    // Holding solversMutex keeps requestStop from walking the lists while a pair is being added.
    std::lock_guard<std::mutex> lock(solversMutex);
    if (solversCreated) return;
    // Pairs built before a failure stay; the next batch builds the rest. A
    // project that cannot be fitted fails here; its samples end as errors.
    workerBuildError.clear();
    try {
        while (solvers.size() < parallelSolvers) {
            auto evaluator = std::make_unique<IBAChi2>(config, static_cast<std::size_t>(simulatorThreads), true);
            evaluator->notices = &notices;
            auto solver = std::make_unique<IBASolver>(config, *evaluator, repository);
            // A stop that arrives during the build reaches the new pair at once, because
            // requestStop only marks pairs already in the lists.
            if (stopRequested.load()) {
                solver->stopRequested.store(true);
                evaluator->requestStop();
            }
            // Both are pushed only after both were built, so solvers[i] always has evaluators[i]
            // beside it.
            evaluators.push_back(std::move(evaluator));
            solvers.push_back(std::move(solver));
        }
        solversCreated = true;
    } catch (const std::exception& error) {
        workerBuildError = error.what();
    } catch (...) {
        workerBuildError = "unknown error while building the solvers";
    }
    // A system out of threads (or memory) after some solvers were built: the
    // batch runs on those, and says so.
    if (!solversCreated && !solvers.empty()) {
        std::cout << "[BatchIBASolver] could not build solver " << solvers.size() + 1 << " of " << parallelSolvers
                  << ": " << workerBuildError << "; the batch runs on " << solvers.size() << " solver(s)"
                  << std::endl;
    }
}

void BatchIBASolver::ensureWorkersStarted() {
    std::lock_guard<std::mutex> lock(queueMutex);
    // When every solver already has a thread there is nothing to start. Otherwise threads start at
    // workers.size(): with 2 workers and 4 solvers, workers 2 and 3 are started.
    if (workersStarted && workers.size() == solvers.size()) return;
    shuttingDown = false;
    // The batch runs on the workers that did start; the flag is set whatever
    // happens, so that shutdown joins every thread that runs.
    workersStarted = true;
    for (std::size_t i = workers.size(); i < solvers.size(); ++i) {
        try {
            // Worker i always drives solvers[i].
            workers.emplace_back([this, i] { workerLoop(i); });
        } catch (const std::system_error& error) {
            std::cout << "[BatchIBASolver] could not start worker " << i << ": " << error.what()
                      << "; the batch runs on " << workers.size() << " worker(s)" << std::endl;
            // The remaining solvers get no thread; a later call tries again, since the counts
            // still differ.
            break;
        }
    }
}

std::vector<VessikResult> BatchIBASolver::batchSolve(const std::vector<std::string>& samples,
                                                     bool elementalSpectra, bool continuesRun) {
    // A continued run keeps the notices gathered by the previous batch.
    if (!continuesRun) notices.clear();
    createWorkerSolvers();
    ensureWorkersStarted();
    // The stop flag is not cleared here: a stop that arrived while the
    // workers were being built still ends this batch.
    resetSimulatorEvalCounter();
    // The start time is the base for the evaluations-per-second rate in reportProgress.
    batchStartNanoseconds.store(nowNanoseconds());

    std::vector<VessikResult> results(samples.size());
    // State files are reset to one default entry per sample, even for an empty or failing batch.
    lastStateFiles.assign(samples.size(), StateFileExport{});
    if (samples.empty()) return results;

    std::size_t runningWorkers = 0;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        runningWorkers = workers.size();
    }
    // With no worker, nothing is queued: every sample gets the same message and an Error callback
    // right away.
    if (runningWorkers == 0) {
        const std::string message = !workerBuildError.empty() ? workerBuildError
                                                               : "no solver worker could be started";
        // The one reason for every sample's Error.
        std::cout << "[BatchIBASolver] " << message << std::endl;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            results[i] = unfinishedResult(message);
            reportUnfittable(progressCallback, samples[i]);
        }
        return results;
    }

    // Each task holds the shared context, so it outlives the last task. Its pointers into samples,
    // results and lastStateFiles stay valid because this call waits until every task is done.
    auto context = std::make_shared<BatchContext>();
    context->samples = &samples;
    context->results = &results;
    context->stateFiles = &lastStateFiles;
    context->elementalSpectra = elementalSpectra;
    // Each finishTask call lowers this count; the call that reaches zero wakes the waiter below.
    context->remaining.store(samples.size());
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        for (std::size_t i = 0; i < samples.size(); ++i) taskQueue.emplace_back(context, i);
    }
    queueCondition.notify_all();

    std::unique_lock<std::mutex> lock(context->mutex);
    // The predicate covers spurious wakeups and a notify that arrives before the wait begins.
    context->condition.wait(lock, [&] { return context->done; });
    return results;
}

void BatchIBASolver::workerLoop(std::size_t index) {
    IBASolver& solver = *solvers[index];
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            // Workers sleep until shutdown or work arrives. During shutdown they keep taking
            // queued tasks and leave only when the queue is empty.
            queueCondition.wait(lock, [&] { return shuttingDown || !taskQueue.empty(); });
            if (taskQueue.empty()) return;
            task = std::move(taskQueue.front());
            taskQueue.pop_front();
        }
        // Nothing may end a worker but shutdown: a throwing progress
        // callback is reported and the worker goes on with the next sample.
        try {
            if (task.first) processSample(task.first, solver, task.second);
        } catch (const std::exception& error) {
            std::cout << "[BatchIBASolver] worker " << index << " error: " << error.what() << std::endl;
        } catch (...) {
            std::cout << "[BatchIBASolver] worker " << index << " unknown error" << std::endl;
        }
    }
}

void BatchIBASolver::processSample(const std::shared_ptr<BatchContext>& context, IBASolver& solver,
                                   std::size_t index) {
    if (!context) return;
    // The guard calls finishTask on every way out, early returns and exceptions included, so
    // batchSolve's wait always ends.
    struct TaskGuard {
        BatchIBASolver& owner;
        const std::shared_ptr<BatchContext>& context;
        ~TaskGuard() { owner.finishTask(context); }
    } guard{*this, context};
    if (context->samples == nullptr || context->results == nullptr || context->stateFiles == nullptr ||
        index >= context->samples->size()) {
        return;
    }

    // The name is copied because the improvement callback captures it by value.
    const std::string sample = (*context->samples)[index];
    VessikResult& result = (*context->results)[index];
    // Samples still queued after a stop are marked aborted without solving.
    if (stopRequested.load()) {
        result = unfinishedResult("aborted");
        return;
    }

    const auto sampleStart = std::chrono::steady_clock::now();
    const std::vector<std::vector<double>> guesses = initialGuesses(solver.freeParameterNames());
    if (progressCallback) {
        // The callback captures this worker's solver and the sample start time, and reports each
        // improvement as Running.
        solver.setImprovementCallback([this, &solver, sample, sampleStart](
                                          double chi2, const std::vector<double>&, const std::vector<std::string>&,
                                          std::shared_ptr<const MethodSpectra> spectra,
                                          std::shared_ptr<const MethodElementalSpectra> elemental) {
            reportProgress(sample, chi2, solver, sampleStart, std::move(spectra), std::move(elemental),
                           FitStatus::Running);
        });
    } else {
        // This clears a callback left over from an earlier batch that did have one.
        solver.setImprovementCallback({});
    }

    bool failed = false;
    try {
        // State files are stored only when solve returns normally.
        result = solver.solve(sample, guesses, context->elementalSpectra);
        (*context->stateFiles)[index] = solver.stateFiles;
    } catch (const std::exception& error) {
        // Told whatever Fit.Verbose says: the console is where a failed
        // point's reason is read.
        std::cout << "[BatchIBASolver] solver error for sample " << sample << ": " << error.what() << std::endl;
        result = unfinishedResult(error.what());
        failed = true;
    } catch (...) {
        std::cout << "[BatchIBASolver] solver error for sample " << sample << ": unknown" << std::endl;
        result = unfinishedResult("unknown");
        failed = true;
    }

    if (progressCallback) {
        // A thrown error gives Error; otherwise a stop gives Aborted; otherwise the status is
        // Finished.
        const FitStatus status = failed ? FitStatus::Error
                                 : stopRequested.load() ? FitStatus::Aborted
                                                        : FitStatus::Finished;
        // The final report carries copies of the solver's best spectra in new shared pointers.
        reportProgress(sample, solver.bestChi2, solver, sampleStart,
                       std::make_shared<const MethodSpectra>(solver.bestSpectra),
                       std::make_shared<const MethodElementalSpectra>(solver.bestElementalSpectra), status);
    }
}

void BatchIBASolver::reportProgress(const std::string& sample, double chi2, const IBASolver& solver,
                                    std::chrono::steady_clock::time_point sampleStart,
                                    std::shared_ptr<const MethodSpectra> spectra,
                                    std::shared_ptr<const MethodElementalSpectra> elementalSpectra,
                                    FitStatus status) const {
    const std::int64_t now = nowNanoseconds();
    const double elapsed =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - sampleStart)
                                .count()) /
        1e9;
    const double sinceBatchStart = static_cast<double>(now - batchStartNanoseconds.load()) / 1e9;
    // The rate counts simulator evaluations since the batch began: for example, 5000 evaluations
    // over 2.5 s give 2000 per second. A zero elapsed time gives 0.
    const double perSecond =
        sinceBatchStart > 0.0 ? static_cast<double>(getSimulatorEvalCount()) / sinceBatchStart : 0.0;

    std::vector<std::pair<std::string, double>> freeParameters;
    const auto& names = solver.freeParameterNames();
    // Names and values are paired only up to the shorter of the two lists.
    for (std::size_t i = 0; i < names.size() && i < solver.bestX.size(); ++i) {
        freeParameters.emplace_back(names[i], solver.bestX[i]);
    }
    progressCallback(sample, chi2, solver.evaluationCount.load(), perSecond, elapsed, solver.bestBreakdown,
                     freeParameters, std::move(spectra), std::move(elementalSpectra), status);
}

std::vector<std::vector<double>> BatchIBASolver::initialGuesses(
    const std::vector<std::string>& freeParameterNames) const {
    std::vector<std::vector<double>> guesses;
    if (repository == nullptr) return guesses;
    const ResultRepository::Snapshot snapshot = repository->snapshot();
    // A null or empty snapshot gives no guesses.
    if (!snapshot || snapshot->empty()) return guesses;

    const ResultEntry* last = nullptr;
    const ResultEntry* best = nullptr;
    for (const auto& item : *snapshot) {
        const ResultEntry* entry = item.second.get();
        // Aborted or failed fits and fits with no parameters are never used as a starting point.
        if (entry == nullptr || entry->status == FitStatus::Aborted || entry->status == FitStatus::Error ||
            entry->parameters.empty()) {
            continue;
        }
        if (last == nullptr || entry->sequence > last->sequence) last = entry;
        // The first usable entry seeds best; a later entry replaces it only when its chi2 is
        // finite and lower.
        if (best == nullptr || (std::isfinite(entry->chi2) && entry->chi2 < best->chi2)) best = entry;
    }

    auto append = [&](const ResultEntry& entry) {
        std::vector<double> guess;
        for (const std::string& name : freeParameterNames) {
            auto it = entry.parameters.find(name);
            // A free parameter missing from the stored fit starts at 0.0.
            guess.push_back(it != entry.parameters.end() ? it->second : 0.0);
        }
        guesses.push_back(std::move(guess));
    };
    // The mode is compared in upper case, so "Last fit" matches "LAST FIT". Any other mode gives
    // no guesses.
    const std::string mode = upperCase(initialValues);
    if (mode == "LAST FIT" && last != nullptr) {
        append(*last);
    } else if (mode == "BEST FIT" && best != nullptr) {
        append(*best);
    } else if (mode == "COMBINED") {
        if (last != nullptr) append(*last);
        // COMBINED gives up to two guesses, last then best, and one guess when the last fit is
        // also the best.
        if (best != nullptr && best != last) append(*best);
    }
    return guesses;
}

void BatchIBASolver::finishTask(const std::shared_ptr<BatchContext>& context) {
    // fetch_sub returns the value before the decrement, so only the task that takes the count from
    // 1 to 0 goes on. With 3 tasks the returns are 3, 2 and 1.
    if (context->remaining.fetch_sub(1) != 1) return;
    {
        // done is set under the mutex so the waiter cannot check it and miss the notify that
        // follows.
        std::lock_guard<std::mutex> lock(context->mutex);
        context->done = true;
    }
    context->condition.notify_all();
}

void BatchIBASolver::requestStop() {
    {
        // Under solversMutex, a pair being built in createWorkerSolvers either sees the flag or is
        // already in the lists marked here.
        std::lock_guard<std::mutex> lock(solversMutex);
        stopRequested.store(true);
        for (auto& solver : solvers) solver->stopRequested.store(true);
        for (auto& evaluator : evaluators) evaluator->requestStop();
    }
    queueCondition.notify_all();
}

void BatchIBASolver::reset() {
    // The stop makes queued tasks end as aborted, so shutdown does not wait for full fits.
    requestStop();
    shutdownWorkers();
    std::lock_guard<std::mutex> lock(solversMutex);
    // Solvers are cleared before the evaluators they were built on.
    solvers.clear();
    evaluators.clear();
    solversCreated = false;
    // The flag is cleared last, so the next batch builds fresh solvers that run.
    stopRequested.store(false);
}

void BatchIBASolver::shutdownWorkers() {
    std::unique_lock<std::mutex> lock(queueMutex);
    if (!workersStarted) {
        // With no threads running, queued tasks are simply dropped.
        taskQueue.clear();
        return;
    }
    shuttingDown = true;
    // The lock is released before joining so workers can take it to see the flag and drain the
    // queue.
    lock.unlock();
    queueCondition.notify_all();
    for (std::thread& worker : workers) worker.join();
    lock.lock();
    workers.clear();
    taskQueue.clear();
    // Both flags are reset so ensureWorkersStarted starts a new set of threads.
    shuttingDown = false;
    workersStarted = false;
}

}  // namespace dorvane
