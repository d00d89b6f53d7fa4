/*
 * Runs simulation cases on a pool of worker threads, each with its own SIMNRA instance opened from
 * a reference file, and gathers one spectrum per case. `load` sets the reference path and drops
 * every instance. `submitBatch` takes the layer layout from the first case it ever sees, widens
 * that layout when a case brings back elements, and queues one task per worker. Each task pulls
 * case indices from a shared counter, aligns the case to the layout, sends it to its instance and
 * calculates. `collectBatch` waits for the last task, then fills the cases left unfinished after a
 * fatal worker error. A stop request reaches both the tasks and the instances.
 */
#include "core/SimnraSimulator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <future>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "core/species/IsotopMass.h"
#include "core/SimulatorError.h"
#include "core/SimulatorEvalCounter.h"
#include "platform/simnra/SIMNRA.h"
#include "platform/simnra/ThreadPriority.h"

namespace dorvane {

namespace {

// Marks a cached real or live time as never sent. `applyCase` tests it with `isfinite`, so the
// first positive time after a structure build always reaches the instance.
constexpr double notSet = std::numeric_limits<double>::quiet_NaN();
// The spectrum id read as a case's total spectrum. It is also one of the two ids `setSpectrum`
// accepts, the other being 1.
constexpr int simulatedSpectrumId = 2;

// The instance's paths and texts are wide; ours are bytes, one per character.
std::wstring widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    // Each byte goes through `unsigned char` first, so bytes 128 to 255 become code points 128 to
    // 255 rather than negative values.
    for (const char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::string narrow(const std::wstring& text) {
    std::string bytes;
    bytes.reserve(text.size());
    // Keeps only the low byte of each wide character. It reverses `widen` for characters below
    // 256.
    for (const wchar_t c : text) bytes.push_back(static_cast<char>(c));
    return bytes;
}

// The instance's reason for a call that failed; one that gave none still failed.
std::string failureOf(const SIMNRA& instance, const char* call) {
    const std::string reason = narrow(instance.getLastMessage());
    // An empty reason becomes "<call> failed", for example "saveAs failed". The result is never
    // empty, and `save` relies on that because it treats an empty text as success.
    return reason.empty() ? std::string(call) + " failed" : reason;
}

// Why the reference did not open, as the instance says it: the file, and
// whether it could not be opened or its content is refused.
std::string referenceFailure(const SIMNRA& instance, const std::string& referenceFile) {
    const std::string reason = narrow(instance.getLastMessage());
    // With no reason from the instance, the message names the file itself.
    return "SIMNRA: reference file " + (reason.empty() ? "'" + referenceFile + "' cannot be opened" : reason);
}

// Maps the levels -3 to 3 to the value given to `setCurrentThreadPriority`. The extremes become
// -15 and 15, levels -2 to 2 pass unchanged, and any other level becomes 0.
int osPriorityOf(int priority) {
    switch (priority) {
        case -3: return -15;
        case -2: return -2;
        case -1: return -1;
        case 1: return 1;
        case 2: return 2;
        case 3: return 15;
        default: return 0;
    }
}

std::vector<double> nanSpectrum(const std::vector<LayerParameters>& layers) {
    // One NaN per layer, and at least one: 3 layers give 3 NaNs, 0 layers give 1. The vector is
    // never empty, so `collectBatch`, which fills only empty results, leaves a case already marked
    // failed alone.
    return std::vector<double>(std::max<std::size_t>(layers.size(), 1), std::numeric_limits<double>::quiet_NaN());
}

// Scales the values so they sum to 1: {2, 6} becomes {0.25, 0.75}. When the sum is 0 or less, the
// values come back unchanged, so all zeros stay zeros.
std::vector<double> normalised(std::vector<double> concentrations) {
    double sum = 0.0;
    for (const double c : concentrations) sum += c;
    if (sum > 0.0) {
        for (double& c : concentrations) c /= sum;
    }
    return concentrations;
}

}  // namespace

// Shared by the caller and the tasks of one batch; held by the tasks too, so
// that the last task may still signal after the caller has woken. Holds the
// result, which the caller takes once every task has ended.
struct SimnraSimulator::BatchState {
    // Points at the caller's batch, which tasks and `collectBatch` both read. The batch must
    // therefore outlive `collectBatch`.
    const SimulationBatch* batch = nullptr;
    // Sized to the batch. Each slot is written only by the task that took that index from `next`.
    SimulatedSpectra result;
    // One per case, each written by the worker that simulates the case.
    std::vector<std::string> failures;
    // Copies of the wanted flags, fixed for this batch. The 32-bit flag is set only together with
    // the elemental one.
    bool elementalSpectra = false;
    bool elementalSpectra32 = false;
    // Each `fetch_add` hands exactly one case index to one task, so cases spread over workers with
    // no fixed assignment. Values at or past the batch size end a task's loop.
    std::atomic<std::size_t> next{0};
    // Set to the task count before any task is queued. The task that decrements it to 0 wakes
    // `collectBatch`.
    std::atomic<std::size_t> running{0};
    std::mutex doneMutex;
    std::condition_variable done;
    // Set only by the fatal path of `runBatchTask`. `collectBatch` then fills every case still
    // without a spectrum.
    std::atomic<bool> error{false};
    std::mutex errorMutex;
    // Holds the message of the last fatal error, guarded by `errorMutex`.
    std::string errorMessage;
};

// ---- workers -------------------------------------------------------------------

SimnraSimulator::Worker::Worker() : cachedRealTime(notSet), cachedLiveTime(notSet) {}

SimnraSimulator::Worker::~Worker() = default;

// The thread records its id under the mutex before anything else. `resetInstance` compares against
// that id to know whether it already runs on this worker.
void SimnraSimulator::Worker::start(const ThreadStarter& startThread) {
    thread = startThread([this] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            threadId = std::this_thread::get_id();
        }
        // A priority the process may not take is no reason to stop working.
        setCurrentThreadPriority(osPriority);
        run();
    });
}

// `stop` is set under the mutex before the notify, so a `run` waiting on `cv` cannot miss it.
// Tasks already queued still run before the thread leaves.
void SimnraSimulator::Worker::stopAndJoin() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    cv.notify_all();
    if (thread.joinable()) thread.join();
}

void SimnraSimulator::Worker::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Wakes for a task or a stop. The loop leaves only once the queue is empty, so every
            // task queued before `stopAndJoin` still runs.
            cv.wait(lock, [this] { return stop || !tasks.empty(); });
            if (stop && tasks.empty()) {
                // `dropInstance` takes the same non-recursive mutex, so the lock is released
                // first. The instance is then destroyed on the worker's own thread.
                lock.unlock();
                dropInstance();
                return;
            }
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        // Exceptions from a task end only that task, never the thread.
        try {
            task();
        } catch (...) {
            // A task reports its own failures; the worker carries on.
        }
    }
}

void SimnraSimulator::Worker::queue(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Tasks run in queue order, one at a time, on this worker's thread.
        tasks.push_back(std::move(task));
    }
    // Notified after the lock is released, so the woken thread can take the mutex at once.
    cv.notify_all();
}

// Clearing `structureBuilt` makes the next instance opened on this worker get its layer structure
// built anew.
void SimnraSimulator::Worker::dropInstance() {
    std::lock_guard<std::mutex> lock(mutex);
    instance.reset();
    structureBuilt = false;
}

// The instance is destroyed on its worker's thread. A call from that thread drops it directly,
// since waiting there on a queued task would never end. Any other thread queues the drop and
// blocks until it is done.
void SimnraSimulator::Worker::resetInstance() {
    bool ownThread;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ownThread = threadId == std::this_thread::get_id();
    }
    if (ownThread) {
        dropInstance();
        return;
    }
    std::promise<void> finished;
    std::future<void> waited = finished.get_future();
    // The promise lives in this frame, which lasts until `waited.wait()` returns after
    // `set_value`.
    queue([this, &finished] {
        dropInstance();
        finished.set_value();
    });
    waited.wait();
}

// ---- simulator -----------------------------------------------------------------

SimnraSimulator::SimnraSimulator(std::size_t workerCount, bool instanceFlag, int priority)
    : SimnraSimulator(workerCount, instanceFlag, priority,
                      [](std::function<void()> body) { return std::thread(std::move(body)); }) {}

// A worker count of 0 is taken as 1. Every worker gets the same mapped OS priority, and `priority`
// itself also goes to each instance.
SimnraSimulator::SimnraSimulator(std::size_t workerCount, bool instanceFlag, int priority,
                                 const ThreadStarter& startThread)
    : instanceFlag(instanceFlag), priority(priority) {
    const std::size_t count = workerCount == 0 ? 1 : workerCount;
    workers.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            auto worker = std::make_unique<Worker>();
            worker->osPriority = osPriorityOf(priority);
            worker->start(startThread);
            // A worker is stored only after its thread started. `workers.size()` therefore counts
            // started threads when the catch runs.
            workers.push_back(std::move(worker));
        }
    } catch (const std::exception& error) {
        // The destructor does not run for an object whose constructor throws:
        // the threads started so far end here, or the process would end (or
        // wait for ever) on them.
        for (auto& started : workers) started->stopAndJoin();
        // The number reported is the thread that failed. With 2 threads started out of 4, the
        // message says "thread 3 of 4".
        throw SimulatorError("SIMNRA: could not start simulator thread " + std::to_string(workers.size() + 1) +
                             " of " + std::to_string(count) + ": " + error.what());
    }
}

SimnraSimulator::~SimnraSimulator() {
    // Each worker finishes its queued tasks and drops its instance before its thread is joined.
    for (auto& worker : workers) worker->stopAndJoin();
}

void SimnraSimulator::load(const std::string& path) {
    // Only the path is stored; nothing is opened here. Every instance is dropped, and the layout,
    // element names and export case are forgotten. The next batch then derives its layout from its
    // own first case.
    referenceFile = path;
    for (auto& worker : workers) worker->resetInstance();
    templateInfo.reset();
    allElementNames.clear();
    exportCase.reset();
    exportSpectra.clear();
}

// Runs `task` on the worker's thread and blocks until it is done. The value is moved out, or the
// task's exception is rethrown here.
template <typename Result>
Result SimnraSimulator::runOnWorker(Worker& worker, std::function<Result()> task) const {
    // The worker leaves its answer here and lets go of everything it holds
    // before it says so: a failure is then freed on this thread, which reads
    // it. (Handed over inside a promise, the worker's own copy could be the
    // last one, and the standard library's uncounted reference counting would
    // show the caller's read and the worker's free as a race.)
    std::optional<Result> value;
    std::exception_ptr failure;
    std::promise<void> done;
    std::future<void> answered = done.get_future();
    // The captures refer to this frame, which stays alive because `answered.get()` blocks until
    // `set_value`.
    worker.queue([&task, &value, &failure, &done] {
        try {
            value.emplace(task());
        } catch (...) {
            failure = std::current_exception();
        }
        // Called after the value or the exception is stored, so both are complete when `get`
        // returns.
        done.set_value();
    });
    answered.get();
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
}

void SimnraSimulator::setRealTime(double seconds) {
    // Only workers that hold an instance get the value. An instance opened later takes its times
    // from the reference file and from the cases' own positive times.
    for (auto& worker : workers) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        if (worker->instance) worker->instance->setRealTime(seconds);
    }
}

void SimnraSimulator::setLiveTime(double seconds) {
    for (auto& worker : workers) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        if (worker->instance) worker->instance->setLiveTime(seconds);
    }
}

// Which worker ran the exported case depends on scheduling, and its
// instance may have gone on to later cases: the case is sent to worker 0's
// instance again (no calculation) so that the file always holds it.
bool SimnraSimulator::save(const std::string& path) {
    // Nothing can be written before a batch set `exportCase`.
    if (workers.empty() || !workers[0] || !exportCase) {
        lastSaveFailure = "no case was simulated yet, so there is no state to write";
        return false;
    }
    Worker& first = *workers[0];
    // The lambda returns an empty text on success, or a reason. That text becomes
    // `lastSaveFailure`, which `saveFailure` returns.
    lastSaveFailure = runOnWorker<std::string>(first, [&]() -> std::string {
        try {
            // Worker 0 may have dropped its instance after a failure. It then reopens from the
            // reference, and `applyCase` rebuilds the structure.
            if (!first.instance) openInstance(first);
            // The case is aligned to the current layout, which may have been widened since the
            // case was taken.
            applyCase(first, exportCase->first, alignToTemplate(exportCase->second));
            // Spectra given through `setSpectrum` for this export case are written into the
            // instance before saving.
            for (const auto& [id, spectrum] : exportSpectra) {
                if (!first.instance->setSpectrum(id, spectrum)) return failureOf(*first.instance, "setSpectrum");
            }
            if (!first.instance->saveAs(widen(path).c_str(), 2)) return failureOf(*first.instance, "saveAs");
            return {};
        } catch (const std::exception& error) {
            std::cout << "[SimnraSimulator] cannot write the state file " << path << ": " << error.what() << "\n";
            // After an exception the instance's state is unknown. Dropping it makes the next use
            // reopen and rebuild.
            first.dropInstance();
            return "cannot write '" + path + "': " + error.what();
        }
    });
    return lastSaveFailure.empty();
}

std::string SimnraSimulator::saveFailure() const { return lastSaveFailure; }

bool SimnraSimulator::setSpectrum(int spectrumId, const std::vector<double>& spectrum) {
    // Accepts only ids 1 and 2, and only once a case exists. `submitBatch` clears the stored
    // spectra whenever it sets a new export case.
    if (!exportCase || (spectrumId != 1 && spectrumId != simulatedSpectrumId)) return false;
    exportSpectra[spectrumId] = spectrum;
    return true;
}

void SimnraSimulator::requestStop() {
    // Tasks check this flag before taking each case and again inside `simulateItem`.
    stopRequested.store(true);
    // A spectrum of many thickness cases takes seconds: the one under way
    // hears the stop too.
    for (auto& worker : workers) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        if (worker->instance) worker->instance->requestStop();
    }
}

// Clears the flag here and on every instance that exists, so the next batch runs in full.
void SimnraSimulator::resetStop() {
    stopRequested.store(false);
    for (auto& worker : workers) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        if (worker->instance) worker->instance->resetStop();
    }
}

// The reference file is opened outside the worker's mutex. The lock is held only to install the
// instance, which `requestStop` and the time setters read under the same mutex.
void SimnraSimulator::openInstance(Worker& worker) const {
    auto instance = std::make_unique<SIMNRA>(instanceFlag, priority);
    if (!instance->open(widen(referenceFile).c_str(), -1)) {
        const std::string failure = referenceFailure(*instance, referenceFile);
        std::cout << "[SimnraSimulator] " << failure << std::endl;
        throw SimulatorError(failure);
    }
    std::lock_guard<std::mutex> lock(worker.mutex);
    // Either requestStop finds the instance here, or the instance finds
    // the stop that came before it.
    if (stopRequested.load()) instance->requestStop();
    worker.instance = std::move(instance);
    worker.structureBuilt = false;
}

SimulatedSpectra SimnraSimulator::simulateBatch(const SimulationBatch& batch, bool elementalSpectraWanted,
                                                bool elementalSpectra32Wanted) {
    // Blocks until every case of the batch is settled.
    submitBatch(batch, elementalSpectraWanted, elementalSpectra32Wanted);
    return collectBatch();
}

void SimnraSimulator::submitBatch(const SimulationBatch& batch, bool elementalSpectraWanted,
                                  bool elementalSpectra32Wanted) {
    // Checked before any state changes. A missing reference fails the whole batch here instead of
    // in every task.
    if (referenceFile.empty()) throw SimulatorError("SIMNRA reference file not loaded");

    auto state = std::make_shared<BatchState>();
    state->batch = &batch;
    // The layout is taken from the first case of the first non-empty batch. An empty batch before
    // that queues nothing, and `collectBatch` returns an empty result.
    if (!templateInfo) {
        if (batch.empty()) {
            submitted = std::move(state);
            return;
        }
        TemplateInfo info;
        info.layerCount = batch.front().second.size();
        for (const auto& layer : batch.front().second) info.elementNames.push_back(layerElementNamesFromIsotopes(layer));
        // The layout keeps the first case's layers. `alignToTemplate` copies an absent element's
        // isotopes from them.
        info.layers = batch.front().second;
        templateInfo = std::move(info);
        collectElementNames();
    }
    widenTemplate(batch);
    if (!batch.empty()) {
        // The latest batch's first case becomes the one `save` writes.
        exportCase = batch.front();
        exportSpectra.clear();
    }

    const std::size_t n = batch.size();
    state->result.resize(n);
    state->failures.resize(n);
    state->elementalSpectra = elementalSpectraWanted;
    state->elementalSpectra32 = elementalSpectraWanted && elementalSpectra32Wanted;
    if (state->elementalSpectra) {
        // One null slot per case. `simulateItem` fills a slot when the case succeeds with
        // elemental spectra wanted.
        elementalSpectra.assign(n, nullptr);
        if (state->elementalSpectra32) elementalSpectra32.assign(n, nullptr);
    }

    // No more tasks than cases: 3 cases on 8 workers give 3 tasks. 0 cases give none, so `running`
    // is 0 and `collectBatch` returns at once.
    const std::size_t taskCount = std::min(n, workers.size());
    state->running.store(taskCount);
    submitted = state;
    for (std::size_t w = 0; w < taskCount; ++w) {
        Worker* worker = workers[w].get();
        // Each task holds the state through the shared pointer, so it stays alive even after
        // `collectBatch` has returned.
        worker->queue([this, worker, state] { runBatchTask(*worker, *state); });
    }
}

SimulatedSpectra SimnraSimulator::collectBatch() {
    // The submitted state is moved out. A second collect without a new submit therefore returns an
    // empty result.
    const std::shared_ptr<BatchState> state = std::move(submitted);
    lastItemFailures.clear();
    if (!state) return {};
    {
        std::unique_lock<std::mutex> lock(state->doneMutex);
        // `running` is decremented under `doneMutex`, so the last task's notify cannot fall
        // between this predicate check and the wait.
        state->done.wait(lock, [&] { return state->running.load() == 0; });
    }

    SimulatedSpectra& result = state->result;
    if (state->error.load()) {
        std::string message;
        {
            std::lock_guard<std::mutex> lock(state->errorMutex);
            message = state->errorMessage.empty() ? "unknown worker error" : state->errorMessage;
        }
        std::cout << "[SimnraSimulator] simulateBatch recovering from worker error: " << message << "\n";
        const SimulationBatch& batch = *state->batch;
        // Only cases without a spectrum get NaNs and the error text. Without an error, cases never
        // taken after a stop keep an empty spectrum and an empty failure text.
        for (std::size_t i = 0; i < result.size(); ++i) {
            if (result[i].empty()) {
                result[i] = nanSpectrum(batch[i].second);
                state->failures[i] = message;
            }
            // Under an error, the elemental slots of every case are cleared, including cases that
            // succeeded.
            if (state->elementalSpectra && i < elementalSpectra.size()) elementalSpectra[i] = nullptr;
            if (state->elementalSpectra32 && i < elementalSpectra32.size()) elementalSpectra32[i] = nullptr;
        }
    }
    lastItemFailures = std::move(state->failures);
    return std::move(result);
}

std::string SimnraSimulator::itemFailure(std::size_t index) const {
    // An index outside the last batch gives an empty text, which means no failure recorded.
    return index < lastItemFailures.size() ? lastItemFailures[index] : std::string();
}

void SimnraSimulator::collectElementNames() {
    // Builds the union of the layout's names in first-seen order. Layers {Si, O} and {O, Au} give
    // {Si, O, Au}.
    allElementNames.clear();
    for (const auto& names : templateInfo->elementNames) {
        for (const auto& name : names) {
            if (std::find(allElementNames.begin(), allElementNames.end(), name) == allElementNames.end()) {
                allElementNames.push_back(name);
            }
        }
    }
}

namespace {

// True when every name of part occurs in whole, in the same order.
bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    // Greedy scan over `whole`. For part {Si, O} and whole {Si, C, O}, taken reaches 2, so the
    // result is true. For part {O, Si} and whole {Si, O}, taken stays 1, so the result is false.
    std::size_t taken = 0;
    for (const auto& name : whole) {
        if (taken < part.size() && part[taken] == name) ++taken;
    }
    return taken == part.size();
}

}  // namespace

// An element that was left out of the template's case because its amount was
// 0 there belongs to the layout as much as the others: a case that brings it
// back widens the template, and every instance rebuilds its structure once.
void SimnraSimulator::widenTemplate(const SimulationBatch& batch) {
    bool widened = false;
    for (const auto& [setup, layers] : batch) {
        // A case with another layer count is left for `alignToTemplate` to fail as an item.
        if (layers.size() != templateInfo->layerCount) continue;
        std::vector<std::vector<std::string>> names;
        try {
            for (const auto& layer : layers) names.push_back(layerElementNamesFromIsotopes(layer));
        } catch (const SimulatorError&) {
            continue;  // fails as an item of its own
        }
        bool contains = true, larger = false;
        for (std::size_t k = 0; k < layers.size() && contains; ++k) {
            contains = isSubsequence(templateInfo->elementNames[k], names[k]);
            larger = larger || names[k].size() > templateInfo->elementNames[k].size();
        }
        // A case widens the layout only when every layer holds the layout's names in order and at
        // least one layer has more. A layout layer {Si, O} meeting a case layer {Si, C, O} becomes
        // {Si, C, O}. Cases are checked in batch order, each against the layout as widened so far.
        if (!contains || !larger) continue;
        for (std::size_t k = 0; k < layers.size(); ++k) {
            // A layer of the same size that contains the layout's names has exactly those names,
            // so it stays as it is.
            if (names[k].size() == templateInfo->elementNames[k].size()) continue;
            templateInfo->elementNames[k] = std::move(names[k]);
            // The case's layer becomes the layout layer, so isotope data exists for the added
            // elements.
            templateInfo->layers[k] = layers[k];
        }
        widened = true;
    }
    if (!widened) return;
    collectElementNames();
    // Every worker rebuilds its structure before its next case, so all instances share the widened
    // layout.
    for (auto& worker : workers) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->structureBuilt = false;
    }
}

void SimnraSimulator::markFailed(BatchState& state, std::size_t index, std::string why) {
    // Settles a case: NaN spectrum, reason and no elemental spectra. `collectBatch` then sees the
    // case as filled.
    state.result[index] = nanSpectrum((*state.batch)[index].second);
    state.failures[index] = std::move(why);
    if (state.elementalSpectra && index < elementalSpectra.size()) elementalSpectra[index] = nullptr;
    if (state.elementalSpectra32 && index < elementalSpectra32.size()) elementalSpectra32[index] = nullptr;
}

void SimnraSimulator::runBatchTask(Worker& worker, BatchState& state) {
    // For exceptions outside a single case, mostly a failure of `openInstance`. This task ends,
    // and the flag makes `collectBatch` fill every case left empty.
    auto fatal = [&](const std::string& message, const std::string& printed) {
        std::cout << "[SimnraSimulator] fatal worker error: " << printed << "\n";
        state.error.store(true);
        {
            std::lock_guard<std::mutex> lock(state.errorMutex);
            state.errorMessage = message;
        }
        worker.dropInstance();
    };

    const std::size_t n = state.batch->size();
    try {
        // The stop is checked before each index is taken, so a stop ends the loop without taking
        // further cases.
        while (!stopRequested.load()) {
            const std::size_t i = state.next.fetch_add(1);
            if (i >= n) break;
            // Opens the instance lazily after a drop or at first use. If opening throws, the outer
            // catch ends this task, and the index it took stays empty.
            if (!worker.instance) openInstance(worker);
            try {
                simulateItem(worker, state, i);
            } catch (const std::exception& error) {
                std::cout << "[SimnraSimulator] error idx " << i << ": " << error.what() << std::endl;
                markFailed(state, i, error.what());
                // A case that threw leaves the instance in an unknown state. The next case on this
                // worker opens a fresh one.
                worker.dropInstance();
            } catch (...) {
                std::cout << "[SimnraSimulator] unknown error idx " << i << "\n";
                markFailed(state, i, "unknown error");
                worker.dropInstance();
            }
        }
    } catch (const std::exception& error) {
        fatal(error.what(), error.what());
    } catch (...) {
        fatal("unknown exception from worker", "unknown");
    }

    // `fetch_sub` returns the value before the decrement. Only the task that saw 1, the last one,
    // wakes the collector.
    std::lock_guard<std::mutex> lock(state.doneMutex);
    if (state.running.fetch_sub(1) == 1) state.done.notify_all();
}

// One case on the worker's instance. A stop seen after the case's data went
// in leaves the case failed rather than half done.
void SimnraSimulator::simulateItem(Worker& worker, BatchState& state, std::size_t index) {
    const auto& [setup, layers] = (*state.batch)[index];
    SIMNRA& instance = *worker.instance;
    // The structure is built if needed, then this case's setup and layer values are set.
    applyCase(worker, setup, alignToTemplate(layers));

    if (stopRequested.load()) {
        markFailed(state, index, "stop requested");
        return;
    }
    // A failed calculation is checked against the stop flag before it is reported as the case's
    // error.
    if (!instance.calculateSpectrum()) {
        // Stopped within the calculation: no fault of the case's.
        if (stopRequested.load()) {
            markFailed(state, index, "stop requested");
            return;
        }
        throw SimulatorError("SIMNRA calculateSpectrum failed: " + narrow(instance.getLastMessage()));
    }
    // Counts only calculations that succeeded.
    incrementSimulatorEvalCounter(1);
    std::vector<double>& total = state.result[index];
    total = std::move(instance.getSpectrum(simulatedSpectrumId));

    // Without elemental spectra, the total spectrum is the whole result.
    if (!state.elementalSpectra || index >= elementalSpectra.size()) return;
    auto perElement = std::make_shared<std::map<std::string, std::vector<double>>>();
    for (const auto& name : allElementNames) {
        if (stopRequested.load()) {
            markFailed(state, index, "stop requested");
            return;
        }
        // An id above 0 means the instance has a spectrum for that element. Otherwise the element
        // gets zeros of the total's length, and shorter spectra are padded with zeros to that
        // length.
        const int id = instance.spectrumIDOfElement(symbolToZ(name));
        std::vector<double> spectrum;
        if (id > 0) {
            spectrum = std::move(instance.getSpectrum(id));
            if (spectrum.size() < total.size()) spectrum.resize(total.size(), 0.0);
        } else {
            spectrum.assign(total.size(), 0.0);
        }
        (*perElement)[name] = std::move(spectrum);
    }
    // The 32-bit maps are converted from the same double spectra, one per element name.
    if (state.elementalSpectra32 && index < elementalSpectra32.size()) {
        auto perElement32 = std::make_shared<std::map<std::string, std::vector<float>>>();
        for (const auto& [name, spectrum] : *perElement) (*perElement32)[name] = toSpectrum32(spectrum);
        elementalSpectra32[index] = std::move(perElement32);
    }
    elementalSpectra[index] = std::move(perElement);
}

void SimnraSimulator::applyCase(Worker& worker, const SetupParameters& setup,
                                const std::vector<LayerParameters>& aligned) {
    SIMNRA& instance = *worker.instance;
    // The structure is built once per instance, and again after a drop or a widened layout. The
    // new structure resets the cached times, so the next positive times are always sent.
    if (!worker.structureBuilt) {
        std::cout.flush();
        buildStructure(instance, aligned);
        worker.structureBuilt = true;
        worker.cachedRealTime = notSet;
        worker.cachedLiveTime = notSet;
    }

    // Setup values are sent for every case; only the times are cached.
    instance.setParticlesSr(setup.particlesSr);
    instance.setCalibrationOffset(setup.calibrationOffset);
    instance.setCalibrationLinear(setup.calibrationLinear);
    instance.setCalibrationQuadratic(setup.calibrationQuadratic);
    instance.setDetectorResolution(setup.fwhm);
    instance.setBeamEnergy(setup.beamEnergy);
    instance.setBeamSpread(setup.beamSpread);
    // A time goes to the instance only when it is positive and differs from the last one sent.
    // Times 600, 600, 900 cause two calls. A value of 0 or less leaves the instance's current time
    // as it is.
    if (setup.realTime > 0.0 && (!std::isfinite(worker.cachedRealTime) || setup.realTime != worker.cachedRealTime)) {
        instance.setRealTime(setup.realTime);
        worker.cachedRealTime = setup.realTime;
    }
    if (setup.liveTime > 0.0 && (!std::isfinite(worker.cachedLiveTime) || setup.liveTime != worker.cachedLiveTime)) {
        instance.setLiveTime(setup.liveTime);
        worker.cachedLiveTime = setup.liveTime;
    }

    // Sets layer thicknesses, concentrations, roughness and porosity on the structure just
    // ensured.
    applyLayerData(instance, aligned);
}

SetupParameters SimnraSimulator::getSetupParameters() const {
    // Without workers or a loaded reference, the result is default-constructed values.
    if (workers.empty() || !workers[0] || referenceFile.empty()) return SetupParameters{};
    // Instances live on their worker's thread; this one only reads and goes.
    return runOnWorker<SetupParameters>(*workers[0], [this]() -> SetupParameters {
        return referenceSetup(referenceFile, instanceFlag, priority);
    });
}

// Uses a reader of its own, destroyed on return. The values are therefore the reference file's,
// not those of any case a worker has run.
SetupParameters SimnraSimulator::referenceSetup(const std::string& path, bool instanceFlag, int priority) {
    SIMNRA reader(instanceFlag, priority);
    if (!reader.open(widen(path).c_str(), -1)) throw SimulatorError(referenceFailure(reader, path));
    SetupParameters values;
    values.particlesSr = reader.getParticlesSr();
    values.calibrationOffset = reader.getCalibrationOffset();
    values.calibrationLinear = reader.getCalibrationLinear();
    values.calibrationQuadratic = reader.getCalibrationQuadratic();
    values.fwhm = reader.getDetectorResolution();
    values.beamEnergy = reader.getBeamEnergy();
    values.beamSpread = reader.getBeamSpread();
    values.realTime = reader.getRealTime();
    values.liveTime = reader.getLiveTime();
    return values;
}

void SimnraSimulator::getInfo(std::ostream& out) const {
    if (workers.empty()) {
        out << "SIMNRA: no workers.\n";
        return;
    }
    if (!workers[0]) {
        out << "SIMNRA: instance null.\n";
        return;
    }
    Worker& first = *workers[0];
    // Worker 0's mutex is held while reading, so its instance cannot be installed or dropped
    // meanwhile. The values shown are those of the case that instance last ran.
    std::lock_guard<std::mutex> lock(first.mutex);
    if (!first.instance) {
        out << "SIMNRA: instance null.\n";
        return;
    }
    const SIMNRA& instance = *first.instance;
    out << "SIMNRA setup:\n";
    out << "  ParticlesSr: " << instance.getParticlesSr() << "\n";
    out << "  CalibrationOffset: " << instance.getCalibrationOffset() << "\n";
    out << "  CalibrationLinear: " << instance.getCalibrationLinear() << "\n";
    out << "  CalibrationQuadratic: " << instance.getCalibrationQuadratic() << "\n";
    out << "  BeamEnergy: " << instance.getBeamEnergy() << "\n";
    out << "  BeamSpread: " << instance.getBeamSpread() << "\n";
    const int layerCount = instance.getNumberOfLayers();
    // Layers and elements are numbered from 1 in the instance.
    for (int l = 1; l <= layerCount; ++l) {
        out << "Layer " << l << ":\n";
        out << "  Thickness: " << instance.getLayerThickness(l) << "\n";
        out << "  Elements:";
        const std::vector<double> concentrations = instance.getElementConcentrationArray(l);
        for (std::size_t j = 0; j < concentrations.size(); ++j) {
            out << " " << narrow(instance.getElementName(l, static_cast<int>(j) + 1)) << "=" << concentrations[j];
        }
        out << "\n";
    }
}

// ---- sample structure ------------------------------------------------------------

std::vector<std::string> SimnraSimulator::layerElementNamesFromIsotopes(const LayerParameters& layer) {
    // Keeps the layer's element order, which alignment and structure building both rely on. An
    // empty name throws.
    std::vector<std::string> names;
    names.reserve(layer.elements.size());
    for (const auto& element : layer.elements) {
        if (element.name.empty()) throw SimulatorError("SIMNRA: element entry has empty symbol");
        names.push_back(element.name);
    }
    return names;
}

int SimnraSimulator::symbolToZ(const std::string& symbol) {
    // "D" maps to 1. Other symbols are matched case-sensitively in the list, whose index plus 1 is
    // the result: "He" at index 1 gives 2. An unknown symbol throws.
    if (symbol == "D") return 1;
    static const std::vector<std::string> symbols = {
        "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl",
        "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se",
        "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb",
        "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er",
        "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At",
        "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No",
        "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};
    const auto it = std::find(symbols.begin(), symbols.end(), symbol);
    if (it == symbols.end()) throw SimulatorError("SIMNRA: unknown element symbol '" + symbol + "'");
    return static_cast<int>(it - symbols.begin()) + 1;
}

int SimnraSimulator::isotopeMassNumber(const IsotopeFraction& isotope) {
    // A positive mass wins and is rounded, so 27.98 gives 28. Otherwise the name decides: D gives
    // 2, T gives 3, and "Si-28" gives 28 through `stoi`. No dash, a trailing dash, or a failed
    // parse gives -1, which `buildStructure` rejects.
    if (isotope.mass > 0.0) return static_cast<int>(std::lround(isotope.mass));
    const std::string& name = isotope.isotope;
    if (name == "D" || name == "d") return 2;
    if (name == "T" || name == "t") return 3;
    const std::size_t dash = name.find('-');
    if (dash == std::string::npos || dash + 1 == name.size()) return -1;
    try {
        return std::stoi(name.substr(dash + 1));
    } catch (const std::exception&) {
        return -1;
    }
}

std::string SimnraSimulator::isotopeElementSymbol(const IsotopeFraction& isotope) {
    auto isHydrogenName = [](const std::string& s) { return s == "D" || s == "d" || s == "T" || s == "t"; };
    // The element field wins, with D or T taken as H. Otherwise the leading letters of the isotope
    // name are used, first upper and the rest lower: "si-28" gives "Si". A name starting with a
    // digit gives an empty symbol.
    if (!isotope.element.empty()) return isHydrogenName(isotope.element) ? "H" : isotope.element;
    if (isHydrogenName(isotope.isotope)) return "H";
    std::string symbol;
    for (const char c : isotope.isotope) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        symbol.push_back(symbol.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                        : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return symbol;
}

std::vector<LayerParameters> SimnraSimulator::alignToTemplate(const std::vector<LayerParameters>& layers) const {
    // Every case must have the layout's layer count. A missing layout fails the same way.
    if (!templateInfo || layers.size() != templateInfo->layerCount) {
        throw SimulatorError("SIMNRA: layer structure mismatch with template");
    }
    std::vector<LayerParameters> aligned;
    aligned.reserve(layers.size());
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const std::vector<std::string> names = layerElementNamesFromIsotopes(layers[k]);
        if (names.empty()) throw SimulatorError("SIMNRA: layer has no isotopes to define elements");
        const std::vector<std::string>& expected = templateInfo->elementNames[k];
        if (names.size() > expected.size()) {
            throw SimulatorError("SIMNRA: element count mismatch for layer " + std::to_string(k));
        }
        // The layer model leaves out an element whose amount is 0, so a
        // case may hold the template's elements with gaps, in the same order.
        LayerParameters layer = layers[k];
        layer.elements.clear();
        std::size_t taken = 0;
        // Walks the layout's names, taking the case's elements where they match. For layout {Si,
        // C, O} and case {Si, O}, Si is taken, C is copied from the layout with concentration 0,
        // and O is taken.
        for (std::size_t j = 0; j < expected.size(); ++j) {
            if (taken < names.size() && names[taken] == expected[j]) {
                layer.elements.push_back(layers[k].elements[taken++]);
            } else {
                LayerElement absent = templateInfo->layers[k].elements[j];
                absent.concentration = 0.0;
                layer.elements.push_back(std::move(absent));
            }
        }
        // Not all of the case's names matched in order, for example {O, Si} against {Si, O}.
        if (taken != names.size()) {
            throw SimulatorError("SIMNRA: element name mismatch for layer " + std::to_string(k));
        }
        aligned.push_back(std::move(layer));
    }
    return aligned;
}

// New layers are added after the reference's own, filled, and then the reference layers are
// deleted. The result is layers 1 to n in case order, which `applyLayerData` addresses.
void SimnraSimulator::buildStructure(SIMNRA& instance, const std::vector<LayerParameters>& layers) {
    instance.setCalc_Isotopes(true);
    const int referenceLayers = instance.getNumberOfLayers();
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const LayerParameters& layer = layers[k];
        instance.addLayer();
        // With 2 reference layers, case layer 0 becomes layer 3.
        const int l = referenceLayers + 1 + static_cast<int>(k);
        const std::vector<std::string> names = layerElementNamesFromIsotopes(layer);
        if (names.empty()) throw SimulatorError("SIMNRA: layer has no isotopes to define elements");
        instance.addElements(l, static_cast<int>(names.size()));
        instance.setLayerThickness(l, layer.thickness);
        for (std::size_t j = 0; j < names.size(); ++j) {
            const int e = static_cast<int>(j) + 1;
            instance.setElementName(l, e, widen(names[j]));
            instance.setElementZ(l, e, symbolToZ(names[j]));
            while (instance.getNumberOfIsotopes(l, e) > 0) instance.deleteIsotope(l, e, instance.getNumberOfIsotopes(l, e));
            if (j >= layer.elements.size()) {
                throw SimulatorError("SIMNRA: element index mismatch while building structure");
            }
            const LayerElement& element = layer.elements[j];
            if (element.isotopes.empty()) throw SimulatorError("SIMNRA: element has no isotopes: " + element.name);

            std::vector<double> masses;
            for (const auto& isotope : element.isotopes) {
                const std::string symbol = isotopeElementSymbol(isotope);
                if (symbol.empty()) throw SimulatorError("SIMNRA: isotope entry has no element symbol: " + isotope.isotope);
                const IsotopMass::ElementInfo* info = IsotopMass::elementBySymbol(symbol);
                if (!info) throw SimulatorError("SIMNRA: unknown element symbol for isotope: " + isotope.isotope);
                const int massNumber = isotopeMassNumber(isotope);
                if (massNumber < 1) throw SimulatorError("SIMNRA: invalid isotope mass for " + isotope.isotope);
                // Searches the element's tabulated isotopes for one whose rounded mass equals the
                // mass number, stopping at the first exact match. With no exact match the case
                // throws.
                double nearest = 0.0;
                long bestDistance = std::numeric_limits<long>::max();
                for (std::uint64_t t = 0; t < info->isotopeCount; ++t) {
                    const double tabulated = IsotopMass::isotopeTable[info->firstIsotope + t].mass;
                    const long distance = std::labs(std::lround(tabulated) - massNumber);
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        nearest = tabulated;
                        if (distance == 0) break;
                    }
                }
                if (bestDistance != 0) throw SimulatorError("SIMNRA: isotope not found in IsotopMass for " + isotope.isotope);
                // Falls back to the mass number itself if the tabulated mass is not positive.
                masses.push_back(nearest > 0.0 ? nearest : static_cast<double>(massNumber));
            }
            // All isotope slots are added first, then filled by 1-based index with mass and
            // fraction.
            for (std::size_t q = 0; q < element.isotopes.size(); ++q) {
                if (!instance.addIsotope(l, e)) {
                    throw SimulatorError("SIMNRA: failed to add isotope for element " + names[j]);
                }
            }
            for (std::size_t q = 0; q < element.isotopes.size(); ++q) {
                const int i = static_cast<int>(q) + 1;
                instance.setIsotopeMass(l, e, i, masses[q]);
                instance.setIsotopeConcentration(l, e, i, element.isotopes[q].fraction);
            }
        }
        std::vector<double> concentrations;
        for (const auto& element : layer.elements) concentrations.push_back(element.concentration);
        // The concentrations are normalised to sum 1 before they are set.
        instance.setElementConcentrationArray(l, normalised(std::move(concentrations)));
    }
    // Always deletes layer 1, once per reference layer, so the case's layers move down to start at
    // 1.
    for (int r = 0; r < referenceLayers; ++r) instance.deleteLayer(1);
}

// Takes layers already aligned to the template (alignToTemplate), which has
// checked their structure.
void SimnraSimulator::applyLayerData(SIMNRA& instance, const std::vector<LayerParameters>& layers) {
    // Expects the structure built by `buildStructure`, with the case's layers at indices 1 to n.
    instance.setCalc_Isotopes(true);
    std::vector<double> thicknesses;
    std::vector<std::vector<double>> concentrations;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const LayerParameters& layer = layers[k];
        thicknesses.push_back(layer.thickness);
        std::vector<double> row;
        for (const auto& element : layer.elements) row.push_back(element.concentration);
        concentrations.push_back(normalised(std::move(row)));

        // Every case states its own roughness and porosity: a layer without
        // them is switched back to smooth and dense, whatever an earlier case
        // on this instance (or the reference file) had.
        const int l = static_cast<int>(k) + 1;
        const bool rough = layer.roughness > 0.0;
        instance.setHasLayerRoughness(l, rough);
        if (rough) instance.setLayerRoughness(l, layer.roughness);
        // A layer counts as porous if either the fraction or the pore diameter is positive.
        const bool porous = layer.porosityFraction > 0.0 || layer.poreDiameter > 0.0;
        instance.setHasLayerPorosity(l, porous);
        if (porous) {
            instance.setPorosityFraction(l, layer.porosityFraction);
            instance.setPoreDiameter(l, layer.poreDiameter);
        }
    }
    // The thicknesses and concentration rows are sent as whole arrays, in layer order.
    instance.setLayerThicknessArray(std::move(thicknesses));
    instance.setConcentrationMatrix(std::move(concentrations));
}

}  // namespace dorvane
