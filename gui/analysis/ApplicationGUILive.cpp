#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "gui/analysis/SampleFileSets.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <iostream>
#include <thread>
#include <variant>

namespace dorvane {

namespace {

constexpr int kLivePollMs = 500;

QString liveFolderError(LiveFolderListing::State state, const std::string& readError) {
    if (state == LiveFolderListing::State::Unreadable) {
        return QStringLiteral("Folder cannot be read: %1.").arg(QString::fromStdString(readError));
    }
    return QStringLiteral("Folder not found.");
}

}  // namespace

void ApplicationGUI::toggleLiveAnalysis() {
    if (m_analysisRunning) {
        QMessageBox::information(this, QStringLiteral("Live analysis"),
                                 QStringLiteral("Please abort the running analysis first."));
        return;
    }
    if (!m_config) return;
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select live analysis folder"),
                                                             QString(), QFileDialog::ShowDirsOnly);
    // The chooser's event loop may have seen a run start or a session begin.
    if (folder.isEmpty() || !m_config || m_analysisRunning || m_liveMode) return;
    m_liveMode = true;
    m_liveFolder = folder;
    m_config->analysis.set({{"Spectrum_dir", folder.toStdString()}}, false);
    // The measured spectra, and with them a point's times, come from there now.
    noteSimulationSettings();
    // The list and the views were of the previous spectrum folder: they show
    // no point until the live folder lists one. The results of those points
    // stay in the project, and Save writes them; this session neither lists
    // nor exports them, and no Run fits them from a folder without their spectra.
    setSampleList({});
    forgetSampleViews();
    m_liveSessionPoints.clear();
    m_modified = true;
    updateWindowTitle();
    m_liveKnownSamples.clear();
    m_livePendingSamples.clear();
    m_liveFittedStamps.clear();
    m_liveShownScan.reset();
    m_liveDeletedPoints.clear();
    m_liveFileStability = std::make_shared<LiveFileStability>();
    m_waitingLiveScan.reset();
    m_liveToldRefusal.reset();
    ++m_liveSession;
    // The export of the whole live session happens once, when it is stopped.
    m_runExportRequested = false;
    setRunControlsEnabled(false);
    if (m_ui.pushButton_stop) m_ui.pushButton_stop->setEnabled(true);
    if (m_ui.actionAbort_Analysis) m_ui.actionAbort_Analysis->setEnabled(true);
    if (m_ui.statusText) m_ui.statusText->setText(QStringLiteral("Live analysis: watching %1").arg(folder));
    m_runStart = takeStatusLine();
    if (!m_liveTimer) {
        m_liveTimer = new QTimer(this);
        connect(m_liveTimer, &QTimer::timeout, this, [this] { guarded("pollLiveFolder", [this] { pollLiveFolder(); }); });
    }
    m_liveTimer->start(kLivePollMs);
    pollLiveFolder();
}

void ApplicationGUI::stopLiveAnalysis() {
    m_liveMode = false;
    if (m_liveTimer) m_liveTimer->stop();
    m_livePendingSamples.clear();
    m_liveKnownSamples.clear();
    m_liveFittedStamps.clear();
    m_liveShownScan.reset();
    m_liveDeletedPoints.clear();
    m_liveFileStability = std::make_shared<LiveFileStability>();
    m_waitingLiveScan.reset();
    ++m_liveSession;
    m_liveFolder.clear();
    setRunControlsEnabled(true);
    if (m_ui.pushButton_stop) m_ui.pushButton_stop->setEnabled(false);
    if (m_ui.actionAbort_Analysis) m_ui.actionAbort_Analysis->setEnabled(false);
}

std::vector<std::string> ApplicationGUI::liveMethodSuffixes(QString* error) const {
    if (!m_config) {
        if (error) *error = QStringLiteral("No configuration loaded.");
        return {};
    }
    // Sorted: a point's file stamps are kept in this order, and a settings
    // Save that renames a method or rebuilds the table must not make
    // unchanged files look changed (fitted points fitted again, deleted ones back).
    std::vector<std::string> suffixes = methodFileSuffixes(m_config->iba.getPtr("Methods"));
    if (suffixes.empty() && error) *error = QStringLiteral("No IBA methods with File_Suffix configured.");
    return suffixes;
}

std::vector<std::string> ApplicationGUI::scanSampleFiles(const QString& folder, QString* error) const {
    QString suffixError;
    const std::vector<std::string> suffixes = liveMethodSuffixes(&suffixError);
    if (suffixes.empty()) {
        if (error) *error = suffixError;
        return {};
    }
    const LiveFolderListing listing = m_liveFolderLister(folder);
    if (listing.state != LiveFolderListing::State::Read) {
        if (error) *error = liveFolderError(listing.state, listing.error);
        return {};
    }
    return findLiveSamples(listing.files, suffixes).names;
}

void ApplicationGUI::pollLiveFolder() {
    // A poll during an abort, or inside a box of an earlier poll, starts
    // nothing; nor does one while the previous scan still reads the folder.
    // Under a box of the user's the scans go on, and the newest waits at the gate.
    if (!m_liveMode || !m_config || m_abortInProgress || m_livePollBusy || m_liveScanPending) return;

    QString error;
    const std::vector<std::string> suffixes = liveMethodSuffixes(&error);
    if (suffixes.empty()) {
        // Said at every poll, so only the newest waits while a box is open.
        admitArrival(kLiveStatusArrival, ArrivalGate::Repeats::NewestApplied, "pollLiveFolder",
                     [this, error, session = m_liveSession] {
                         if (session != m_liveSession || !m_liveMode || !m_ui.statusText) return;
                         m_ui.statusText->setText(QStringLiteral("Live analysis: %1").arg(error));
                     });
        return;
    }
    // Listing and stamping a folder of many thousand files takes longer than
    // a poll's interval: a thread of its own does it, with values of its own
    // only. The previous scan has handed its result over already.
    if (m_liveScanThread.joinable()) m_liveScanThread.join();
    m_liveScanThread = std::thread([this, folder = m_liveFolder, suffixes, lister = m_liveFolderLister,
                                    stampOf = m_liveFileStamps, stability = m_liveFileStability] {
        std::shared_ptr<LiveFolderScan> scan;
        try {
            scan = std::make_shared<LiveFolderScan>(scanLiveFolder(folder, suffixes, lister, stampOf, *stability));
        } catch (const std::exception& error) {
            std::cout << "[pollLiveFolder] reading the live folder failed: " << error.what() << std::endl;
        }
        m_liveScanMailbox.post(std::move(scan));
    });
    m_liveScanPending = true;
    m_liveScanSession = m_liveSession;
}

void ApplicationGUI::takeLiveScan(std::shared_ptr<LiveFolderScan> scan) {
    if (!m_liveScanPending) return;
    m_liveScanPending = false;
    if (m_liveScanSession != m_liveSession) return;
    if (!m_liveMode || !m_config || m_abortInProgress || !scan) return;
    m_waitingLiveScan = std::move(scan);
    admitArrival(kLiveScanArrival, ArrivalGate::Repeats::NewestApplied, "applyWaitingLiveScan",
                 [this] { applyWaitingLiveScan(); });
}

void ApplicationGUI::applyWaitingLiveScan() {
    // Taken away when the session ended or another one began.
    const std::shared_ptr<LiveFolderScan> scan = std::move(m_waitingLiveScan);
    if (!scan || !m_liveMode || !m_config || m_abortInProgress) return;
    applyLiveScan(scan);
}

void ApplicationGUI::applyLiveScan(const std::shared_ptr<LiveFolderScan>& shown) {
    LiveFolderScan& scan = *shown;
    // Polls meanwhile (in a box this scan shows, say) see it and start nothing.
    const QScopedValueRollback<bool> busy(m_livePollBusy, true);
    // A folder that is gone or cannot be read leaves the list as it is: its
    // samples come back when the folder does.
    if (scan.folder != LiveFolderListing::State::Read) {
        if (m_ui.statusText) {
            m_ui.statusText->setText(
                QStringLiteral("Live analysis: %1").arg(liveFolderError(scan.folder, scan.readError)));
        }
        return;
    }
    reportLeftOutLiveFiles(scan);
    leaveOutDeletedPoints(scan.samples, m_liveDeletedPoints);
    m_liveShownScan = shown;

    QStringList listed;
    listed.reserve(static_cast<int>(scan.samples.size()));
    for (const LiveSample& sample : scan.samples) {
        listed << QString::fromStdString(sample.name);
        m_liveSessionPoints.insert(sample.name);
    }
    if (QListWidget* list = m_ui.listWidget_samples) {
        bool changed = list->count() != listed.size();
        for (int row = 0; !changed && row < list->count(); ++row) changed = list->item(row)->text() != listed[row];
        if (changed) {
            setSampleList(listed);
            if (!listed.isEmpty()) {
                const QListWidgetItem* current = list->currentItem();
                const auto entry =
                    current && m_repository ? m_repository->get(current->text().toStdString()) : std::nullopt;
                if (!current || !entry || !*entry || (*entry)->status == FitStatus::Finished) {
                    list->setCurrentRow(list->count() - 1);
                }
            }
            // The maps show the samples the folder holds now, where its list places them.
            if (isCrossSectionView()) updateCrossSectionHeatmap();
        }
    } else {
        setSampleList(listed);
    }

    // A sample counts once all of its files stopped changing. One that was
    // handed to a batch counts again when its files changed since: the
    // instrument paused in mid-file, and the fit saw part of a spectrum.
    m_liveFittedStamps.reserve(scan.samples.size());
    for (const LiveSample& sample : scan.samples) {
        if (!sample.settled) continue;
        if (m_livePendingSamples.count(sample.name)) {
            m_liveFittedStamps[sample.name] = sample.stamps;
            continue;
        }
        if (m_liveKnownSamples.count(sample.name)) {
            const auto fitted = m_liveFittedStamps.find(sample.name);
            if (fitted != m_liveFittedStamps.end() && fitted->second == sample.stamps) continue;
            m_liveKnownSamples.erase(sample.name);
        }
        m_livePendingSamples.insert(sample.name);
        m_liveFittedStamps[sample.name] = sample.stamps;
    }

    if (m_analysisRunning) return;
    if (m_livePendingSamples.empty()) {
        if (m_ui.statusText) m_ui.statusText->setText(QStringLiteral("Live analysis: waiting for new files..."));
        return;
    }
    startLiveBatch();
}

void ApplicationGUI::startLiveBatch() {
    std::vector<std::string> batch(m_livePendingSamples.begin(), m_livePendingSamples.end());
    std::sort(batch.begin(), batch.end());
    for (const std::string& name : batch) m_liveKnownSamples.insert(name);
    m_livePendingSamples.clear();
    if (m_ui.statusText) {
        m_ui.statusText->setText(QStringLiteral("Live analysis: running %1 new samples...").arg(batch.size()));
    }
    std::optional<RunRefusal> refusal;
    if (run_analysis_with_config(*m_config, batch, false, &refusal)) {
        m_liveToldRefusal.reset();
        return;
    }
    // The samples are not lost to a project that cannot be fitted yet: every
    // poll tries them again, and they are fitted once the user has mended
    // the project (in the settings, or by bringing a reference file back).
    for (const std::string& name : batch) {
        m_liveKnownSamples.erase(name);
        m_livePendingSamples.insert(name);
    }
    if (m_ui.statusText) {
        m_ui.statusText->setText(QString::fromStdString(liveBatchWaitingText(static_cast<std::int64_t>(batch.size()))));
    }
    if (!refusal || m_liveToldRefusal == refusal) return;
    m_liveToldRefusal = refusal;
    showListingBox(this, QMessageBox::Warning, refusal->box);
}

void ApplicationGUI::keepDeletedPointsOutOfLiveList(const std::vector<std::string>& names) {
    if (!m_liveMode) return;
    for (const std::string& name : names) {
        // Not fitted now that it is gone; fitted again once its files change.
        m_livePendingSamples.erase(name);
        if (!m_liveShownScan) continue;
        const std::vector<LiveSample>& shown = m_liveShownScan->samples;
        const auto found = std::find_if(shown.begin(), shown.end(),
                                        [&name](const LiveSample& sample) { return sample.name == name; });
        if (found != shown.end()) m_liveDeletedPoints[name] = found->stamps;
    }
}

void ApplicationGUI::reportLeftOutLiveFiles(const LiveFolderScan& scan) {
    LiveLeftOutReport& report = m_liveLeftOutReport;
    if (report.session != m_liveSession) report = {m_liveSession, {}};
    for (const std::string& message : leftOutFileMessages(report.told, scan.leftOut)) {
        std::cout << "[Live analysis] " << message << "\n";
    }
    report.told = scan.leftOut;
}

}  // namespace dorvane
