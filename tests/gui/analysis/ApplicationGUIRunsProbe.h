#pragma once

// Test, benchmark and screenshot access to the main window's runs: loads the
// Dummy example project over a scratch folder and reads the run state.

#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/examples/BundledExampleCopy.h"
#include "tests/gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dorvane {

class ApplicationGUIRunsProbe {
public:
    // The demo's folder: a copy of what it ships, made once per program, so
    // that nothing a user's runs left beside the demo shows.
    static QString demoPath() {
        static const testing::BundledExampleCopy copy(testing::kDemoExample);
        return QString::fromStdString(copy.path().string());
    }

    // The demo map with cheap fits: one parallel solver, small evaluation
    // limits; spectra are copied into folder/spectra so tests may change them.
    static void loadDemo(ApplicationGUI& window, const QString& folder, std::int64_t parallels = 1) {
        const QString formats = QString::fromLocal8Bit(qgetenv("APPDATA")) + "/Dorvane/formats";
        QDir().mkpath(formats);
        QFile::copy(demoPath() + "/parsers/demo-two-column.toml", formats + "/demo-two-column.toml");
        QFile::copy(demoPath() + "/dummy_reference.txt", QDir::currentPath() + "/dummy_reference.txt");
        QDir().mkpath(folder + "/spectra");
        for (const QString& name : QDir(demoPath() + "/spectra").entryList(QDir::Files)) {
            QFile::remove(folder + "/spectra/" + name);
            QFile::copy(demoPath() + "/spectra/" + name, folder + "/spectra/" + name);
        }
        window.m_config->loadConfig((demoPath() + "/demo.toml").toStdString());
        // The run-end export has tests of its own; these runs write no result files.
        window.m_config->analysis.set({{"Spectrum_dir", (folder + "/spectra").toStdString()},
                                       {"Result_dir", (folder + "/results").toStdString()},
                                       {"Export_dorv", false},
                                       {"Export_xlsx", false}},
                                      false);
        window.m_config->fit.set({{"MaxEvals", std::vector<std::int64_t>{40, 10}},
                                  {"Nparallels", parallels},
                                  {"Nthreads", std::int64_t{1}}},
                                 false);
        window.m_repository = std::make_unique<ResultRepository>(window.m_config.get());
        window.m_solver.reset();
        window.reloadSampleList();
        window.populateMethodSelector();
    }

    static InputConfig& config(ApplicationGUI& window) { return *window.m_config; }

    // A window over the demo map of loadDemo, with default preferences.
    static std::unique_ptr<ApplicationGUI> demoWindow(const QString& folder) {
        auto window = std::make_unique<ApplicationGUI>(folder, ApplicationSettings{});
        loadDemo(*window, folder);
        return window;
    }

    // "title: text" of every message box the driver met.
    static QStringList boxTexts(const guitest::ModalDriver& driver) {
        QStringList texts;
        for (const auto& record : driver.seen()) {
            if (record.className == QLatin1String("QMessageBox")) texts << record.title + ": " + record.text;
        }
        return texts;
    }
    static void startRun(ApplicationGUI& window, const std::vector<std::string>& samples) {
        window.run_analysis_with_config(*window.m_config, samples, false);
    }

    // Lets the event loop run until the run's completion was handled.
    static bool waitForRunEnd(ApplicationGUI& window, int timeoutMs = 120000) {
        QElapsedTimer clock;
        clock.start();
        while (window.m_analysisRunning || window.m_worker.joinable()) {
            if (clock.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The thread has been joined, so everything it posted is queued by now.
        QCoreApplication::sendPostedEvents();
        return true;
    }

    // Lets the event loop run until the analysis thread has returned from its
    // batch; its completion is then queued but not yet handled.
    static bool waitForWorkerDone(ApplicationGUI& window, int timeoutMs = 120000) {
        QElapsedTimer clock;
        clock.start();
        while (!window.m_workerDone.load()) {
            if (clock.elapsed() > timeoutMs) return false;
            std::this_thread::yield();
        }
        return true;
    }
    // What the completion would leave behind, without handling it.
    static void forceRunEnded(ApplicationGUI& window) { window.m_analysisRunning = false; }
    // Handles the run's completion as if the batch had thrown.
    static void finishWith(ApplicationGUI& window, const std::string& error) {
        if (window.m_worker.joinable()) window.m_worker.join();
        window.onAnalysisFinished(error, false, window.m_runTimer.isValid() ? window.m_runTimer.elapsed() : 0);
        ++window.m_runId;  // the thread's own completion is now stale
    }

    static bool running(const ApplicationGUI& window) { return window.m_analysisRunning; }
    static bool liveMode(const ApplicationGUI& window) { return window.m_liveMode; }
    static const BatchIBASolver* solver(const ApplicationGUI& window) { return window.m_solver.get(); }
    // The running solver's progress callback, for a test to wrap while no worker calls it.
    static SampleProgressCallback& progressCallback(ApplicationGUI& window) { return window.m_solver->progressCallback; }
    static const InputConfig* tempConfig(const ApplicationGUI& window) { return window.m_tempConfig.get(); }
    static std::uint64_t evalsEstimate(const ApplicationGUI& window) { return window.m_evalsPerSampleEstimate; }
    static int endOfRunExports(const ApplicationGUI& window) { return window.m_endOfRunExportCount; }
    // What writes the files of the window's end-of-run exports from now on.
    static void setResultExportWriter(ApplicationGUI& window, ResultExportWriter writer) {
        window.m_resultExportWriter = std::move(writer);
    }
    static std::size_t pendingUpdates(const ApplicationGUI& window) { return window.m_pendingUpdates.size(); }
    static bool flushTimerActive(const ApplicationGUI& window);
    // Posts a progress report as the analysis thread does.
    static void postProgress(ApplicationGUI& window, ResultUpdate update) {
        window.m_progressMailbox.post(std::move(update));
    }
    // The 5 s flush timer's time is up now.
    static void fireFlushTimer(ApplicationGUI& window);
    // Holds the next 5 s flush back, so a test decides when it comes.
    static void stopFlushTimer(ApplicationGUI& window) {
        if (window.m_flushTimer) window.m_flushTimer->stop();
    }
    // The zero-delay continuation that applies a flush's next slice.
    static bool flushContinuationArmed(const ApplicationGUI& window);
    static std::size_t flushSliceSamples(const ApplicationGUI& window) { return window.m_flushSliceSamples; }
    static void setFlushSliceSamples(ApplicationGUI& window, std::size_t samples) {
        window.m_flushSliceSamples = samples;
    }
    // The samples whose reports are still to be applied, in the order they
    // will be (a sample's older reports are left out).
    static std::vector<std::string> pendingSamples(const ApplicationGUI& window) {
        std::vector<std::string> names;
        std::uint64_t sequence = window.m_pendingFrontSequence;
        for (const ResultUpdate& update : window.m_pendingUpdates) {
            const auto newest = window.m_pendingIndex.find(update.sample);
            if (newest != window.m_pendingIndex.end() && newest->second == sequence) names.push_back(update.sample);
            ++sequence;
        }
        return names;
    }
    static std::int64_t longestFlushMicroseconds(const ApplicationGUI& window) {
        return window.m_longestFlushMicroseconds;
    }
    static void resetLongestFlush(ApplicationGUI& window) { window.m_longestFlushMicroseconds = 0; }
    static std::size_t cachedSpectra(ApplicationGUI& window) {
        std::lock_guard<std::mutex> lock(window.m_cacheMutex);
        return window.m_simulatedSpectraCache.size();
    }
    static std::vector<std::string> knownLiveSamples(const ApplicationGUI& window) {
        std::vector<std::string> names(window.m_liveKnownSamples.begin(), window.m_liveKnownSamples.end());
        std::sort(names.begin(), names.end());
        return names;
    }
    static void setLiveFolder(ApplicationGUI& window, const QString& folder) {
        // What toggleLiveAnalysis does once the folder dialog returned.
        window.m_liveMode = true;
        window.m_liveFolder = folder;
        window.m_config->analysis.set({{"Spectrum_dir", folder.toStdString()}}, false);
        window.setSampleList({});
        window.m_liveSessionPoints.clear();
        window.m_liveKnownSamples.clear();
        window.m_livePendingSamples.clear();
        window.m_liveFittedStamps.clear();
        window.m_liveShownScan.reset();
        window.m_liveDeletedPoints.clear();
        window.m_liveFileStability = std::make_shared<LiveFileStability>();
        ++window.m_liveSession;
        window.m_runExportRequested = false;
        window.m_runStart = window.takeStatusLine();
        window.setRunControlsEnabled(false);
    }
    // One poll of the live folder as the timer makes it, with its scan taken
    // as soon as its thread has read the folder.
    static void pollLive(ApplicationGUI& window) {
        window.pollLiveFolder();
        finishLiveScan(window);
    }
    // Waits for the scan's thread, if one runs, and hands its scan to the window.
    static void finishLiveScan(ApplicationGUI& window) {
        if (!window.m_liveScanPending) return;
        waitForLiveScan(window);
        window.m_liveScanMailbox.deliver();
    }
    static void waitForLiveScan(ApplicationGUI& window) {
        if (window.m_liveScanThread.joinable()) window.m_liveScanThread.join();
    }
    // A batch running meanwhile: polls gather new samples without starting one.
    static void setAnalysisRunning(ApplicationGUI& window, bool running) { window.m_analysisRunning = running; }
    static bool liveScanPending(const ApplicationGUI& window) { return window.m_liveScanPending; }
    // The samples of the scan that waits at the gate while the user is being
    // asked; none when no scan waits.
    static std::vector<std::string> heldLiveScanSamples(const ApplicationGUI& window) {
        std::vector<std::string> names;
        if (!window.m_waitingLiveScan) return names;
        for (const LiveSample& sample : window.m_waitingLiveScan->samples) names.push_back(sample.name);
        return names;
    }
    // The kinds of arrival at the window's gate.
    static constexpr const char* kResultFlush = ApplicationGUI::kResultFlushArrival;
    static constexpr const char* kRunEnd = ApplicationGUI::kRunEndArrival;
    static constexpr const char* kStatusTick = ApplicationGUI::kStatusTickArrival;
    static constexpr const char* kResultExport = ApplicationGUI::kResultExportArrival;
    static constexpr const char* kPointSimulated = ApplicationGUI::kPointSimulatedArrival;
    // The kinds of what waits at the window's gate, oldest first.
    static std::vector<std::string> heldArrivals(const ApplicationGUI& window) {
        return window.m_arrivalGate.heldKinds();
    }
    static bool holdsArrival(const ApplicationGUI& window, const char* kind) {
        const std::vector<std::string> kinds = heldArrivals(window);
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    }
    // The file stamps the live scans see, instead of the files' own.
    static void setLiveFileStamps(ApplicationGUI& window, LiveFileStampSource stamps) {
        window.m_liveFileStamps = std::move(stamps);
    }
    // How the live scans read the folder, instead of the file system's listing.
    static void setLiveFolderLister(ApplicationGUI& window, LiveFolderLister lister) {
        window.m_liveFolderLister = std::move(lister);
    }
    static bool liveTimerActive(const ApplicationGUI& window);

    static std::optional<FitStatus> status(const ApplicationGUI& window, const std::string& sample) {
        if (!window.m_repository) return std::nullopt;
        const auto entry = window.m_repository->get(sample);
        if (!entry || !*entry) return std::nullopt;
        return (*entry)->status;
    }
    static std::shared_ptr<ResultEntry> entry(const ApplicationGUI& window, const std::string& sample) {
        const auto found = window.m_repository->get(sample);
        return found ? *found : nullptr;
    }
    static void store(ApplicationGUI& window, const std::string& sample, FitStatus status, double chi2 = 1.0) {
        ResultEntry entry;
        entry.status = status;
        entry.chi2 = chi2;
        window.m_repository->addOrUpdate(sample, entry);
    }
    static ResultRepository& repository(ApplicationGUI& window) { return *window.m_repository; }
    static std::shared_ptr<const MethodSpectra> cachedSimulatedSpectra(ApplicationGUI& window,
                                                                       const std::string& sample) {
        std::lock_guard<std::mutex> lock(window.m_cacheMutex);
        const auto found = window.m_simulatedSpectraCache.find(sample);
        return found == window.m_simulatedSpectraCache.end() ? nullptr : found->second.spectra;
    }
    static void queue(ApplicationGUI& window, ResultUpdate update) { window.queueResultUpdate(std::move(update)); }
    // What spectra of the point must be made of to stand now, as a run of
    // the project's settings gives them for the values it stores.
    static SpectraOrigin wantedSpectra(const ApplicationGUI& window, const std::string& sample) {
        return window.spectraWantedFor(sample);
    }
    // Whether a shown point's simulated spectra are being worked out.
    static bool pointCalculationInWorks(const ApplicationGUI& window) {
        return window.m_pointSimulations.inWorks() != nullptr;
    }
    static int finishedSamples(const ApplicationGUI& window) { return window.m_finishedSamples; }
    // The fits of the run whose last report came in: the remaining time is of the others.
    static int endedFits(const ApplicationGUI& window) { return window.m_runDoneCount; }
};

}  // namespace dorvane

#include <QTimer>

inline bool dorvane::ApplicationGUIRunsProbe::flushTimerActive(const ApplicationGUI& window) {
    return window.m_flushTimer && window.m_flushTimer->isActive();
}
inline void dorvane::ApplicationGUIRunsProbe::fireFlushTimer(ApplicationGUI& window) {
    if (!window.m_flushTimer) return;
    window.m_flushTimer->stop();
    QMetaObject::invokeMethod(window.m_flushTimer, "timeout");
}
inline bool dorvane::ApplicationGUIRunsProbe::flushContinuationArmed(const ApplicationGUI& window) {
    return window.m_flushSliceTimer && window.m_flushSliceTimer->isActive();
}
inline bool dorvane::ApplicationGUIRunsProbe::liveTimerActive(const ApplicationGUI& window) {
    return window.m_liveTimer && window.m_liveTimer->isActive();
}
