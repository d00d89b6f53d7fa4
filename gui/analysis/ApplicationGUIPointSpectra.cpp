#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "core/SampleName.h"
#include "core/SimulationInputs.h"
#include "gui/analysis/SampleChi2Computation.h"
#include "gui/shell/RunOnPool.h"
#include "gui/shell/WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QListWidget>
#include <QMutexLocker>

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
    ++m_projectIdentity;
    m_pointSimulations.forget();
    m_calculations.callOff();
    // A new project comes with its own settings.
    noteSimulationSettings();
}

void ApplicationGUI::noteSimulationSettings() {
    m_simulationInputs = m_config ? std::make_shared<const SimulationInputs>(*m_config) : nullptr;
    if (const PointSpectrumSimulations::Job* job = m_pointSimulations.inWorks()) {
        m_pointSimulations.keepOnlyMadeOf(spectraWantedFor(job->origin.sample));
    }
}

SpectraOrigin ApplicationGUI::spectraWantedFor(const std::string& sample) const {
    SpectraOrigin wanted{m_projectIdentity, sample, {std::string(), m_ui.checkBox_5 && m_ui.checkBox_5->isChecked()}};
    if (!m_simulationInputs) return wanted;
    const auto entry = m_repository ? m_repository->get(sample) : std::nullopt;
    const PointSpectrumSimulations::Values values =
        entry && *entry ? PointSpectrumSimulations::valuesOf(**entry) : PointSpectrumSimulations::Values{};
    wanted.simulation.fingerprint = m_simulationInputs->fingerprint(values);
    return wanted;
}

bool ApplicationGUI::keepPointSpectra(PointSpectra made) {
    if (!made.madeOf.sameInputs(spectraWantedFor(made.madeOf.sample))) return false;
    const std::lock_guard<std::mutex> lock(m_cacheMutex);
    // Far above any map's sample count; only a runaway stream of names reaches it.
    constexpr std::size_t kSpectraCacheLimit = 10000000;
    if (m_simulatedSpectraCache.size() >= kSpectraCacheLimit) m_simulatedSpectraCache.erase(m_simulatedSpectraCache.begin());
    const std::string sample = made.madeOf.sample;
    m_simulatedSpectraCache[sample] = std::move(made);
    return true;
}

void ApplicationGUI::simulateShownPoint(const QString& sample) {
    if (m_analysisRunning || m_liveMode || !m_config || !m_repository) return;
    const std::string name = sample.toStdString();
    const auto entry = m_repository->get(name);
    if (!entry || !*entry || !PointSpectrumSimulations::simulates(**entry)) return;
    const SpectraOrigin wanted = spectraWantedFor(name);
    {
        const std::lock_guard<std::mutex> lock(m_cacheMutex);
        const auto held = m_simulatedSpectraCache.find(name);
        if (held != m_simulatedSpectraCache.end() && held->second.madeOf.serves(wanted)) return;
    }
    std::optional<PointSpectrumSimulations::Job> job =
        m_pointSimulations.start(wanted, PointSpectrumSimulations::valuesOf(**entry));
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
        [config = std::move(config), name, values = job->values, elementSpectra = wanted.simulation.elementSpectra,
         stop = job->stop] { return computeSampleChi2(*config, name, values, elementSpectra, std::string(), stop.get()); });
    watcher->setFuture(work);
    m_calculations.add(work, job->stop);
}

void ApplicationGUI::takePointSimulated(const PointSimulated& arrival) {
    // Whatever it was of, the calculation has ended and the next may start.
    // One called off made nothing to keep.
    if (m_pointSimulations.finish(arrival.job)) {
        const std::string shortfall = simulationShortfall(arrival.outcome);
        const PointSpectra made{arrival.outcome.spectra, arrival.outcome.elementSpectra, arrival.job.origin};
        // Kept only while the point holds the values they were made of, of
        // the project and settings they were made with: a run, a fit of
        // this sample, a deletion or a Save of the settings may have
        // replaced any of them meanwhile.
        if (!shortfall.empty()) {
            if (arrival.job.origin.sameInputs(spectraWantedFor(arrival.job.origin.sample))) {
                m_pointSimulations.fail(arrival.job, shortfall);
                std::cout << "[Spectrum Viewer] The simulated spectrum of "
                          << printableSampleName(arrival.job.origin.sample) << " could not be calculated: " << shortfall
                          << std::endl;
            }
        } else {
            keepPointSpectra(made);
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
    const std::string* why = m_pointSimulations.failure(spectraWantedFor(sample.toStdString()));
    if (!why) return {};
    return tr("The simulated spectrum of %1 could not be calculated:\n%2")
        .arg(QString::fromStdString(printableSampleName(sample.toStdString())), QString::fromStdString(*why));
}

}  // namespace dorvane
