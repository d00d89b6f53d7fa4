#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "config/SettingTable.h"
#include "core/BatchIBASolver.h"
#include "core/ProjectCheck.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "core/SimulationInputs.h"
#include "core/SimulatorEvalCounter.h"
#include "core/StateFileExport.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/CountedNoun.h"
#include "gui/shell/ListingBox.h"
#include "gui/shell/SamplePositionRules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <variant>

namespace dorvane {

namespace {

constexpr int kStatusTickMs = 1000;
constexpr int kAutosaveMs = 1800000;
constexpr auto kAbortPollPause = std::chrono::milliseconds(50);

std::vector<std::string> stringListOf(const ConfigBase& section, const char* key) {
    const SettingValue* value = section.getPtr(key);
    const auto* list = value ? std::get_if<std::vector<std::string>>(value) : nullptr;
    return list ? *list : std::vector<std::string>{};
}

std::string stringOf(const ConfigBase& section, const char* key, const char* fallback) {
    const SettingValue* value = section.getPtr(key);
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string(fallback);
}

int methodCountOf(const InputConfig& config) {
    const SettingValue* methods = config.iba.getPtr("Methods");
    const auto* table = methods ? std::get_if<std::shared_ptr<SettingTable>>(methods) : nullptr;
    return table && *table ? static_cast<int>((*table)->map.size()) : 0;
}

// A refusal's box, its paragraphs on consecutive lines; the first holds `lines`.
ListingBox refusalBox(const QString& title, const QStringList& lines) {
    return ListingBox{title, {{QString(), lines, false}}, QStringLiteral("\n")};
}

ListingBox findingsBox(const QString& title, const QStringList& lines) {
    return ListingBox{title, {findingsListing(lines)}, QStringLiteral("\n")};
}

// What a refusal's box said, for a notice that tells it again: its first
// lines, and how many more it had.
QString refusalSummary(const ListingBox& box) {
    constexpr int kToldLines = 10;
    QStringList lines = wholeBoxText(box).split('\n');
    const int more = static_cast<int>(lines.size()) - kToldLines;
    if (more > 0) {
        lines = lines.mid(0, kToldLines);
        lines << QStringLiteral("... and %1 more.").arg(more);
    }
    return lines.join('\n');
}

void setEnabledIfPresent(QWidget* widget, bool enabled) {
    if (widget) widget->setEnabled(enabled);
}

void setEnabledIfPresent(QAction* action, bool enabled) {
    if (action) action->setEnabled(enabled);
}

QString currentSampleText(const QListWidget* list) {
    return list && list->currentItem() ? list->currentItem()->text() : QString();
}

}  // namespace

void ApplicationGUI::connectRunActions() {
    const auto bind = [this](QAction* action, const char* where, void (ApplicationGUI::*handler)()) {
        if (!action) return;
        connect(action, &QAction::triggered, this, [this, where, handler] { guarded(where, [&] { (this->*handler)(); }); });
    };
    bind(m_ui.actionRun_Analysis, "runAnalysis", &ApplicationGUI::runAnalysis);
    bind(m_ui.actionAbort_Analysis, "abortAnalysis", &ApplicationGUI::abortAnalysis);
    bind(m_ui.actionLive_Analysis, "toggleLiveAnalysis", &ApplicationGUI::toggleLiveAnalysis);
    bind(m_ui.actionClear_Project, "clearProject", &ApplicationGUI::clearProject);
    bind(m_ui.actionClear_Old_Results, "clearResults", &ApplicationGUI::clearResults);
}

std::vector<std::string> ApplicationGUI::selectSamplesForRun() const {
    if (!m_config) return {};
    const ConfigBase& analysis = m_config->analysis;
    const SettingValue* rulesValue = analysis.getPtr("Sample_selection_method");
    const auto* rules = rulesValue ? std::get_if<std::vector<SelectionMethodEntry>>(rulesValue) : nullptr;
    return selectRunSamples(stringListOf(analysis, "Sample_list"), stringOf(analysis, "Restart_mode", "Resume"),
                            stringOf(analysis, "Sample_selection", "All"),
                            rules ? *rules : std::vector<SelectionMethodEntry>{},
                            m_repository ? m_repository->snapshot() : ResultRepository::Snapshot());
}

void ApplicationGUI::runAnalysis() {
    if (!m_config) return;
    const std::vector<std::string> samples = selectSamplesForRun();
    if (samples.empty()) {
        // Resuming a map whose every point is fitted is nothing gone wrong:
        // the status line and the Message view say so, without a box to close.
        const std::vector<std::string> list = stringListOf(m_config->analysis, "Sample_list");
        const ResultRepository::Snapshot snapshot = m_repository ? m_repository->snapshot() : nullptr;
        if (!list.empty() && countFinishedSamples(snapshot.get(), list) == static_cast<int>(list.size())) {
            const QString text = QStringLiteral("Nothing to fit: every sample point is Finished. Restart mode "
                                                "\"New\" fits them again.");
            std::cout << "[run_analysis] " << text.toStdString() << std::endl;
            tellInStatusLine(text);
            return;
        }
        QMessageBox::information(this, QStringLiteral("Info"), QStringLiteral("No samples to analyze."));
        return;
    }
    run_analysis_with_config(*m_config, samples, false);
}

void ApplicationGUI::fitSelectedSamples() {
    QListWidget* list = m_ui.listWidget_samples;
    if (!list) return;
    QStringList names;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected()) names << list->item(row)->text();
    }
    if (names.isEmpty() && list->currentItem()) names << list->currentItem()->text();
    fitSamples(names);
}

void ApplicationGUI::fitSamples(const QStringList& samples) {
    if (!m_config || samples.isEmpty()) return;
    if (m_analysisRunning) {
        QMessageBox::information(this, QStringLiteral("Fit Samples"), QStringLiteral("An analysis is already running."));
        return;
    }
    InputConfig copy;
    copy.copyFrom(*m_config);
    std::vector<std::string> names;
    for (const QString& sample : samples) names.push_back(sample.toStdString());
    copy.analysis.set({{"Sample_list", names}, {"Number_of_samples", static_cast<std::int64_t>(names.size())}}, false);

    SettingsDialog dialog(this);
    dialog.m_config = &copy;
    dialog.setAnalysisRunningCheck([this] { return m_analysisRunning; });
    dialog.loadFromConfig(&copy);
    dialog.setWindowTitle(samples.size() == 1 ? QStringLiteral("Fit Sample: %1").arg(samples.front())
                                              : QStringLiteral("Fit %1 Samples").arg(samples.size()));
    if (auto* tabs = dialog.findChild<QTabWidget*>()) {
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->tabText(index) == QStringLiteral("Fit")) {
                tabs->setCurrentIndex(index);
                break;
            }
        }
    }
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* save = buttons->button(QDialogButtonBox::Save)) save->setText(QStringLiteral("Fit"));
    }
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog's event loop may have seen a run start.
    if (m_analysisRunning || m_liveMode || !m_config) return;
    m_tempConfig.reset();
    m_tempConfig = std::make_unique<InputConfig>();
    m_tempConfig->copyFrom(copy);
    run_analysis_with_config(*m_tempConfig, names, true);
}

void ApplicationGUI::setRunControlsEnabled(bool enabled) {
    setEnabledIfPresent(m_ui.pushButton_start, enabled);
    setEnabledIfPresent(m_ui.pushButton_live, enabled);
    setEnabledIfPresent(m_ui.pushButton_spectrum, enabled);
    setEnabledIfPresent(m_ui.button_open, enabled);
    setEnabledIfPresent(m_ui.actionOpen_File, enabled);
    // A recent project opens as Files > Open does.
    setEnabledIfPresent(m_ui.actionRecent_Project, enabled && !m_settings.recentProjects.empty());
    setEnabledIfPresent(m_ui.actionClear_Project, enabled);
    setEnabledIfPresent(m_ui.actionClear_Old_Results, enabled);
    setEnabledIfPresent(m_ui.actionCalculate_Spectrum, enabled);
    setEnabledIfPresent(m_ui.actionRun_Analysis, enabled);
    setEnabledIfPresent(m_ui.actionLive_Analysis, enabled);
    if (QListWidget* list = m_ui.listWidget_samples) {
        list->setContextMenuPolicy(enabled ? Qt::CustomContextMenu : Qt::NoContextMenu);
    }
}

void ApplicationGUI::cancelRunStart(const QString& status) {
    setRunControlsEnabled(!m_liveMode);
    setEnabledIfPresent(m_ui.pushButton_stop, m_liveMode);
    setEnabledIfPresent(m_ui.actionAbort_Analysis, m_liveMode);
    if (m_ui.statusText) m_ui.statusText->setText(status);
    m_analysisRunning = false;
    if (m_statusTimer) m_statusTimer->stop();
    if (m_autosaveTimer) m_autosaveTimer->stop();
}

bool ApplicationGUI::run_analysis_with_config(const InputConfig& config, const std::vector<std::string>& samples,
                                              bool temporaryConfig, std::optional<RunRefusal>* refusal) {
    if (samples.empty()) {
        QMessageBox::information(this, QStringLiteral("Info"), QStringLiteral("No samples to analyze."));
        return false;
    }
    const auto refuse = [this, refusal](const ListingBox& box) {
        if (refusal) {
            *refusal = RunRefusal{box};
        } else {
            showListingBox(this, QMessageBox::Warning, box);
        }
        return false;
    };
    InputConfig runConfig;
    runConfig.copyFrom(config);

    {
        // The check Save and the batch programs make: one verdict. The
        // sections' findings come first, each as a line; a project whose
        // Parameters and links do not match its model is told what mends
        // it: a refresh of the parameters, or a change of the links.
        InputConfig checked;
        checked.copyFrom(runConfig);
        const ProjectCheck check = checkProjectBeforeFit(checked);
        const auto listed = [](const Diagnostic& diagnostic) {
            return QString::fromStdString(findingLine(diagnostic));
        };
        if (check.sections.hasErrors()) {
            QStringList lines;
            for (const Diagnostic& diagnostic : check.sections.diagnostics) lines << listed(diagnostic);
            return refuse(findingsBox(QStringLiteral("Validation"), lines));
        }
        if (check.refuses()) {
            QStringList advice;
            for (const std::string& paragraph : check.parameterAdvice()) advice << QString::fromStdString(paragraph);
            ListingBox box = refusalBox(QStringLiteral("Invalid config"), advice);
            // The findings as every door lists them, the sections' warnings
            // with them; names that name nothing come with the known names
            // of their kind, and a parameter no row gives is named as missing.
            QStringList findings;
            for (const Diagnostic& diagnostic : check.findings()) findings << listed(diagnostic);
            if (!findings.isEmpty()) box.paragraphs.push_back({QString(), findings, false});
            return refuse(box);
        }
        // A warning never stops a run; it goes to the log.
        for (const Diagnostic& diagnostic : check.findings()) {
            std::cout << "[Run] " << findingLine(diagnostic) << "\n";
        }
    }
    // The fits write their state files as each ends: the folder is made
    // before the first, as the batch programs make it, or the run is refused.
    const std::optional<std::string> stateFolder = stateFileFolder(runConfig);
    if (stateFolder) {
        const std::string failure = createStateFileFolder(*stateFolder);
        if (!failure.empty()) {
            return refuse(refusalBox(QStringLiteral("Invalid config"),
                                     {QString::fromStdString(failure + "; nothing was fitted.")}));
        }
    }

    setRunControlsEnabled(false);
    if (m_ui.statusText) {
        m_ui.statusText->setText(m_liveMode ? QStringLiteral("Live analysis is running...")
                                            : QStringLiteral("Analysis is running..."));
    }
    // A live batch is part of its session, which took the line when it started.
    if (!m_liveMode) m_runStart = takeStatusLine();
    m_abortRequested = false;
    m_runExportRequested = false;
    discardResultUpdates();

    // The run's own method count: a Fit Samples copy may have other methods
    // than the project the method selector was filled from.
    m_evalsPerSampleEstimate = 0;
    try {
        const SettingValue& maxEvals = runConfig.fit.get("MaxEvals");
        const auto* limits = std::get_if<std::vector<std::int64_t>>(&maxEvals);
        m_evalsPerSampleEstimate =
            estimateEvalsPerSample(limits ? *limits : std::vector<std::int64_t>{}, methodCountOf(runConfig));
    } catch (const std::exception&) {
        m_evalsPerSampleEstimate = 0;
    }

    resetSimulatorEvalCounter();
    m_analysisRunning = true;
    m_currentSpeed = 0.0;
    m_averageSpeed = 0.0;
    m_speedWindowStartCount = getSimulatorEvalCount();
    m_speedWindowTimer.restart();
    m_runTimer.restart();
    m_heldResults.clear();
    m_deletedDuringRun.clear();
    m_runSamples = samples;
    m_runDoneCount = 0;
    // The rows the user sees: a Fit Samples run fits rows of the project's list too.
    m_runTally = RunEntryTally(samples, sampleListOf(m_config.get()));

    if (!m_statusTimer) {
        m_statusTimer = new QTimer(this);
        connect(m_statusTimer, &QTimer::timeout, this, [this] {
            admitArrival(kStatusTickArrival, ArrivalGate::Repeats::NewestApplied, "updateRunStatus",
                         [this] { updateRunStatus(); });
        });
    }
    m_statusTimer->start(kStatusTickMs);
    if (!m_autosaveTimer) {
        m_autosaveTimer = new QTimer(this);
        m_autosaveTimer->setSingleShot(false);
        connect(m_autosaveTimer, &QTimer::timeout, this, [this] {
            admitArrival(kAutosaveArrival, ArrivalGate::Repeats::NewestApplied, "autosaveResults", [this] {
                if (!m_analysisRunning) return;
                autosaveResults();
            });
        });
    }
    m_autosaveTimer->start(kAutosaveMs);

    // The previous run's thread may still hold the previous solver: it ends
    // before that solver is replaced or destroyed.
    if (m_worker.joinable()) m_worker.join();

    const std::string key = configFingerprint(runConfig);
    if (!m_repository) m_repository = std::make_unique<ResultRepository>(&runConfig);
    if (!m_solver || m_solverConfigKey != key) {
        std::unique_ptr<BatchIBASolver> solver;
        try {
            solver = std::make_unique<BatchIBASolver>(runConfig, m_repository.get());
        } catch (const std::exception& error) {
            cancelRunStart(QStringLiteral("Analysis stopped."));
            return refuse(refusalBox(QStringLiteral("Analysis failed"), {QString::fromUtf8(error.what())}));
        }
        m_solver = std::move(solver);
        m_solverConfigKey = key;
    }

    const std::vector<std::string> sampleList = stringListOf(runConfig.analysis, "Sample_list");
    if (sampleList.empty()) {
        cancelRunStart(QStringLiteral("Analysis stopped."));
        return refuse(refusalBox(QStringLiteral("Invalid config"), {QStringLiteral("Analysis.Sample_list is missing or empty.")}));
    }

    m_countedSamples = sampleList;

    // Stored entries are replaced, never edited: snapshots taken earlier may
    // still be read elsewhere.
    for (const std::string& name : samples) {
        const auto entry = m_repository->get(name);
        if (!entry || !*entry) continue;
        HeldResult before;
        before.entry = *entry;
        {
            std::lock_guard<std::mutex> lock(m_cacheMutex);
            if (auto found = m_simulatedSpectraCache.find(name); found != m_simulatedSpectraCache.end()) {
                before.spectra = found->second;
            }
        }
        m_heldResults.emplace(name, std::move(before));
        ResultEntry queued = **entry;
        queued.status = FitStatus::InQueue;
        m_repository->addOrUpdate(name, queued);
        // A queued point is no longer Finished in the store: from now on it
        // differs from the project file.
        m_resultsUnsaved = true;
    }
    // The run starts from the entries it leaves as they are: none of its own
    // is Finished any more.
    recountFinishedSamples();
    updateProgressBar();

    updateResultsTable(currentSampleText(m_ui.listWidget_samples));
    if (isFitStatusView()) updateFitStatusMap();
    setEnabledIfPresent(m_ui.pushButton_stop, true);
    setEnabledIfPresent(m_ui.actionAbort_Analysis, true);

    const bool elementSpectra = m_ui.checkBox_5 && m_ui.checkBox_5->isChecked();
    GuiMailbox<ResultUpdate>* progress = &m_progressMailbox;
    // What the run's spectra are made of: its own settings (a Fit Samples
    // dialog's may differ from the project's) and each report's values.
    auto inputs = std::make_shared<const SimulationInputs>(runConfig);
    m_solver->progressCallback = [progress, elementSpectra, inputs, project = m_projectIdentity](
                                     const std::string& sample, double chi2, std::uint64_t evaluations, double,
                                     double elapsedSeconds, const std::unordered_map<std::string, double>& chi2ByMethod,
                                     const std::vector<std::pair<std::string, double>>& freeParameters,
                                     std::shared_ptr<const MethodSpectra> spectra,
                                     std::shared_ptr<const MethodElementalSpectra> elementalSpectra, FitStatus status) {
        try {
            ResultUpdate update;
            update.sample = sample;
            update.chi2 = chi2;
            update.breakdown = chi2ByMethod;
            for (const auto& [name, value] : freeParameters) update.parameters[name] = value;
            update.evaluations = evaluations;
            update.status = status;
            update.spectra = std::move(spectra);
            update.elementSpectra = std::move(elementalSpectra);
            if (update.spectra) {
                update.spectraOrigin = {project, sample, {inputs->fingerprint(freeParameters), elementSpectra}};
            }
            update.elapsedSeconds = elapsedSeconds;
            // The window, and so its mailbox, outlives the thread: its
            // destructor joins it.
            progress->post(std::move(update));
        } catch (const std::exception& error) {
            std::cout << "[run_analysis callback] exception: " << error.what() << std::endl;
        } catch (...) {
            std::cout << "[run_analysis callback] unknown exception\n";
        }
    };

    const std::optional<std::uint64_t> liveSession = m_liveMode ? std::optional(m_liveSession) : std::nullopt;
    const bool continuesRun = liveSession && m_lastBatchLiveSession == liveSession;
    m_lastBatchLiveSession = liveSession;
    ++m_runId;
    m_workerDone.store(false);
    m_worker = std::thread(&ApplicationGUI::analysisThreadMain, this, m_solver.get(), samples, elementSpectra,
                           continuesRun, temporaryConfig, m_runId);
    return true;
}

void ApplicationGUI::analysisThreadMain(BatchIBASolver* solver, std::vector<std::string> samples, bool elementSpectra,
                                        bool continuesRun, bool temporaryConfig, std::uint64_t runId) {
    std::string errorText;
    try {
        solver->batchSolve(samples, elementSpectra, continuesRun);
    } catch (const std::exception& error) {
        errorText = error.what();
        if (errorText.empty()) errorText = "Unknown error.";
    } catch (...) {
        errorText = "Unknown error.";
    }
    QElapsedTimer threadEnded;
    threadEnded.start();
    m_workerDone.exchange(true);
    m_runEndMailbox.post(RunEnd{runId, std::move(errorText), temporaryConfig, threadEnded});
}

void ApplicationGUI::onRunEnd(const RunEnd& end) {
    // That run's thread was joined and its state reset already, or its end
    // was applied (the abort takes it as soon as the thread has ended).
    if (end.runId != m_runId) return;
    ++m_runId;
    const qint64 runMilliseconds = m_runTimer.isValid() ? m_runTimer.msecsTo(end.threadEnded) : 0;
    guarded("onAnalysisFinished", [&] { onAnalysisFinished(end.errorText, end.temporaryConfig, runMilliseconds); });
}

void ApplicationGUI::onAnalysisFinished(const std::string& errorText, bool temporaryConfig, qint64 runMilliseconds) {
    if (m_worker.joinable()) {
        try {
            m_worker.join();
        } catch (const std::system_error&) {
            // A thread that cannot be joined has ended anyway.
        }
    }
    m_progressMailbox.deliver();
    // The status repair and the export must see every report of the run. A
    // backlog larger than a slice is applied in slices like any flush, and
    // the run ends after the last one; an abort meanwhile drains it at once.
    if (m_pendingUpdates.size() > m_flushSliceSamples) {
        m_runEndAfterFlush = PendingRunEnd{errorText, temporaryConfig, runMilliseconds};
        flushResultUpdates();
        return;
    }
    drainResultUpdates();
    completeRunEnd(errorText, temporaryConfig, runMilliseconds);
}

void ApplicationGUI::completeRunEndIfDue() {
    if (!m_runEndAfterFlush) return;
    const PendingRunEnd end = std::move(*m_runEndAfterFlush);
    m_runEndAfterFlush.reset();
    completeRunEnd(end.errorText, end.temporaryConfig, end.runMilliseconds);
}

void ApplicationGUI::completeRunEnd(const std::string& errorText, bool temporaryConfig, qint64 runMilliseconds) {
    bool restored = false;
    if (m_repository && !m_heldResults.empty()) {
        // A sample whose fit the abort cut off, or never started (also in a
        // batch that failed), gets back the result it holds: the one it had,
        // or the run's earlier fit of it when it is listed twice; a partial
        // fit never replaces a finished one.
        for (const auto& [name, held] : m_heldResults) {
            const auto entry = m_repository->get(name);
            if (!entry || !*entry) continue;
            if (!keepsHeldResult(*held.entry, (*entry)->status)) continue;
            restored = true;
            restoreHeldResult(name, held);
        }
    }
    // The held results are given back: from here on the store holds what the window shows.
    m_heldResults.clear();
    recountFinishedSamples();
    if (restored) {
        m_heatmapCache.clear();
        m_flushRedraws.applied = true;
        m_flushRedraws.currentSample = true;
        m_flushRedraws.heatmap = isCrossSectionView();
        redrawAfterResultFlush();
    }

    // A run whose every point failed has no result to speak of: it is not
    // announced as finished. It is judged by what the list shows, entry by
    // entry, so a point listed twice is two of its points. A live batch is
    // left out: a file caught in mid-write fails and is fitted again once
    // complete, and a box per batch would stand in the way of a session that
    // runs unattended.
    m_runTally.followList(sampleListOf(m_config.get()));
    const int runEntries = m_runTally.listedEntries();
    const int failedEntries = m_runTally.failedEntries();
    const bool everyPointFailed = !m_liveMode && !m_abortRequested && runEntries > 0 && failedEntries == runEntries;
    if (m_statusTimer) m_statusTimer->stop();
    if (m_autosaveTimer) m_autosaveTimer->stop();
    setEnabledIfPresent(m_ui.pushButton_stop, m_liveMode);
    setEnabledIfPresent(m_ui.actionAbort_Analysis, m_liveMode);

    const double elapsed = runMilliseconds / 1000.0;
    const double speed = elapsed > 0.0 ? static_cast<double>(getSimulatorEvalCount()) / elapsed : 0.0;
    // The log tells every batch as it ended, a live one too, and never a
    // batch that threw as finished. A live batch is told without a count:
    // its points are the session's, which its end counts once, over the list
    // as it then stands.
    const bool threw = !m_abortRequested && !errorText.empty();
    if (m_liveMode) {
        std::cout << "[Live analysis] batch " << (threw ? "failed." : m_abortRequested ? "aborted." : "ended.");
    } else {
        std::cout << "[run_analysis] "
                  << (threw ? std::string("failed.") : runEndVerdict(m_abortRequested, failedEntries, runEntries));
    }
    std::cout << " Elapsed=" << elapsed << " s, avg speed=" << speed << " spectra/s" << std::endl;

    // The second's tick that a box held comes after the run's end, when it
    // shows nothing any more: the end shows the run's whole length itself,
    // and not the time the box stayed open after the thread had ended.
    if (m_ui.label_time) m_ui.label_time->setText(QString::fromStdString(elapsedText(runMilliseconds)));
    if (m_ui.label_eta) m_ui.label_eta->setText(QStringLiteral(" 0 h"));
    if (!m_liveMode) setRunControlsEnabled(true);
    // Every end shows how much of the list is finished, as the list shows it:
    // an aborted run or one whose points failed does not fill the bar.
    updateProgressBar();
    // The state files are summed up as the batch programs sum them up; the
    // points and methods whose files were not written are named in a box.
    // The run's configuration is the Fit Samples copy when it had one.
    const InputConfig* runConfig = temporaryConfig && m_tempConfig ? m_tempConfig.get() : m_config.get();
    const std::optional<std::string> stateFolder = runConfig ? stateFileFolder(*runConfig) : std::nullopt;
    std::string stateFiles;
    std::vector<std::string> stateFailures;
    if (stateFolder && m_solver) {
        stateFiles = stateFileSummary(m_solver->stateFiles(), *stateFolder, "the Message view names each");
        stateFailures = stateFileFailureLines(m_solver->stateFiles(), m_runSamples);
        if (!stateFiles.empty()) std::cout << "[run_analysis] " << stateFiles << std::endl;
    }
    // A batch that threw is told in its own box; the line says how its points ended.
    QString closingStatus =
        m_liveMode         ? QStringLiteral("Live analysis: waiting for new files...")
        : m_abortRequested ? QString::fromStdString(abortedRunText(m_finishedSamples, m_totalSamples, failedEntries))
                           : QString::fromStdString("Analysis " + runEndVerdict(false, failedEntries, runEntries));
    if (!m_liveMode && !stateFiles.empty()) closingStatus += QLatin1Char(' ') + QString::fromStdString(stateFiles);
    if (m_ui.statusText) m_ui.statusText->setText(closingStatus);
    if (!m_liveMode && !stateFailures.empty()) {
        QStringList lines{QString::fromStdString(stateFiles)};
        for (const std::string& line : stateFailures) lines << QString::fromStdString(line);
        m_runEndNotices.add(m_runStart, ResultExportNotice{QStringLiteral("State files not written"),
                                                           refusalSummary(refusalBox(QString(), lines)), true});
    }
    // The reasons are in the message view, where each point's failure was reported.
    const QString failureReasons =
        closingStatus + QStringLiteral("\nThe Message view shows the reason for each point.");
    const QString failedTitle = QStringLiteral("Analysis failed");
    if (!errorText.empty()) {
        m_runEndNotices.add(m_runStart, ResultExportNotice{failedTitle, QString::fromStdString(errorText), true});
    }
    // A failed run is told in one box: the export's notice when there is
    // one, since it says where the run is saved. Points that failed in a run
    // that fitted others are told in the status line and, when it has one,
    // in the export's notice.
    bool exportTellsTheEnd = false;
    if (!m_liveMode) {
        RunEndSummary end;
        end.start = m_runStart;
        end.status = closingStatus;
        end.notice.aborted = m_abortRequested;
        if (failedEntries > 0) {
            end.notice.summary = failureReasons;
            end.notice.pointsFailed = true;
        }
        if (everyPointFailed) {
            end.notice.title = failedTitle;
            end.notice.message = QStringLiteral("The run is saved in:\n%1");
        }
        exportTellsTheEnd = requestEndOfRunExport(end);
    }
    if (everyPointFailed && !exportTellsTheEnd) {
        m_runEndNotices.add(m_runStart, ResultExportNotice{failedTitle, failureReasons, true});
    }
    m_analysisRunning = false;
    if (temporaryConfig) m_tempConfig.reset();
    // The run's spectra of the shown point may be of a Fit Samples dialog's
    // settings, which the point does not keep: its own are worked out now
    // that nothing runs.
    if (const QString shown = currentSampleText(m_ui.listWidget_samples); !shown.isEmpty()) simulateShownPoint(shown);
    // Told once the run has ended in full: the boxes' event loop must not
    // meet a run half ended.
    tellRunEnds();
}

bool ApplicationGUI::requestEndOfRunExport(RunEndSummary end, const std::unordered_set<std::string>* onlyPoints) {
    // At most once per run: a second export would write the same files at
    // the same time.
    if (m_runExportRequested) return false;
    m_runExportRequested = true;
    ++m_endOfRunExportCount;
    if (!m_config) return false;
    auto flag = [this](const char* key) {
        const SettingValue* value = m_config->analysis.getPtr(key);
        const bool* on = value ? std::get_if<bool>(value) : nullptr;
        return on != nullptr && *on;
    };
    const bool exportDorv = flag("Export_dorv");
    const bool exportXlsx = flag("Export_xlsx");
    end.noticeDue = exportDorv || exportXlsx;
    return scheduleResultExport(resultDirectory(), exportDorv, exportXlsx, end, onlyPoints);
}

void ApplicationGUI::takeRunEnd() {
    m_runEndMailbox.deliver();
    m_arrivalGate.applyNow(kRunEndArrival);
    // A run end that waited for its flush's slices is completed now.
    drainResultUpdates();
}

bool ApplicationGUI::runGoesOnAfterTakingItsEnd() {
    if (!m_analysisRunning) return false;
    if (!m_workerDone.load()) return true;
    takeRunEnd();
    return m_analysisRunning;
}

void ApplicationGUI::abortAnalysis() {
    const bool wasLive = m_liveMode;
    if (m_liveMode && !m_analysisRunning) {
        const LiveSessionEnd session = liveSessionEnd();
        stopLiveAnalysis();
        endLiveSession(session);
        return;
    }
    if (m_abortInProgress) return;
    m_abortInProgress = true;
    // No poll may start a batch while the abort waits in the event loop.
    if (m_liveTimer) m_liveTimer->stop();
    if (m_solver) m_solver->requestStop();
    m_analysisRunning = false;
    m_abortRequested = true;
    if (m_statusTimer) m_statusTimer->stop();
    if (m_autosaveTimer) m_autosaveTimer->stop();

    QProgressDialog busy(QStringLiteral("Aborting fits, please wait..."), QString(), 0, 0, this);
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setCancelButton(nullptr);
    busy.setMinimumDuration(0);
    busy.show();
    QApplication::processEvents();
    if (m_worker.joinable()) {
        while (!m_workerDone.load()) {
            QApplication::processEvents();
            if (!m_worker.joinable()) break;
            std::this_thread::sleep_for(kAbortPollPause);
        }
        if (m_worker.joinable()) m_worker.join();
    }
    // The run's end is what this step waits for: the gate, which holds it
    // under the busy dialog, hands it over now. It gives the points the abort
    // cut off their earlier results back before anything is exported or saved.
    takeRunEnd();
    busy.close();
    m_solver.reset();
    const LiveSessionEnd session = liveSessionEnd();
    stopLiveAnalysis();
    m_abortInProgress = false;
    if (wasLive) endLiveSession(session);
}

ApplicationGUI::LiveSessionEnd ApplicationGUI::liveSessionEnd() const {
    LiveSessionEnd session;
    session.points = m_liveSessionPoints;
    session.waiting = static_cast<std::int64_t>(m_livePendingSamples.size());
    session.refusal = m_liveToldRefusal;
    return session;
}

void ApplicationGUI::endLiveSession(const LiveSessionEnd& session) {
    // What the end says is the session's: not the verdict of its last batch
    // (which the stop aborted), nor that of a run before the session. It
    // counts the entries of the session's list as a run's end counts the
    // run's: fitted, failed and not fitted (cut off by the stop, or waiting).
    int listed = 0;
    int fitted = 0;
    int failed = 0;
    if (m_repository) {
        const ResultRepository::Snapshot snapshot = m_repository->snapshot();
        for (const std::string& sample : sampleListOf(m_config.get())) {
            ++listed;
            const auto found = snapshot->find(sample);
            const FitStatus status =
                found != snapshot->end() && found->second ? found->second->status : FitStatus::InQueue;
            if (status == FitStatus::Finished) ++fitted;
            if (status == FitStatus::Error) ++failed;
        }
    }
    const std::string verdict = liveSessionVerdict(listed, fitted, failed);
    std::cout << "[Live analysis] " << verdict << std::endl;
    RunEndSummary end;
    end.start = m_runStart;
    if (listed > 0 && fitted < listed) {
        // The box says it first, also when no file could be written.
        const QString told = QStringLiteral("Live analysis ") + QString::fromStdString(verdict);
        end.status = told;
        end.notice.title = told.left(told.indexOf(QLatin1Char(':')));
        end.notice.summary = told;
        end.notice.message = QStringLiteral("Fit results are saved in:\n%1");
        end.notice.messageWithoutFit = QStringLiteral("The session is saved in:\n%1");
        if (failed > 0) {
            end.notice.summary += QStringLiteral("\nThe Message view shows the reason for each point that failed.");
            end.notice.pointsFailed = true;
        }
    } else {
        end.status = QStringLiteral("Live analysis stopped.");
        end.notice.title = QStringLiteral("Live analysis finished");
        end.notice.message = QStringLiteral("Live analysis finished. Fit results are saved in:\n%1");
        end.notice.messageWithoutFit = QStringLiteral("Live analysis finished. The session is saved in:\n%1");
    }
    // Points the project could not fit waited for it to be mended: the end
    // says they were never fitted, and why, as a Run of the project does.
    if (session.refusal && session.waiting > 0) {
        const QString never =
            QString::fromStdString(countedNoun(session.waiting, "sample point was", "sample points were")) +
            QStringLiteral(" never fitted");
        if (!end.notice.summary.isEmpty()) end.notice.summary += QLatin1Char('\n');
        end.notice.summary += QStringLiteral("%1: the project cannot be fitted.\n%2")
                                  .arg(never, refusalSummary(session.refusal->box));
        end.notice.pointsFailed = true;
    }
    if (m_ui.statusText) m_ui.statusText->setText(end.status);
    // The session's export holds what it found and fitted, not the results
    // the project holds of another folder's points.
    const bool exportTells = requestEndOfRunExport(end, &session.points);
    if (end.notice.pointsFailed && !exportTells) {
        m_runEndNotices.add(end.start, ResultExportNotice{end.notice.title, end.notice.summary, true});
        tellRunEnds();
    }
}

}  // namespace dorvane
