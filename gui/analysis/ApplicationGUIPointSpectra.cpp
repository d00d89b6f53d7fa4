#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "core/SampleName.h"
#include "gui/analysis/SampleChi2Computation.h"
#include "gui/shell/ProjectFile.h"
#include "gui/shell/RunOnPool.h"
#include "gui/shell/WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QListWidget>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <utility>

namespace dorvane {

struct ApplicationGUI::PointSimulated {
    PointSpectrumSimulations::Job job;
    SampleChi2Outcome outcome;
};

namespace {

bool allCountsFinite(const MethodSpectra& spectra) {
    for (const auto& [method, counts] : spectra) {
        for (double count : counts) {
            if (!std::isfinite(count)) return false;
        }
    }
    return true;
}

// Why the calculation gave no spectra to draw; empty when it gave them.
std::string simulationShortfall(const SampleChi2Outcome& outcome) {
    if (!outcome.ok) return outcome.error.empty() ? std::string("unknown error") : outcome.error;
    if (!outcome.spectra || outcome.spectra->empty()) return "the simulator returned no spectrum";
    if (!allCountsFinite(*outcome.spectra)) {
        return outcome.failure.empty() ? std::string("the simulation failed") : outcome.failure;
    }
    return {};
}

}  // namespace

void ApplicationGUI::forgetPointSimulations() {
    m_pointSimulations.forget();
    // A new store comes with the settings of the project it is of.
    noteSimulationSettings();
}

void ApplicationGUI::noteSimulationSettings() {
    m_simulationFingerprint = m_config ? simulationFingerprint(*m_config) : std::string();
    m_pointSimulations.keepOnlyMadeWith(wantedSimulation());
}

SimulationSettings ApplicationGUI::wantedSimulation() const {
    return {m_simulationFingerprint, m_ui.checkBox_5 && m_ui.checkBox_5->isChecked()};
}

void ApplicationGUI::simulateShownPoint(const QString& sample) {
    if (m_analysisRunning || m_liveMode || !m_config || !m_repository) return;
    const std::string name = sample.toStdString();
    const auto entry = m_repository->get(name);
    if (!entry || !*entry || !PointSpectrumSimulations::simulates(**entry)) return;
    const SimulationSettings wanted = wantedSimulation();
    {
        const std::lock_guard<std::mutex> lock(m_cacheMutex);
        const auto held = m_simulatedSpectraCache.find(name);
        if (held != m_simulatedSpectraCache.end() && held->second.madeWith.serves(wanted)) return;
    }
    std::optional<PointSpectrumSimulations::Job> job =
        m_pointSimulations.start(name, PointSpectrumSimulations::valuesOf(**entry), wanted);
    if (!job) return;
    // The pool works on copies: the window may open another project, change
    // its settings, or close, before the spectra arrive.
    auto config = std::make_shared<InputConfig>();
    config->copyFrom(*m_config);
    auto* watcher = new QFutureWatcher<SampleChi2Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job = *job] {
        guarded("simulateShownPoint", [this, watcher, &job] {
            watcher->deleteLater();
            PointSimulated arrival{job, poolResult(watcher->future())};
            admitArrival(kPointSimulatedArrival, ArrivalGate::Repeats::EachApplied, "takePointSimulated",
                         [this, arrival = std::move(arrival)] { takePointSimulated(arrival); });
        });
    });
    const QFuture<SampleChi2Outcome> work = runOnPool(
        [config = std::move(config), name, values = job->values, elementSpectra = wanted.elementSpectra,
         stop = job->stop] { return computeSampleChi2(*config, name, values, elementSpectra, std::string(), stop.get()); });
    watcher->setFuture(work);
    m_pointSimulationWork.erase(std::remove_if(m_pointSimulationWork.begin(), m_pointSimulationWork.end(),
                                               [](const QFuture<void>& ended) { return ended.isFinished(); }),
                                m_pointSimulationWork.end());
    m_pointSimulationWork.emplace_back(work);
}

void ApplicationGUI::takePointSimulated(const PointSimulated& arrival) {
    // Whatever it was of, the calculation has ended and the next may start.
    const bool taken = m_pointSimulations.finish(arrival.job);
    const std::string& name = arrival.job.sample;
    // Kept only while the point still holds the result they were made of,
    // and the project the settings they were made with: a run, a fit of this
    // sample, a deletion or a Save of the settings may have replaced either
    // meanwhile. A calculation called off made nothing to keep.
    const auto entry = taken && m_repository ? m_repository->get(name) : std::nullopt;
    const bool current = entry && *entry && PointSpectrumSimulations::simulates(**entry) &&
                         PointSpectrumSimulations::valuesOf(**entry) == arrival.job.values &&
                         arrival.job.settings.sameSettings(wantedSimulation());
    if (current) {
        const std::string shortfall = simulationShortfall(arrival.outcome);
        if (shortfall.empty()) {
            const std::lock_guard<std::mutex> lock(m_cacheMutex);
            m_simulatedSpectraCache[name] =
                PointSpectra{arrival.outcome.spectra, arrival.outcome.elementSpectra, arrival.job.settings};
        } else {
            m_pointSimulations.fail(arrival.job, shortfall);
            std::cout << "[Spectrum Viewer] The simulated spectrum of " << printableSampleName(name)
                      << " could not be calculated: " << shortfall << std::endl;
        }
    }
    // The point shown now gets what came, or waited for this calculation to
    // end to have its own worked out.
    const QString shown = currentItemText(m_ui.listWidget_samples);
    if (!shown.isEmpty()) updateSpectrumViewer(shown, m_ui.comboBox_3 ? m_ui.comboBox_3->currentText() : QString());
}

QString ApplicationGUI::pointSimulationNotice(const QString& sample) const {
    if (!m_repository) return {};
    const auto entry = m_repository->get(sample.toStdString());
    if (!entry || !*entry || !PointSpectrumSimulations::simulates(**entry)) return {};
    const std::string* why = m_pointSimulations.failure(sample.toStdString(), PointSpectrumSimulations::valuesOf(**entry),
                                                        wantedSimulation());
    if (!why) return {};
    return tr("The simulated spectrum of %1 could not be calculated:\n%2")
        .arg(QString::fromStdString(printableSampleName(sample.toStdString())), QString::fromStdString(*why));
}

}  // namespace dorvane
