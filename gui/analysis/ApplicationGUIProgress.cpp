#include "gui/shell/ApplicationGUI.h"

#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "core/SimulatorEvalCounter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace dorvane {

namespace {

constexpr int kFlushDelayMs = 5000;

// The last report of a fit that did not finish: it failed or was cut off.
bool endsUnfinished(FitStatus status) { return status == FitStatus::Error || status == FitStatus::Aborted; }

// Stores a sample's result at its position, as every report is stored.
void storeAt(ResultRepository& store, const std::string& sample, ResultEntry entry, std::pair<double, double> position) {
    entry.x = position.first;
    entry.y = position.second;
    store.setPosition(sample, entry.x, entry.y);
    store.addOrUpdate(sample, std::move(entry));
}

QString currentSampleText(const QListWidget* list) {
    return list && list->currentItem() ? list->currentItem()->text() : QString();
}

// Keeps the longest time one step of a flush held the GUI thread.
class FlushStepClock {
public:
    explicit FlushStepClock(std::int64_t& longestMicroseconds)
        : m_longest(longestMicroseconds), m_started(std::chrono::steady_clock::now()) {}
    ~FlushStepClock() {
        const auto spent =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_started);
        m_longest = std::max<std::int64_t>(m_longest, spent.count());
    }
    FlushStepClock(const FlushStepClock&) = delete;
    FlushStepClock& operator=(const FlushStepClock&) = delete;

private:
    std::int64_t& m_longest;
    std::chrono::steady_clock::time_point m_started;
};

}  // namespace

void ApplicationGUI::onSampleProgress(ResultUpdate update) { queueResultUpdate(std::move(update)); }

void ApplicationGUI::queueResultUpdate(ResultUpdate update) {
    // Counted as they arrive: the queue keeps only a sample's newest report,
    // and a point listed twice ends a fit for each entry.
    // A failed fit of a point listed twice may be followed by one that
    // finishes before the flush: it is counted before the newer report
    // takes its place in the queue.
    if (fitHasEnded(update.status)) {
        ++m_runDoneCount;
        m_runTally.fitEnded(update.sample, update.status);
    }
    const std::uint64_t sequence = m_pendingFrontSequence + m_pendingUpdates.size();
    // Only the newest pending report of a sample is ever applied; letting go
    // of the older one's contents now keeps the queue's memory to one set of
    // spectra per sample, however fast a sample improves.
    const auto [position, added] = m_pendingIndex.try_emplace(update.sample, sequence);
    if (!added) {
        ResultUpdate& older = m_pendingUpdates[position->second - m_pendingFrontSequence];
        // A later fit of a sample listed twice reports after its first fit
        // finished: that result is kept until the later report is applied.
        if (older.status == FitStatus::Finished && update.status != FitStatus::Finished) {
            m_supersededFinished.insert_or_assign(update.sample, older);
        }
        older.spectra.reset();
        older.elementSpectra.reset();
        // Swapped out rather than cleared: clear() keeps the bucket arrays.
        decltype(older.breakdown)().swap(older.breakdown);
        decltype(older.parameters)().swap(older.parameters);
        position->second = sequence;
    }
    m_pendingUpdates.push_back(std::move(update));
    if (!m_flushTimer) {
        m_flushTimer = new QTimer(this);
        m_flushTimer->setInterval(kFlushDelayMs);
        m_flushTimer->setSingleShot(true);
        connect(m_flushTimer, &QTimer::timeout, this, [this] {
            admitArrival(kResultFlushArrival, ArrivalGate::Repeats::NewestApplied, "flushResultUpdates",
                         [this] { flushResultUpdates(); });
        });
    }
    // A running timer is left alone, so steady reports never delay the flush.
    if (!m_flushTimer->isActive()) m_flushTimer->start();
}

void ApplicationGUI::flushResultUpdates() {
    if (m_flushTimer) m_flushTimer->stop();
    if (m_pendingUpdates.empty()) return;
    beginResultFlush();
    if (!m_flushSliceTimer) {
        m_flushSliceTimer = new QTimer(this);
        m_flushSliceTimer->setInterval(0);
        m_flushSliceTimer->setSingleShot(true);
        // A slice or the redraw due under a box waits for it like the flush.
        connect(m_flushSliceTimer, &QTimer::timeout, this, [this] {
            admitArrival(kFlushSliceArrival, ArrivalGate::Repeats::NewestApplied, "continueResultFlush",
                         [this] { continueResultFlush(); });
        });
    }
    // Armed first, so that a slice that fails leaves the rest to the next turn.
    m_flushSliceTimer->start();
    const FlushStepClock clock(m_longestFlushMicroseconds);
    applyResultUpdateSlice(m_flushSliceSamples);
}

void ApplicationGUI::continueResultFlush() {
    const FlushStepClock clock(m_longestFlushMicroseconds);
    // The redraw takes a turn of its own: it costs about as much as a slice.
    if (m_pendingFrontSequence == m_flushEndSequence) {
        // A redraw that fails is reported; it must not hold up the run's end.
        guarded("redrawAfterResultFlush", [this] { redrawAfterResultFlush(); });
        completeRunEndIfDue();
        return;
    }
    m_flushSliceTimer->start();
    applyResultUpdateSlice(m_flushSliceSamples);
}

void ApplicationGUI::drainResultUpdates() {
    // Reports a joined thread posted whose wake-up has not come yet belong
    // to this drain too.
    m_progressMailbox.deliver();
    if (m_flushTimer) m_flushTimer->stop();
    // A flush in progress may still owe its redraw, even with nothing left;
    // its next turn may be armed or wait at the gate.
    const bool flushInProgress = m_pendingFrontSequence != m_flushEndSequence || m_flushRedraws.applied;
    if (m_flushSliceTimer) m_flushSliceTimer->stop();
    if (!m_pendingUpdates.empty() || flushInProgress) {
        const FlushStepClock clock(m_longestFlushMicroseconds);
        beginResultFlush();
        applyResultUpdateSlice(std::numeric_limits<std::size_t>::max());
        guarded("redrawAfterResultFlush", [this] { redrawAfterResultFlush(); });
    }
    completeRunEndIfDue();
}

void ApplicationGUI::discardResultUpdates() {
    if (m_flushTimer) m_flushTimer->stop();
    if (m_flushSliceTimer) m_flushSliceTimer->stop();
    m_pendingUpdates.clear();
    m_pendingIndex.clear();
    m_pendingFrontSequence = 0;
    m_flushEndSequence = 0;
    m_flushRedraws = FlushRedraws{};
    // The run whose end waited for these reports is being replaced or cleared,
    // and with it the store its points' earlier results would go back to.
    m_runEndAfterFlush.reset();
    m_heldResults.clear();
    m_supersededFinished.clear();
}

void ApplicationGUI::beginResultFlush() {
    // A new flush (the redraw an earlier one still owes covers it too).
    if (m_flushEndSequence == m_pendingFrontSequence) m_heatmapCache.clear();
    // Reports that arrive while the flush goes on wait for the next one, so
    // a steady stream cannot keep one flush going for ever.
    m_flushEndSequence = m_pendingFrontSequence + m_pendingUpdates.size();
}

void ApplicationGUI::applyResultUpdateSlice(std::size_t maxSamples) {
    const std::string current = currentSampleText(m_ui.listWidget_samples).toStdString();
    const bool crossSectionShown = m_ui.comboBox && m_ui.comboBox->currentText() == QStringLiteral("Cross Section (2D)") &&
                                   (!m_ui.checkBox_3 || m_ui.checkBox_3->isChecked());

    std::size_t appliedSamples = 0;
    while (m_pendingFrontSequence < m_flushEndSequence && appliedSamples < maxSamples) {
        ResultUpdate update = std::move(m_pendingUpdates.front());
        m_pendingUpdates.pop_front();
        const std::uint64_t sequence = m_pendingFrontSequence++;
        const auto newest = m_pendingIndex.find(update.sample);
        // An older report of a sample that reported again is left out.
        if (newest == m_pendingIndex.end() || newest->second != sequence) continue;
        m_pendingIndex.erase(newest);
        std::optional<ResultUpdate> finishedBefore;
        if (const auto finished = m_supersededFinished.find(update.sample); finished != m_supersededFinished.end()) {
            finishedBefore = std::move(finished->second);
            m_supersededFinished.erase(finished);
        }
        // The user deleted the sample while its fit went on.
        if (m_deletedDuringRun.count(update.sample) != 0) continue;
        if (finishedBefore) applyResultUpdate(*finishedBefore);
        applyResultUpdate(update);
        m_flushRedraws.heatmap = m_flushRedraws.heatmap || crossSectionShown;
        m_flushRedraws.currentSample = m_flushRedraws.currentSample || (!current.empty() && current == update.sample);
        m_flushRedraws.applied = true;
        ++appliedSamples;
    }
    // The bar follows every slice. Any report may change it: a later fit of
    // a point listed twice takes both its entries out of Finished until it ends.
    if (appliedSamples > 0) {
        recountFinishedSamples();
        updateProgressBar();
    }
}

void ApplicationGUI::applyResultUpdate(const ResultUpdate& update) {
    if (endsUnfinished(update.status)) {
        applyUnfinishedFit(update);
        return;
    }
    if (m_repository) {
        // Until the project is saved, only the store holds this result.
        m_resultsUnsaved = true;
        ResultEntry entry;
        entry.status = update.status;
        entry.chi2 = update.chi2;
        entry.breakdown = update.breakdown;
        entry.evalCount = update.evaluations;
        entry.elapsedSeconds = update.elapsedSeconds;
        entry.parameters = update.parameters;
        storeAt(*m_repository, update.sample, std::move(entry), samplePosition(update.sample));
        if (m_layerModel) {
            std::unordered_map<std::string, double> values = m_layerStartValues;
            for (const auto& [name, value] : update.parameters) {
                if (auto found = values.find(name); found != values.end()) found->second = value;
            }
            m_repository->updateLayerCache(update.sample, values, *m_layerModel, m_layerStartValues);
        }
    }
    if (update.spectra) {
        // Of the run's settings, which are a Fit Samples dialog's and not
        // the project's when that changed what a simulation reads: those
        // spectra are not the point's, and it has its own worked out.
        const bool elements = update.elementSpectra && !update.elementSpectra->empty();
        if (!keepPointSpectra(PointSpectra{update.spectra, elements ? update.elementSpectra : nullptr,
                                           update.spectraOrigin})) {
            std::lock_guard<std::mutex> lock(m_cacheMutex);
            m_simulatedSpectraCache.erase(update.sample);
        }
    }
    if (update.status != FitStatus::Finished) return;
    // The sample holds this result while a later fit of it goes on.
    if (m_repository) {
        if (const auto stored = m_repository->get(update.sample); stored && *stored) {
            HeldResult& held = m_heldResults[update.sample];
            held.entry = *stored;
            held.finishedThisRun = true;
            std::lock_guard<std::mutex> lock(m_cacheMutex);
            const auto spectra = m_simulatedSpectraCache.find(update.sample);
            held.spectra = spectra != m_simulatedSpectraCache.end() ? std::optional(spectra->second) : std::nullopt;
        }
    }
}

void ApplicationGUI::applyUnfinishedFit(const ResultUpdate& update) {
    // A sample that holds a finished fit keeps it: the result it had before
    // the run when the abort cut its fit off, and the run's own earlier fit
    // of it (a point listed twice) however its later fit ended.
    if (const auto held = m_heldResults.find(update.sample); held != m_heldResults.end()) {
        const bool finished = held->second.entry && held->second.entry->status == FitStatus::Finished;
        if (finished && (update.status == FitStatus::Aborted || held->second.finishedThisRun)) {
            restoreHeldResult(update.sample, held->second);
            return;
        }
    }
    // Otherwise the sample has no value of any fit: neither the chi-square,
    // parameters and spectra of the fit that did not finish, nor those of a
    // fit before it. Its views then show the project's start values, and
    // Calculate Spectrum and Export states compute from them. The work the
    // fit did is still told.
    if (m_repository) {
        m_resultsUnsaved = true;
        ResultEntry entry;
        entry.status = update.status;
        entry.chi2 = std::numeric_limits<double>::infinity();
        entry.evalCount = update.evaluations;
        entry.elapsedSeconds = update.elapsedSeconds;
        storeAt(*m_repository, update.sample, std::move(entry), samplePosition(update.sample));
    }
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_simulatedSpectraCache.erase(update.sample);
}

void ApplicationGUI::restoreHeldResult(const std::string& sample, const HeldResult& held) {
    if (!m_repository || !held.entry) return;
    m_repository->addOrUpdate(sample, *held.entry);
    // The point holds the result it held before: a row of the file that
    // saves write as read stays so under the entry that gives it back.
    if (const auto read = m_rowsAsRead.find(sample);
        read != m_rowsAsRead.end() && read->second.sequence == held.entry->sequence) {
        if (const auto stored = m_repository->get(sample); stored && *stored) read->second.sequence = (*stored)->sequence;
    }
    if (m_layerModel) m_repository->updateLayerCache(sample, held.entry->parameters, *m_layerModel, m_layerStartValues);
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    if (held.spectra) {
        m_simulatedSpectraCache[sample] = *held.spectra;
    } else {
        m_simulatedSpectraCache.erase(sample);
    }
}

void ApplicationGUI::redrawAfterResultFlush() {
    const FlushRedraws redraws = m_flushRedraws;
    m_flushRedraws = FlushRedraws{};
    const QString currentSample = currentSampleText(m_ui.listWidget_samples);
    if (redraws.applied && isFitStatusView()) updateFitStatusMap();
    if (redraws.heatmap) updateCrossSectionHeatmap();
    if (redraws.applied) updatePieChart(QString());
    if (redraws.currentSample && !currentSample.isEmpty()) {
        updateResultsTable(currentSample);
        updateParameterTable(currentSample);
        updateSpectrumViewer(currentSample, m_ui.comboBox_3 ? m_ui.comboBox_3->currentText() : QString());
        if (m_ui.comboBox && m_ui.comboBox->currentText() == QStringLiteral("Point (1D)")) {
            updateDepthProfilePlot(currentSample);
        }
    }
}

void ApplicationGUI::updateRunStatus() {
    if (!m_analysisRunning) return;
    const qint64 run = m_runTimer.elapsed();
    const qint64 window = m_speedWindowTimer.elapsed();
    const std::uint64_t count = getSimulatorEvalCount();
    if (window / 1000.0 >= 15.0) {
        m_currentSpeed = static_cast<double>(count - m_speedWindowStartCount) / (window / 1000.0);
        m_speedWindowStartCount = count;
        m_speedWindowTimer.restart();
    }
    if (run / 1000.0 > 0.0) m_averageSpeed = static_cast<double>(count) / (run / 1000.0);
    if (m_ui.label_time) m_ui.label_time->setText(QString::fromStdString(elapsedText(run)));
    if (m_ui.label_eta) {
        const int remainingFits = std::max(0, static_cast<int>(m_runSamples.size()) - m_runDoneCount);
        const std::string eta =
            remainingHoursText(m_evalsPerSampleEstimate, remainingFits, m_currentSpeed, m_averageSpeed);
        m_ui.label_eta->setText(eta.empty() ? QStringLiteral(" --") : QString::fromStdString(eta));
    }
    if (m_ui.statusText) {
        m_ui.statusText->setText(QStringLiteral("%1. Current and average analysis speed: (%2 , %3) spectra/s")
                                     .arg(m_liveMode ? QStringLiteral("Live analysis is running")
                                                     : QStringLiteral("Analysis is running"))
                                     .arg(m_currentSpeed, 0, 'f', 2)
                                     .arg(m_averageSpeed, 0, 'f', 2));
    }
}

void ApplicationGUI::tellInStatusLine(const QString& text) {
    takeStatusLine();
    if (m_ui.statusText) m_ui.statusText->setText(text);
}

void ApplicationGUI::resetRunStatusTexts() {
    if (m_ui.statusText) m_ui.statusText->setText(QStringLiteral("Ready."));
    if (m_ui.label_time) m_ui.label_time->setText(QStringLiteral("00:00:00"));
    if (m_ui.label_eta) m_ui.label_eta->setText(QStringLiteral(" --"));
}

void ApplicationGUI::updateProgressBar() {
    QProgressBar* progress = m_ui.progressBar;
    if (!progress) return;
    progress->setRange(0, 100);
    progress->setValue(progressPercent(m_finishedSamples, m_totalSamples));
}

}  // namespace dorvane
