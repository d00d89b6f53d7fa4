#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "core/SampleName.h"
#include "gui/analysis/SampleChi2Computation.h"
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

void ApplicationGUI::forgetPointSimulations() { m_pointSimulations.forget(); }

void ApplicationGUI::simulateShownPoint(const QString& sample) {
    if (m_analysisRunning || m_liveMode || !m_config || !m_repository) return;
    const std::string name = sample.toStdString();
    const auto entry = m_repository->get(name);
    if (!entry || !*entry || !PointSpectrumSimulations::simulates(**entry)) return;
    {
        const std::lock_guard<std::mutex> lock(m_cacheMutex);
        if (m_simulatedSpectraCache.count(name) != 0) return;
    }
    std::optional<PointSpectrumSimulations::Job> job =
        m_pointSimulations.start(name, PointSpectrumSimulations::valuesOf(**entry));
    if (!job) return;
    // The pool works on copies: the window may open another project, or
    // close, before the spectra arrive.
    auto config = std::make_shared<InputConfig>();
    config->copyFrom(*m_config);
    const bool elementSpectra = m_ui.checkBox_5 && m_ui.checkBox_5->isChecked();
    auto* watcher = new QFutureWatcher<SampleChi2Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job = *job] {
        guarded("simulateShownPoint", [this, watcher, &job] {
            watcher->deleteLater();
            PointSimulated arrival{job, poolResult(watcher->future())};
            admitArrival(kPointSimulatedArrival, ArrivalGate::Repeats::EachApplied, "takePointSimulated",
                         [this, arrival = std::move(arrival)] { takePointSimulated(arrival); });
        });
    });
    const QFuture<SampleChi2Outcome> work =
        runOnPool([config = std::move(config), name, values = job->values, elementSpectra] {
            return computeSampleChi2(*config, name, values, elementSpectra, std::string());
        });
    watcher->setFuture(work);
    m_pointSimulationWork.erase(std::remove_if(m_pointSimulationWork.begin(), m_pointSimulationWork.end(),
                                               [](const QFuture<void>& ended) { return ended.isFinished(); }),
                                m_pointSimulationWork.end());
    m_pointSimulationWork.emplace_back(work);
}

void ApplicationGUI::takePointSimulated(const PointSimulated& arrival) {
    if (!m_pointSimulations.finish(arrival.job)) return;
    const std::string& name = arrival.job.sample;
    const QString sample = QString::fromStdString(name);
    const QString shown = currentItemText(m_ui.listWidget_samples);
    // Kept only while the point still holds the result they were made of: a
    // run, a fit of this sample or a deletion may have replaced it meanwhile.
    const auto entry = m_repository ? m_repository->get(name) : std::nullopt;
    const bool current = entry && *entry && PointSpectrumSimulations::simulates(**entry) &&
                         PointSpectrumSimulations::valuesOf(**entry) == arrival.job.values;
    if (current) {
        const std::string shortfall = simulationShortfall(arrival.outcome);
        if (shortfall.empty()) {
            const std::lock_guard<std::mutex> lock(m_cacheMutex);
            m_simulatedSpectraCache.emplace(name, arrival.outcome.spectra);
            if (arrival.outcome.elementSpectra) m_elementSpectraCache.emplace(name, arrival.outcome.elementSpectra);
        } else {
            m_pointSimulations.fail(arrival.job, shortfall);
            std::cout << "[Spectrum Viewer] The simulated spectrum of " << printableSampleName(name)
                      << " could not be calculated: " << shortfall << std::endl;
        }
        if (shown == sample) updateSpectrumViewer(sample, m_ui.comboBox_3 ? m_ui.comboBox_3->currentText() : QString());
    }
    // The point shown now may have waited for this calculation to end.
    if (!shown.isEmpty() && shown != sample) {
        updateSpectrumViewer(shown, m_ui.comboBox_3 ? m_ui.comboBox_3->currentText() : QString());
    }
}

QString ApplicationGUI::pointSimulationNotice(const QString& sample) const {
    if (!m_repository) return {};
    const auto entry = m_repository->get(sample.toStdString());
    if (!entry || !*entry || !PointSpectrumSimulations::simulates(**entry)) return {};
    const std::string* why =
        m_pointSimulations.failure(sample.toStdString(), PointSpectrumSimulations::valuesOf(**entry));
    if (!why) return {};
    return tr("The simulated spectrum of %1 could not be calculated:\n%2")
        .arg(QString::fromStdString(printableSampleName(sample.toStdString())), QString::fromStdString(*why));
}

}  // namespace dorvane
