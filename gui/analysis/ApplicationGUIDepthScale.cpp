/*
 * Keeps the tables that turn depth in areal density (1e15 at/cm2) into nm and back, and formats
 * depths in whichever unit is shown. updateDepthScale rebuilds two parallel tables from the
 * configured layers and turns the nm mode off when they cannot be made. arealToNm and nmToAreal
 * interpolate through these tables, and rebuild them first via ensureDepthTables when they are
 * invalid. Each conversion builds a DepthScale from the stored mass density and the element-mass
 * cache.
 */
#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/LayerModel.h"
#include "gui/analysis/DepthScale.h"
#include "gui/analysis/SpeciesNames.h"

#include <QAction>
#include <QSignalBlocker>

namespace dorvane {

// Without a configuration this gives -1.0; otherwise DepthScale derives the density from the layer
// settings.
double ApplicationGUI::configuredMassDensity() const {
    if (!m_config) return -1.0;
    return DepthScale::configuredMassDensity(m_config->layers);
}

void ApplicationGUI::updateDepthScale() {
    m_massDensity = configuredMassDensity();
    m_depthArealDensities.clear();
    m_depthNanometres.clear();

    // Clears the nm choice in the window and in its settings together, so the two never disagree.
    auto switchDepthInNmOff = [this] {
        m_depthInNm = false;
        m_settings.depthInNm = false;
    };
    QAction* action = m_ui.actionDepth_in_nm;
    if (!m_config) {
        if (m_depthInNm) switchDepthInNmOff();
        if (action) {
            // The blocker keeps setChecked from emitting toggled while the action is brought in
            // line with the state.
            const QSignalBlocker blocker(action);
            action->setEnabled(false);
            action->setChecked(false);
        }
        return;
    }

    try {
        const LayerModel model(m_config->layers);
        if (const auto tables = layerDepthsNm(model.buildLayerStack(model.sublayerCounts))) {
            m_depthArealDensities = tables->first;
            m_depthNanometres = tables->second;
        }
        // When no tables came back, both stay empty and an nm choice is dropped.
        if (m_depthInNm && !depthTablesValid()) switchDepthInNmOff();
    } catch (...) {
        // A model that cannot be stacked has no depth in nm; the views then
        // show areal densities, which is all that can be said about it.
        m_depthArealDensities.clear();
        m_depthNanometres.clear();
        switchDepthInNmOff();
    }

    if (action) {
        const QSignalBlocker blocker(action);
        action->setEnabled(true);
        // Checked only when nm is chosen and the tables can be used.
        action->setChecked(m_depthInNm && depthTablesValid());
    }
}

std::optional<std::pair<std::vector<double>, std::vector<double>>> ApplicationGUI::layerDepthsNm(
    const std::vector<LayerParameters>& layers) {
    const DepthScale scale(m_massDensity, m_elementMassCache);
    const auto tables = scale.layerDepthsNm(layers);
    if (!tables) return std::nullopt;
    return std::make_pair(tables->areal, tables->nanometres);
}

double ApplicationGUI::layerAtomicDensity(const LayerParameters& layer) {
    return DepthScale(m_massDensity, m_elementMassCache).layerAtomicDensity(layer);
}

double ApplicationGUI::meanAtomicMass(const std::string& name) {
    return DepthScale(m_massDensity, m_elementMassCache).meanAtomicMass(name);
}

// Interpolation needs at least two entries, paired one for one. Sizes 3 and 3 pass; 1 and 1, or 3
// and 2, do not.
bool ApplicationGUI::depthTablesValid() const {
    return m_depthArealDensities.size() >= 2 && m_depthArealDensities.size() == m_depthNanometres.size();
}

bool ApplicationGUI::ensureDepthTables() {
    if (depthTablesValid()) return true;
    updateDepthScale();
    return depthTablesValid();
}

double ApplicationGUI::arealToNm(double areal) {
    // The negated comparison sends zero, negatives and NaN to 0. For example, -5 gives 0.
    if (!(areal > 0.0)) return 0.0;
    // With nm off, or with no tables to be had, the value comes back unchanged in areal units.
    if (!m_depthInNm || !ensureDepthTables()) return areal;
    const std::vector<double> source = m_depthArealDensities;
    const std::vector<double> target = m_depthNanometres;
    return DepthScale::interpolateDepth(areal, source, target);
}

double ApplicationGUI::nmToAreal(double nanometres) {
    if (!(nanometres > 0.0)) return 0.0;
    if (!m_depthInNm || !ensureDepthTables()) return nanometres;
    const std::vector<double> source = m_depthNanometres;
    const std::vector<double> target = m_depthArealDensities;
    return DepthScale::interpolateDepth(nanometres, source, target);
}

bool ApplicationGUI::showsDepthInNm() const { return m_depthInNm && depthTablesValid(); }

QString ApplicationGUI::depthAxisTitle() const {
    return showsDepthInNm() ? tr("Depth (nm)") : tr("Depth (1e15 at/cm2)");
}

// With nm off, areal 1234.5 at precision 3 reads "1.23e+03 × 1e15 at/cm2".
QString ApplicationGUI::depthLabel(double areal, int precision) {
    double value = areal;
    QString unit = tr("× 1e15 at/cm2");
    if (showsDepthInNm()) {
        value = arealToNm(areal);
        unit = tr("nm");
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'g', precision).arg(unit);
}

QStringList ApplicationGUI::configuredElements() const {
    QStringList names;
    if (!m_config) return names;
    // An empty list comes back when there is no configuration, no ElementsPerLayer entry, or the
    // entry is not a list of strings.
    const SettingValue* value = m_config->layers.getPtr("ElementsPerLayer");
    const auto* layers = value ? std::get_if<std::vector<std::string>>(value) : nullptr;
    if (!layers) return names;
    for (const std::string& name : configuredElementNames(*layers)) names << QString::fromStdString(name);
    return names;
}

}  // namespace dorvane
