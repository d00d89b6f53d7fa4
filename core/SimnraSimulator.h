#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/species/IsotopeFraction.h"
#include "core/LayerParameters.h"
#include "core/SimulatorBase.h"

class SIMNRA;

namespace dorvane {

// Simulates spectra with SIMNRA instances, one per worker thread. Each worker
// creates its instance on its own thread when first needed, builds the sample
// structure once and then only sends setup and layer data per case. All cases
// after a load share the layer and element layout of the first case (the
// template); a case that departs from it fails alone.
class SimnraSimulator : public SimulatorBase {
public:
    // Starts the workers; throws SimulatorError, with every worker already
    // started stopped and joined, when the system cannot start one more
    // thread.
    SimnraSimulator(std::size_t workerCount, bool instanceFlag, int priority);
    ~SimnraSimulator() override;
    SimnraSimulator(const SimnraSimulator&) = delete;
    SimnraSimulator& operator=(const SimnraSimulator&) = delete;

    // Stores the reference path and discards every instance and the template;
    // the file is opened by the next simulation or setup read.
    void load(const std::string& path) override;
    void setRealTime(double seconds) override;
    void setLiveTime(double seconds) override;
    // Writes the state of the first case of the last batch (the case whose
    // spectra setSpectrum hands over), whichever worker simulated it, with
    // the spectra given to setSpectrum since that batch. False before any
    // case was simulated or when the file cannot be written.
    bool save(const std::string& path) override;
    std::string saveFailure() const override;
    std::string itemFailure(std::size_t index) const override;
    // Also stops the case being calculated, within its thickness cases.
    void requestStop() override;
    void resetStop() override;
    // Never throws for a single case: failed cases come back NaN-filled,
    // cases skipped after a stop empty.
    SimulatedSpectra simulateBatch(const SimulationBatch& batch, bool elementalSpectra,
                                   bool elementalSpectra32) override;
    // submitBatch queues the batch's tasks on the workers and returns at
    // once; collectBatch waits for them and recovers from worker errors, as
    // simulateBatch does. Throws like simulateBatch, before anything runs.
    void submitBatch(const SimulationBatch& batch, bool elementalSpectra, bool elementalSpectra32) override;
    SimulatedSpectra collectBatch() override;
    // The reference file's setup, read in an instance of its own, so that no
    // worker's instance changes; throws SimulatorError naming the file when
    // it cannot be read.
    SetupParameters getSetupParameters() const override;
    // The setup a reference file gives, read in an instance of the calling
    // thread's own; throws SimulatorError naming the file when it cannot be
    // read.
    static SetupParameters referenceSetup(const std::string& path, bool instanceFlag = true, int priority = 0);
    // Keeps a spectrum (1 measured, 2 simulated) for the next state file;
    // false for another id or before any case was simulated.
    bool setSpectrum(int spectrumId, const std::vector<double>& spectrum);

private:
    // Starts the thread that runs a worker's body; the adapter's own starter
    // launches a std::thread, and a test's may fail as a system out of
    // threads does.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;
    SimnraSimulator(std::size_t workerCount, bool instanceFlag, int priority, const ThreadStarter& startThread);

    void getInfo(std::ostream& out) const override;

    struct Worker {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::function<void()>> tasks;
        bool stop = false;
        std::unique_ptr<SIMNRA> instance;
        bool structureBuilt = false;
        int osPriority = 0;
        std::thread::id threadId;
        double cachedRealTime;
        double cachedLiveTime;

        Worker();
        ~Worker();
        void start(const ThreadStarter& startThread);
        // Lets the thread run what is queued, then ends and joins it.
        void stopAndJoin();
        void run();
        void resetInstance();
        // The instance is made and dropped on the worker's own thread, under
        // mutex, so that requestStop from another thread reaches the one
        // that calculates.
        void dropInstance();
        void queue(std::function<void()> task);
    };

    struct TemplateInfo {
        std::size_t layerCount = 0;
        std::vector<std::vector<std::string>> elementNames;
        // The template case itself: elements a later case lacks (their
        // amount fell to 0) are taken from it, at concentration 0.
        std::vector<LayerParameters> layers;
    };

    struct BatchState;

    void runBatchTask(Worker& worker, BatchState& state);
    void simulateItem(Worker& worker, BatchState& state, std::size_t index);
    // Sends one case's setup and layers (aligned to the template) to the
    // worker's instance, building its structure first when needed.
    void applyCase(Worker& worker, const SetupParameters& setup, const std::vector<LayerParameters>& aligned);
    // Runs task on the worker's own thread and waits for its result.
    template <typename Result>
    Result runOnWorker(Worker& worker, std::function<Result()> task) const;
    void markFailed(BatchState& state, std::size_t index, std::string why);
    void collectElementNames();
    void widenTemplate(const SimulationBatch& batch);
    void openInstance(Worker& worker) const;

    // The case's layers in the template's layout; throws on a change of structure.
    std::vector<LayerParameters> alignToTemplate(const std::vector<LayerParameters>& layers) const;
    void buildStructure(SIMNRA& instance, const std::vector<LayerParameters>& layers);
    void applyLayerData(SIMNRA& instance, const std::vector<LayerParameters>& layers);

    static int symbolToZ(const std::string& symbol);
    static int isotopeMassNumber(const IsotopeFraction& isotope);
    static std::string isotopeElementSymbol(const IsotopeFraction& isotope);
    static std::vector<std::string> layerElementNamesFromIsotopes(const LayerParameters& layer);

    friend class SimnraSimulatorTestAccess;

    std::vector<std::unique_ptr<Worker>> workers;
    std::optional<TemplateInfo> templateInfo;
    // The case save writes and the spectra it carries.
    std::optional<SimulationBatchItem> exportCase;
    std::map<int, std::vector<double>> exportSpectra;
    std::string lastSaveFailure;
    // Why each case of the batch collected last failed; empty for the others.
    std::vector<std::string> lastItemFailures;
    std::vector<std::string> allElementNames;
    std::string referenceFile;
    bool instanceFlag;
    int priority;
    std::atomic<bool> stopRequested{false};
    // The batch between submitBatch and collectBatch.
    std::shared_ptr<BatchState> submitted;
};

}  // namespace dorvane
