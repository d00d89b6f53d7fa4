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

#include <chrono>
#include <vector>

namespace dorvane {

namespace {

constexpr int kFlushDelayMs = 5000;
// Far above any map's sample count; only a runaway stream of names reaches it.
constexpr std::size_t kSpectraCacheLimit = 10000000;

template <typename Cache>
void makeRoomFor(Cache& cache) {
    if (cache.size() >= kSpectraCacheLimit) cache.erase(cache.begin());
}

}  // namespace

void ApplicationGUI::onSampleProgress(ResultUpdate update) { queueResultUpdate(std::move(update)); }

void ApplicationGUI::queueResultUpdate(ResultUpdate update) {
    // Only the newest pending report of a sample is ever applied; letting go
    // of the older one's spectra now keeps the queue's memory to one set of
    // spectra per sample, however fast a sample improves.
    const auto [position, added] = m_pendingIndex.try_emplace(update.sample, m_pendingUpdates.size());
    if (!added) {
        ResultUpdate& older = m_pendingUpdates[position->second];
        older.spectra.reset();
        older.elementSpectra.reset();
        position->second = m_pendingUpdates.size();
    }
    m_pendingUpdates.push_back(std::move(update));
    if (!m_flushTimer) {
        m_flushTimer = new QTimer(this);
        m_flushTimer->setInterval(kFlushDelayMs);
        m_flushTimer->setSingleShot(true);
        connect(m_flushTimer, &QTimer::timeout, this,
                [this] { guarded("flushResultUpdates", [this] { flushResultUpdates(); }); });
    }
    // A running timer is left alone, so steady reports never delay the flush.
    if (!m_flushTimer->isActive()) m_flushTimer->start();
}

void ApplicationGUI::flushResultUpdates() {
    if (m_flushTimer) m_flushTimer->stop();
    if (m_pendingUpdates.empty()) return;
    const auto started = std::chrono::steady_clock::now();

    m_heatmapCache.clear();
    std::vector<ResultUpdate> updates(std::make_move_iterator(m_pendingUpdates.begin()),
                                      std::make_move_iterator(m_pendingUpdates.end()));
    m_pendingUpdates.clear();
    const std::unordered_map<std::string, std::size_t> newest = std::move(m_pendingIndex);
    m_pendingIndex.clear();

    const QString currentSample =
        m_ui.listWidget_samples && m_ui.listWidget_samples->currentItem() ? m_ui.listWidget_samples->currentItem()->text()
                                                                         : QString();
    const std::string current = currentSample.toStdString();
    std::unordered_map<std::string, double> baseValues;
    if (m_layerModel) baseValues = m_layerModel->parameters;

    bool heatmapChanged = false;
    bool currentChanged = false;
    bool progressChanged = false;
    bool applied = false;
    const bool crossSectionShown = m_ui.comboBox && m_ui.comboBox->currentText() == QStringLiteral("Cross Section (2D)") &&
                                   (!m_ui.checkBox_3 || m_ui.checkBox_3->isChecked());
    for (std::size_t index = 0; index < updates.size(); ++index) {
        ResultUpdate& update = updates[index];
        if (newest.at(update.sample) != index) continue;
        if (m_repository) {
            ResultEntry entry;
            entry.status = update.status;
            entry.chi2 = update.chi2;
            entry.breakdown = update.breakdown;
            entry.evalCount = update.evaluations;
            entry.elapsedSeconds = update.elapsedSeconds;
            entry.parameters = update.parameters;
            const auto [x, y] = samplePosition(update.sample);
            entry.x = x;
            entry.y = y;
            m_repository->setPosition(update.sample, x, y);
            m_repository->addOrUpdate(update.sample, entry);
            if (m_layerModel) {
                std::unordered_map<std::string, double> values = baseValues;
                for (const auto& [name, value] : update.parameters) {
                    if (auto found = values.find(name); found != values.end()) found->second = value;
                }
                m_repository->updateLayerCache(update.sample, values, *m_layerModel, baseValues);
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_cacheMutex);
            makeRoomFor(m_simulatedSpectraCache);
            makeRoomFor(m_elementSpectraCache);
            if (update.spectra) m_simulatedSpectraCache[update.sample] = update.spectra;
            if (update.elementSpectra && !update.elementSpectra->empty()) {
                m_elementSpectraCache[update.sample] = update.elementSpectra;
            }
        }
        heatmapChanged = heatmapChanged || crossSectionShown;
        currentChanged = currentChanged || (!current.empty() && current == update.sample);
        if (update.status == FitStatus::Finished) {
            if (m_finishedThisRun.insert(update.sample).second) {
                ++m_runDoneCount;
                ++m_finishedSamples;
            }
            progressChanged = true;
        }
        applied = true;
    }

    if (applied && isFitStatusView()) updateFitStatusMap();
    if (heatmapChanged) updateCrossSectionHeatmap();
    if (applied) updatePieChart(QString());
    if (currentChanged) {
        updateResultsTable(currentSample);
        updateParameterTable(currentSample);
        updateSpectrumViewer(currentSample, m_ui.comboBox_3 ? m_ui.comboBox_3->currentText() : QString());
        if (m_ui.comboBox && m_ui.comboBox->currentText() == QStringLiteral("Point (1D)")) {
            updateDepthProfilePlot(currentSample);
        }
    }
    if (progressChanged) updateProgressBar();

    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    m_longestFlushMicroseconds = std::max<std::int64_t>(m_longestFlushMicroseconds, spent.count());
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
        const std::string eta = remainingHoursText(m_evalsPerSampleEstimate, std::max(0, m_runSampleCount - m_runDoneCount),
                                                   m_currentSpeed, m_averageSpeed);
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

void ApplicationGUI::updateProgressBar() {
    QProgressBar* progress = m_ui.progressBar;
    if (!progress) return;
    progress->setRange(0, 100);
    progress->setValue(progressPercent(m_finishedSamples, m_totalSamples));
}

}  // namespace dorvane
