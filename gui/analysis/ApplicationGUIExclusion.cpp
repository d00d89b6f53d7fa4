/*
 * Backs the viewer settings dialog, which picks sample points to leave out of the maps. The dialog
 * is offered quantity names drawn from the configured methods and the model's parameters. Its
 * search callback reads fitted values from the repository, keeps only samples in the configured
 * list, and passes them to findExclusionCandidates with the points already excluded. Only when the
 * dialog is accepted is its choice stored in the settings and in m_excludedSamples, after which
 * the heatmaps and charts are redrawn.
 */
#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/IBAMethod.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "gui/analysis/ExclusionSearch.h"
#include "gui/analysis/ShownSamples.h"
#include "gui/analysis/ViewerSettingsDialog.h"
#include "gui/shell/SamplePositionRules.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace dorvane {

namespace {

QStringList toQStringList(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) list << QString::fromStdString(text);
    return list;
}

}  // namespace

// Without a layer model, only the method names feed the list of quantities.
QStringList ApplicationGUI::viewerQuantityNames() const {
    std::vector<std::string> modelParameters;
    if (m_layerModel) {
        for (const auto& [name, value] : m_layerModel->parameters) modelParameters.push_back(name);
    }
    return toQStringList(exclusionQuantityNames(m_config ? configuredMethodNames(*m_config) : std::vector<std::string>(), modelParameters));
}

QList<QPair<QString, double>> ApplicationGUI::quantityValues(const QString& quantity) const {
    QList<QPair<QString, double>> values;
    // No repository or no quantity gives an empty list, which the search below reports as no
    // values.
    if (!m_repository || quantity.isEmpty()) return values;
    const ResultRepository::PlotData data = m_repository->get2DPlotData(quantity.toUtf8().toStdString(), 0.0);
    // The dialog leaves out its own choice of points; only the list limits the search.
    const ShownSamples listed(sampleListOf(m_config.get()), {});
    // Samples outside the configured list are dropped, even if the repository still holds results
    // for them.
    for (const auto& [name, value] : searchableValues(data.samples, data.values)) {
        if (listed.contains(name)) values.append({QString::fromStdString(name), value});
    }
    return values;
}

ViewerSettingsDialog::SearchOutcome ApplicationGUI::searchExclusionCandidates(const QString& quantity,
                                                                              const QString& method, double threshold,
                                                                              const QSet<QString>& excluded) const {
    ViewerSettingsDialog::SearchOutcome outcome;
    // Names go back to std::string because the search works on standard containers.
    std::vector<std::pair<std::string, double>> values;
    for (const auto& [name, value] : quantityValues(quantity)) values.emplace_back(name.toStdString(), value);
    // Only finished fits give values: when none has, the filter is not to blame.
    if (values.empty()) {
        outcome.nothingFound = tr("No sample point has a value of %1.").arg(quantity);
        return outcome;
    }
    // The dialog's exclusions are handed to the search as a set of names.
    std::unordered_set<std::string> alreadyExcluded;
    for (const QString& name : excluded) alreadyExcluded.insert(name.toStdString());

    for (const ExclusionCandidate& candidate :
         findExclusionCandidates(values, method.toStdString(), threshold, alreadyExcluded)) {
        outcome.hits.append({QString::fromStdString(candidate.name), candidate.value});
    }
    return outcome;
}

void ApplicationGUI::openViewerSettingsDialog() {
    ViewerSettingsDialog dialog(this);
    dialog.setWindowIcon(windowIcon());
    dialog.setVariables(viewerQuantityNames());

    ViewerSettingsDialog::ExclusionSettings stored;
    stored.variable = QString::fromStdString(m_settings.viewerExclusionVariable);
    stored.method = QString::fromStdString(m_settings.viewerExclusionMethod);
    stored.threshold = m_settings.viewerExclusionThreshold;
    stored.excludedPoints = toQStringList(m_settings.viewerExcludedPoints);
    dialog.setSettings(stored);

    // Each search reads the dialog's current, not yet accepted exclusions. A point added in this
    // sitting of the dialog therefore counts at once.
    dialog.setSearchCallback([this, &dialog](const QString& variable, const QString& method, double threshold) {
        const QStringList listed = dialog.currentSettings().excludedPoints;
        const QSet<QString> excluded(listed.begin(), listed.end());
        return searchExclusionCandidates(variable, method, threshold, excluded);
    });

    // A rejected dialog leaves the settings and views as they were.
    if (dialog.exec() != QDialog::Accepted) return;

    const ViewerSettingsDialog::ExclusionSettings chosen = dialog.currentSettings();
    m_settings.viewerExclusionVariable = chosen.variable.toStdString();
    m_settings.viewerExclusionMethod = chosen.method.toStdString();
    m_settings.viewerExclusionThreshold = chosen.threshold;
    // Both lists are rebuilt from scratch, so points removed in the dialog are no longer excluded.
    m_settings.viewerExcludedPoints.clear();
    m_excludedSamples.clear();
    // An empty name is kept in the stored list but never enters m_excludedSamples.
    for (const QString& name : chosen.excludedPoints) {
        m_settings.viewerExcludedPoints.push_back(name.toStdString());
        if (!name.isEmpty()) m_excludedSamples.insert(name);
    }

    // Heatmaps cached under the old exclusions are dropped, and the maps are marked to be rescaled
    // when they are drawn next.
    m_heatmapCache.clear();
    m_rescaleHeatmaps = true;
    updateSampleItemStates();
    updateCrossSectionHeatmap();
    updatePieChart(QString());
}

}  // namespace dorvane
