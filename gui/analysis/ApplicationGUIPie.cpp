#include "gui/shell/ApplicationGUI.h"

#include "core/ResultRepository.h"
#include "gui/analysis/PieItem.h"
#include "gui/analysis/PieShares.h"
#include "gui/analysis/ShownSamples.h"
#include "gui/analysis/SpeciesNames.h"
#include "gui/analysis/ViewStyle.h"

#include <QAction>
#include <QComboBox>
#include <QMutexLocker>
#include <QSlider>

#include <qwt_plot.h>
#include <qwt_text.h>
#include <qwt_text_label.h>

namespace dorvane {

bool ApplicationGUI::isBulkPieMode() const {
    return m_ui.comboBox_viewtype && m_ui.comboBox_viewtype->currentText().trimmed() == tr("Pie Chart (Bulk)");
}

void ApplicationGUI::updatePieChart(const QString& /*sample*/) {
    QMutexLocker lock(&m_viewMutex);
    if (!m_piePlot || !m_repository) return;
    m_piePlot->detachItems(QwtPlotItem::Rtti_PlotItem, true);

    const bool bulk = isBulkPieMode();
    double depth = m_repository->getMedianDepth();
    const double maxDepth = m_repository->getMaxDepth();
    QSlider* slider = m_ui.horizontalSlider;
    if (!bulk && slider && slider->maximum() > 0 && maxDepth > 0.0) {
        const double fraction = static_cast<double>(slider->value()) / slider->maximum();
        depth = fraction * maxDepth;
        if (m_depthInNm && depthTablesValid()) depth = nmToAreal(arealToNm(maxDepth) * fraction);
    }
    const QString label = depth >= 0.0 ? depthLabel(depth, 2) : QString();
    const bool weight = m_ui.actionPie_Chart_in_Weight && m_ui.actionPie_Chart_in_Weight->isChecked();

    const ShownSamples shown = shownSamples();
    std::vector<PieShare> shares;
    const QStringList elements = configuredElements();
    for (int k = 0; k < elements.size(); ++k) {
        const std::string name = elements[k].toStdString();
        const ResultRepository::PlotData data =
            bulk ? m_repository->getIntegratedPlotData(name) : m_repository->get2DPlotData(name, depth);
        if (const auto mean = samplesMean(data.values, data.samples, shown)) {
            shares.push_back({name, *mean, static_cast<std::size_t>(k)});
        }
    }
    if (weight) {
        shares = weightShares(shares, [this](const std::string& name) {
            const double mass = speciesMolarMass(name);
            return mass > 0.0 ? mass : meanAtomicMass(name);
        });
    }

    const QColor textColour = m_darkMode ? Qt::white : Qt::black;
    QList<PieItem::Slice> slices;
    for (const PieShare& share : shares) {
        slices.append({QString::fromStdString(share.label), share.value,
                       QColor(QString::fromStdString(depthProfileColour(share.colourIndex)))});
    }
    if (slices.isEmpty()) {
        // Nothing to share out: no title of earlier results stays over it,
        // as in a window opened without a project.
        m_piePlot->setTitle(QwtText());
        auto* placeholder = new PieItem({{tr("N/A"), 1.0, QColor("#555555")}});
        placeholder->setTextColor(textColour);
        placeholder->attach(m_piePlot);
        m_piePlot->replot();
        return;
    }

    QString title;
    if (bulk) {
        title = weight ? tr("Integrated stoichiometry (wt%)") : tr("Integrated stoichiometry (at%)");
    } else if (!label.isEmpty()) {
        title = tr("%1 at depth: %2").arg(weight ? tr("Stoichiometry (wt%)") : tr("Stoichiometry (at%)"), label);
    } else {
        title = weight ? tr("Stoichiometry snapshot (wt%)") : tr("Stoichiometry snapshot (at%)");
    }
    QwtText titleText(title);
    // The label's own font, whole: a font that set only its size would be
    // measured in the application's face but drawn in the label's bold one,
    // wider than the room the layout kept for it.
    QFont font = m_piePlot->titleLabel()->font();
    font.setPointSize(9);
    titleText.setFont(font);
    // The right column is narrow; a long depth label wraps instead of being cut.
    titleText.setRenderFlags(Qt::AlignCenter | Qt::TextWordWrap);
    m_piePlot->setTitle(titleText);

    auto* pie = new PieItem(slices);
    pie->setTextColor(textColour);
    pie->attach(m_piePlot);
    m_piePlot->replot();
}

}  // namespace dorvane
