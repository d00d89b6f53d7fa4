/*
 * Resets the window's session at two depths. clearProject drops the configuration, samples, caches
 * and results and returns the window to an untitled project. clearResults keeps the configuration
 * and sample list but replaces the result store and everything drawn from it. Both first stop
 * background work that could still write into what is being dropped, such as live polling, the
 * solver or its worker thread, and the heatmap watcher. Only then do they clear caches and rebuild
 * the views from the emptied state. clearDrawnResults serves both, and its flag decides whether
 * the measured spectrum curve goes too.
 */
#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "core/SimulatorEvalCounter.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/SampleDotsCurve.h"
#include "gui/analysis/SelectedSampleRing.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <qwt_plot.h>
#include <qwt_plot_item.h>

namespace dorvane {

// Nothing is stopped or cleared unless mayDropUnsavedWork agrees, given the user's choice and a
// callback that saves before dropping.
void ApplicationGUI::clearProject() {
    QString text = QStringLiteral("This will remove all loaded samples, cached spectra, and fit results from the current session.");
    if (m_analysisRunning) text += QStringLiteral("\nAn analysis is currently running and will be aborted.");
    QMessageBox box(QMessageBox::Question, QStringLiteral("Clear Project"), text, QMessageBox::NoButton, this);
    const UnsavedChoice choice =
        askBeforeDroppingProject(box, QStringLiteral("Yes clears the project without saving them."));
    if (!mayDropUnsavedWork(choice, [this] { return saveBeforeDroppingProject(); })) return;
    // Otherwise the next poll would write the folder's files into the new project.
    stopLiveAnalysis();
    // A running analysis is ended through abortAnalysis. Otherwise a solver left from an earlier
    // run is asked to stop and released, so it cannot outlive the repository replaced below.
    if (m_analysisRunning) {
        abortAnalysis();
    } else if (m_solver) {
        m_solver->requestStop();
        m_solver.reset();
    }
    forgetRunsOfReplacedProject();
    if (m_statusTimer) m_statusTimer->stop();
    if (m_autosaveTimer) m_autosaveTimer->stop();
    // Cancelling and then waiting means no heatmap computation can finish after the caches below
    // are cleared and fill them again with the old project's maps.
    if (m_heatmapWatcher.isRunning()) {
        m_heatmapWatcher.cancel();
        m_heatmapWatcher.waitForFinished();
    }

    // These counters are zeroed even after an abort, so the next run's progress and speed figures
    // start from nothing.
    m_analysisRunning = false;
    m_abortRequested = false;
    m_countedSamples.clear();
    m_totalSamples = 0;
    m_finishedSamples = 0;
    m_averageSpeed = 0.0;
    m_speedWindowStartCount = 0;
    m_currentSpeed = 0.0;
    m_heatmapGeneration = 0;
    m_runTimer.invalidate();
    m_speedWindowTimer.invalidate();
    resetSimulatorEvalCounter();

    if (QProgressBar* progress = m_ui.progressBar) {
        progress->setMaximum(1);
        progress->setValue(0);
    }
    resetRunStatusTexts();
    if (m_ui.textEdit_status) m_ui.textEdit_status->clear();
    if (m_ui.pushButton_stop) m_ui.pushButton_stop->setEnabled(false);
    if (m_ui.actionAbort_Analysis) m_ui.actionAbort_Analysis->setEnabled(false);

    {
        // The simulated-spectra cache is guarded by m_cacheMutex, so it is cleared under the lock.
        // The caches below are cleared without it.
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_simulatedSpectraCache.clear();
    }
    m_positionCache.clear();
    m_measuredSpectrumCache.clear();
    m_heatmapCache.clear();

    m_heatmapBounds = QRectF();
    m_mapSamplePoints.clear();
    m_selectedSample.clear();
    m_chosenElements.clear();
    m_heatmapColorMin.reset();
    m_heatmapColorMax.reset();
    m_fitStatusPoints.clear();
    m_colorBarWidgets.clear();
    m_settings.viewerExcludedPoints.clear();
    m_excludedSamples.clear();

    // true also removes the measured spectrum curve, because the samples it was read for are gone.
    clearDrawnResults(true);

    // The repository is assigned before the config. The old repository is then destroyed while the
    // old config it was built over still exists, and the new one points into the new config.
    auto config = std::make_unique<InputConfig>();
    auto repository = std::make_unique<ResultRepository>(config.get());
    m_repository = std::move(repository);
    m_config = std::move(config);
    m_rowsAsRead.clear();
    m_rowsWithoutSample.clear();
    forgetPointSimulations();

    // Selectors and plots are rebuilt from the now empty configuration and repository.
    reloadSampleList();
    populateMethodSelector();
    populateQuantitySelector();
    updatePieChart(QString());
    updateFitStatusMap();
    // The maps' titles and colour bars were of the old project.
    if (isCrossSectionView()) updateCrossSectionHeatmap();

    // The window ends as an unsaved "Untitled" project with no changes marked and no export folder
    // or project file remembered.
    m_projectPath = "Untitled";
    m_exportFolder.clear();
    m_modified = false;
    m_resultsUnsaved = false;
    m_projectFileOnDisk.reset();
    updateWindowTitle();
    setRunControlsEnabled(true);
}

// Only the results go. The configuration, sample list and measured spectra stay.
void ApplicationGUI::clearResults() {
    const auto refuseWhileRunning = [this] {
        QMessageBox::warning(this, QStringLiteral("Clear Results"),
                             QStringLiteral("Please abort the running analysis before clearing results."));
    };
    if (m_analysisRunning) {
        refuseWhileRunning();
        return;
    }
    if (QMessageBox::question(this, QStringLiteral("Clear Results"),
                              QStringLiteral("This removes all stored fit results, simulated spectra, and cached "
                                             "heatmaps.\nAre you sure you want to proceed?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    // Nothing starts a run under the question, but the answer is for a
    // project without one.
    if (m_analysisRunning) {
        refuseWhileRunning();
        return;
    }
    // Live batches would keep writing results into the cleared store.
    if (m_liveMode) stopLiveAnalysis();
    if (m_heatmapWatcher.isRunning()) {
        m_heatmapWatcher.cancel();
        m_heatmapWatcher.waitForFinished();
    }
    // The solver reads the store it was built over; it must not outlive it.
    if (m_worker.joinable()) m_worker.join();
    m_solver.reset();
    // Reports the ended run posted but the GUI thread has not taken yet would
    // land in the new store.
    m_progressMailbox.discard();
    // The fresh store is built over the configuration that is kept.
    m_repository = std::make_unique<ResultRepository>(m_config.get());
    m_rowsAsRead.clear();
    m_rowsWithoutSample.clear();
    forgetPointSimulations();
    discardResultUpdates();

    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_simulatedSpectraCache.clear();
    }
    m_heatmapCache.clear();
    m_mapSamplePoints.clear();
    m_heatmapBounds = QRectF();
    m_heatmapColorMin.reset();
    m_heatmapColorMax.reset();

    if (QProgressBar* progress = m_ui.progressBar) {
        progress->setMaximum(1);
        progress->setValue(0);
    }
    tellInStatusLine(QStringLiteral("Results cleared."));

    // false keeps the measured spectrum, since the samples it belongs to are still loaded.
    clearDrawnResults(false);
    if (QTableWidget* table = m_ui.tableWidget_2) {
        table->clearContents();
        table->setRowCount(0);
    }

    updatePieChart(QString());
    updateFitStatusMap();
    // Only the view currently selected in the combo box is redrawn. The mode is recognised by its
    // display text.
    if (m_ui.comboBox && m_ui.comboBox->currentText() == QStringLiteral("Cross Section (2D)")) updateCrossSectionHeatmap();
    // The sample shown stays, now without a result: its profile and values
    // are the project's own again, as for a sample not yet fitted.
    const QListWidget* list = m_ui.listWidget_samples;
    const QString shown = list && list->currentItem() ? list->currentItem()->text() : QString();
    if (m_ui.comboBox && m_ui.comboBox->currentText() == QStringLiteral("Point (1D)")) updateDepthProfilePlot(shown);
    // An empty name means no sample is current, so there is no table to refill.
    if (!shown.isEmpty()) {
        updateResultsTable(shown);
        updateParameterTable(shown);
    }
}

void ApplicationGUI::clearDrawnResults(bool includingMeasuredSpectrum) {
    removeSpectrumCurves(includingMeasuredSpectrum);
    for (const QPointer<PlotWidget>& plot : m_heatmapPlots) {
        if (!plot || !plot->plot()) continue;
        SampleDotsCurve::removeFrom(*plot->plot());
        SelectedSampleRing::removeFrom(*plot->plot());
        plot->plot()->detachItems(QwtPlotItem::Rtti_PlotSpectrogram, true);
        plot->plot()->replot();
    }
    if (m_piePlot) {
        m_piePlot->detachItems(QwtPlotItem::Rtti_PlotItem, true);
        m_piePlot->replot();
    }
}

}  // namespace dorvane
