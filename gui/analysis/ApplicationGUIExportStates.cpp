#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "core/StateFileExport.h"
#include "gui/analysis/SampleChi2Computation.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/shell/RunOnPool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>

#include <functional>
#include <iostream>
#include <memory>
#include <utility>

namespace dorvane {

struct ApplicationGUI::Chi2Finish {
    QFutureWatcher<SampleChi2Outcome>* watcher = nullptr;
    // Closing the window deletes the dialog with its other children.
    QPointer<QProgressDialog> dialog;
    bool showErrors = true;
    bool applyResult = false;
    Chi2Done done;
    // Told instead of done when the calculation was called off: the project
    // was replaced or cleared, or the window closes.
    std::function<void()> calledOff;
    QString sample;
    SpectraOrigin origin;  // what the calculation's copies of the project and the point's values give
    std::shared_ptr<CalculationStop> stop;
};

// The points of one state export, computed one after another. Each step's
// completion function holds the chain; the chain holds no function, so it
// ends with the last step.
struct ApplicationGUI::StateExportChain {
    QStringList names;
    int counter = 0;
    QString folder;
    // The state files of each point computed so far, in the order of names.
    std::vector<StateFileExport> exports;
};

void ApplicationGUI::computeChi2ForSampleAsync(const QString& sample, const QString& progressText, bool showErrors,
                                               bool applyResult, const QString& stateFolder, Chi2Done done,
                                               std::function<void()> calledOff) {
    if (!m_config) {
        SampleChi2Outcome failed;
        failed.sample = sample.toStdString();
        failed.error = "No configuration available.";
        if (done) done(failed);
        if (showErrors) QMessageBox::warning(this, QStringLiteral("Chi2 failed"), QString::fromStdString(failed.error));
        return;
    }
    if (!m_repository) m_repository = std::make_unique<ResultRepository>(m_config.get());
    auto config = std::make_shared<InputConfig>();
    config->copyFrom(*m_config);
    std::vector<std::pair<std::string, double>> stored;
    if (const auto entry = m_repository->get(sample.toStdString()); entry && *entry && !(*entry)->parameters.empty()) {
        stored.assign((*entry)->parameters.begin(), (*entry)->parameters.end());
    }
    const SpectraOrigin origin = spectraWantedFor(sample.toStdString());
    auto stop = std::make_shared<CalculationStop>();

    auto* dialog = new QProgressDialog(progressText, QString(), 0, 0, this);
    dialog->setMinimumDuration(0);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setCancelButton(nullptr);
    dialog->setWindowTitle(QStringLiteral("Please wait"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();

    auto* watcher = new QFutureWatcher<SampleChi2Outcome>(this);
    Chi2Finish finish{watcher, dialog, showErrors, applyResult, std::move(done), std::move(calledOff), sample, origin, stop};
    connect(watcher, &QFutureWatcherBase::finished, this, [this, finish = std::move(finish)] {
        guarded("onChi2Computed", [this, &finish] { onChi2Computed(finish); });
    });
    const QFuture<SampleChi2Outcome> work =
        runOnPool([config = std::move(config), stored = std::move(stored), elementSpectra = origin.simulation.elementSpectra,
                   name = sample.toStdString(), folder = stateFolder.toStdString(), stop] {
            return computeSampleChi2(*config, name, stored, elementSpectra, folder, stop.get());
        });
    watcher->setFuture(work);
    m_calculations.add(work, stop);
}

void ApplicationGUI::onChi2Computed(const Chi2Finish& finish) {
    finish.watcher->deleteLater();
    if (finish.dialog) finish.dialog->close();
    // Taken back through the hand-over also when it is not used: the
    // watcher destroys it.
    const SampleChi2Outcome outcome = poolResult(finish.watcher->future());
    // Whatever it made, or failed with, is of a project no longer shown.
    if (finish.stop->requested()) {
        if (finish.calledOff) finish.calledOff();
        return;
    }
    if (!outcome.ok) {
        // The caller's views (the status line) are brought up to date before the box says why.
        if (finish.done) finish.done(outcome);
        const QString failure = QString::fromStdString(outcome.error);
        if (finish.showErrors && !failure.isEmpty()) QMessageBox::warning(this, QStringLiteral("Chi2 failed"), failure);
        return;
    }
    if (finish.applyResult) {
        // The calculation draws the spectrum of the stored parameters; the
        // point's record (evaluations, status, chi-square, parameters) stays
        // as its fit left it, and so does what a save writes. A run, a
        // deletion or a Save of the settings meanwhile may have made it the
        // spectrum of another result or model.
        if (outcome.spectra && !keepPointSpectra(PointSpectra{outcome.spectra, outcome.elementSpectra, finish.origin})) {
            tellInStatusLine(QStringLiteral("Spectrum of %1 not drawn: its values or settings changed while it was "
                                            "calculated.")
                                 .arg(finish.sample));
        } else {
            tellInStatusLine(QStringLiteral("Spectrum of %1 calculated: χ² = %2")
                                 .arg(finish.sample, QString::number(outcome.chi2, 'g', 6)));
        }
        updateSpectrumViewer(finish.sample, m_ui.comboBox_3 ? m_ui.comboBox_3->currentText() : QString());
    }
    if (finish.done) finish.done(outcome);
}

void ApplicationGUI::calculateSelectedSampleChi2() {
    if (!m_config) return;
    if (!m_repository) m_repository = std::make_unique<ResultRepository>(m_config.get());
    QListWidget* list = m_ui.listWidget_samples;
    if (list && list->currentItem()) {
        computeChi2ForSampleAsync(list->currentItem()->text(), QStringLiteral("Calculating χ²..."), true, true,
                                  QString(), Chi2Done());
    } else {
        QMessageBox::information(this, QStringLiteral("Info"), QStringLiteral("Please select a sample first."));
    }
}

void ApplicationGUI::exportSampleStates(const QString& sample) {
    if (sample.isEmpty()) return;
    if (!m_repository) {
        QMessageBox::information(this, QStringLiteral("Export states"), QStringLiteral("No results available for export."));
        return;
    }
    QListWidget* list = m_ui.listWidget_samples;
    if (!list) return;
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose Folder to Export States"),
                                                             exportStartFolder(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    // Made by the rule every run's state files go by: the folder chosen may
    // have been removed, or a file put in its place, since the dialog listed it.
    const std::string unmade = createStateFileFolder(folder.toStdString());
    if (!unmade.empty()) {
        QMessageBox::warning(this, QStringLiteral("Export states"), QString::fromStdString(unmade));
        return;
    }
    if (!m_config) {
        QMessageBox::warning(this, QStringLiteral("Export states"), QStringLiteral("No configuration available."));
        return;
    }
    auto chain = std::make_shared<StateExportChain>();
    chain->folder = folder;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected()) chain->names << list->item(row)->text();
    }
    if (chain->names.isEmpty() && list->currentItem()) chain->names << list->currentItem()->text();
    if (chain->names.isEmpty()) return;
    exportNextSampleState(chain);
}

void ApplicationGUI::exportNextSampleState(const std::shared_ptr<StateExportChain>& chain) {
    const QString progress = QStringLiteral("Calculating χ² and exporting states (%1/%2)...")
                                 .arg(chain->counter + 1)
                                 .arg(chain->names.size());
    // Called off, the export ends where it is: the Message view says how
    // far it came.
    const auto calledOff = [chain] {
        const std::string summary =
            stateFileSummary(chain->exports, chain->folder.toStdString(), "the Message view names each");
        std::cout << "[Export states] Called off with its project after " << chain->exports.size() << " of "
                  << chain->names.size() << " points." << (summary.empty() ? "" : " ") << summary << std::endl;
    };
    // A point that fails is named with the others when the export ends: a
    // box per point would stop the export at each.
    computeChi2ForSampleAsync(chain->names.at(chain->counter), progress, false, false, chain->folder,
                              [this, chain](const SampleChi2Outcome& outcome) {
                                  // The Message view names every file not written, as at the end of a run.
                                  if (!outcome.ok) {
                                      std::cout << "[Export states] " << chain->names.at(chain->counter).toStdString()
                                                << ": " << outcome.error << std::endl;
                                  }
                                  chain->exports.push_back(outcome.states);
                                  ++chain->counter;
                                  if (chain->counter < chain->names.size()) {
                                      exportNextSampleState(chain);
                                      return;
                                  }
                                  finishStateExport(*chain);
                              },
                              calledOff);
}

void ApplicationGUI::finishStateExport(const StateExportChain& chain) {
    // The next export starts beside the folder chosen, where another one can be made.
    m_exportFolder = QFileInfo(chain.folder).absolutePath();
    m_settings.lastSaveFolder = m_exportFolder.toStdString();
    m_settings.lastFolder = m_settings.lastSaveFolder;
    // Summed up as a run sums up its state files, in the same words.
    const std::string summary =
        stateFileSummary(chain.exports, chain.folder.toStdString(), "the Message view names each");
    // The status line says it before the box does, and after it is closed.
    tellInStatusLine(QString::fromStdString(summary));
    if (allStateFilesWritten(chain.exports)) return;
    std::vector<std::string> points;
    for (const QString& name : chain.names) points.push_back(name.toStdString());
    QStringList lines;
    for (const std::string& line : stateFileFailureLines(chain.exports, points)) lines << QString::fromStdString(line);
    warnWithLeftOut(this, QStringLiteral("Export states"), QString::fromStdString(summary), {{QString(), lines}});
}

}  // namespace dorvane
