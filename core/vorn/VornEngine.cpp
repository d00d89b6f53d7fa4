/*
 * Runs batches of cases through the spectrum synthesis. simulateBatchWithElements resolves the
 * stopping table, the optional stopping-curve set and the cross-section table once. It then passes
 * a WorkerContext that refers to them to either a serial loop or a set of threads. The threads
 * take case indices from one shared atomic counter and write each result only into that case's own
 * slot. runCase turns a pending stop into an empty entry and any simulation exception into a
 * one-NaN entry. simulateBatch keeps only the total spectra.
 */
#include "core/vorn/VornEngine.h"

#include "core/vorn/SpectrumSynthesis.h"
#include "core/vorn/kernel/CrossSections.h"
#include "core/vorn/kernel/StoppingCurveFile.h"
#include "core/vorn/kernel/StoppingTable.h"

#include <limits>
#include <stdexcept>
#include <thread>

namespace vorn {
namespace {

// A function-local static, built once on first use (thread-safe since C++11) and shared by every
// batch of the process.
const kernel::StoppingTable& processStoppingTable() {
    static const kernel::StoppingTable table;
    return table;
}

// These models take their stopping from a curve file, so a batch with one of them and no loaded
// curve set is rejected before any case starts.
bool needsCurveFile(ElectronicStoppingModel model) {
    return model == ElectronicStoppingModel::SRIM || model == ElectronicStoppingModel::DPASS ||
           model == ElectronicStoppingModel::UserDefined;
}

// A total of a single NaN tells a failed case apart from the empty total of a case skipped by a
// stop.
CaseSpectrum failedCase() {
    CaseSpectrum failed;
    failed.total.assign(1, std::numeric_limits<double>::quiet_NaN());
    return failed;
}

}  // namespace

void VornEngine::setConfig(const Config& source) {
    if (&source == &config) return;
    config = source;
}

void VornEngine::loadConfig(const std::string& path) {
    // Reading into a local first means config is replaced only after loadFromFile has returned.
    Config loaded = Config::loadFromFile(path);
    setConfig(loaded);
}

bool VornEngine::saveConfig(const std::string& path) const { return config.saveToFile(path); }

bool VornEngine::saveConfig(const std::string& path, std::string& failure) const {
    return config.saveToFile(path, failure);
}

CaseSpectrum VornEngine::simulateCase(const Config& config, const RuntimeCase& runtimeCase,
                                      const kernel::StoppingCalculator& calculator,
                                      const kernel::CrossSectionTable* table, const std::atomic<bool>* stop,
                                      bool withElements) {
    return synthesizeCase(config, runtimeCase, calculator, table, stop, DepositionPath::SourceGrid, withElements);
}

CaseSpectrum VornEngine::runCase(const WorkerContext& context, std::size_t index) {
    // A case is not started after a stop: its entry stays empty.
    if (context.engine.stop.load()) return {};
    // Every exception is caught because runCase runs on worker threads, where an escaping
    // exception would call std::terminate.
    try {
        CaseSpectrum result =
            simulateCase(context.engine.config, context.cases[index], context.calculator, context.table,
                         &context.engine.stop, context.withElements);
        return result;
    } catch (...) {
        return failedCase();
    }
}

void VornEngine::runBatchWorker(WorkerContext context) {
    for (;;) {
        // fetch_add hands out each index once across all workers. Each worker makes one last
        // fetch_add past the end, so 10 cases on 4 threads leave the counter at 14.
        const std::uint64_t i = context.next.fetch_add(1);
        if (i >= context.cases.size()) return;
        // Each index writes only its own slot of a vector sized before the threads started, so no
        // lock is needed.
        context.results[i] = runCase(context, static_cast<std::size_t>(i));
    }
}

std::vector<std::vector<double>> VornEngine::simulateBatch(const std::vector<RuntimeCase>& cases) const {
    std::vector<CaseSpectrum> detailed = simulateBatchWithElements(cases, false);
    std::vector<std::vector<double>> spectra;
    spectra.reserve(detailed.size());
    for (auto& entry : detailed) spectra.push_back(std::move(entry.total));
    return spectra;
}

std::vector<CaseSpectrum> VornEngine::simulateBatchWithElements(const std::vector<RuntimeCase>& cases,
                                                                bool withElements) const {
    // Sized up front so that the slots never move while workers assign into them.
    std::vector<CaseSpectrum> results(cases.size());
    if (cases.empty()) return results;

    const CalculationConfigData calculation = config.calculation.data();
    const kernel::StoppingTable& table = processStoppingTable();
    const kernel::StoppingCurveSet* curves =
        calculation.stoppingDataFile.empty() ? nullptr
                                             : kernel::loadStoppingCurveSetCached(calculation.stoppingDataFile);
    // Checked before any worker starts, so a misconfigured model throws to the caller instead of
    // producing NaN entries.
    if (needsCurveFile(calculation.electronicStoppingModel) && curves == nullptr) {
        throw std::runtime_error("VORN stopping mode requires StoppingDataFile, but none was configured or loaded.");
    }
    const kernel::StoppingCalculator calculator(table, nullptr);
    const kernel::CrossSectionTable* crossSectionTable =
        kernel::loadCrossSectionTableCached(calculation.crossSectionDataFile);

    const SimulationConfigData simulation = config.simulation.data();
    // A batchNthreads of 0 or less falls back to hardware_concurrency, which reports 0 when the
    // count is unknown.
    std::size_t threads = simulation.batchNthreads > 0 ? static_cast<std::size_t>(simulation.batchNthreads)
                                                       : std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;

    // next, results, the calculator and cases are referenced from the workers, so every started
    // thread must be joined before this frame returns.
    std::atomic<std::uint64_t> next{0};
    const WorkerContext context{next, cases, *this, results, calculator, crossSectionTable, withElements};
    // The serial path handles a disabled parallel mode, a single thread or a single case.
    if (!simulation.batchParallel || threads == 1 || cases.size() < 2) {
        for (std::size_t i = 0; i < cases.size(); ++i) results[i] = runCase(context, i);
        return results;
    }

    std::vector<std::thread> workers;
    workers.reserve(threads);
    try {
        // Each thread gets its own copy of the context, but the copy's references still point at
        // the shared counter and results.
        for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(&VornEngine::runBatchWorker, context);
    } catch (...) {
        // Without all threads the batch still has to finish before the
        // results leave: the started workers take every case.
        for (auto& worker : workers) worker.join();
        // If no thread started, the error is rethrown. Otherwise the started threads drain the
        // counter and finish every case.
        if (workers.empty()) throw;
        return results;
    }
    for (auto& worker : workers) worker.join();
    return results;
}

}  // namespace vorn
