#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "gui/analysis/DepthProfile.h"
#include "gui/analysis/DepthScale.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/ViewGeometry.h"
#include "gui/analysis/ViewStyle.h"

#include <QListWidget>
#include <QMutexLocker>
#include <QSlider>
#include <QVariant>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

// Whether the view's last draw showed depths in nm.
constexpr const char* kDepthUnitProperty = "dorvaneDepthInNm";

}  // namespace

void ApplicationGUI::updateDepthProfilePlot(const QString& sample) {
    QMutexLocker lock(&m_viewMutex);
    PlotWidget* view = m_views.value(tr("Point (1D)"), nullptr);
    if (!view || !view->plot()) return;
    if (sample.isEmpty()) {
        // No sample is current, so no profile is shown.
        qDeleteAll(m_depthProfileCurves);
        m_depthProfileCurves.clear();
        view->plot()->replot();
        return;
    }
    QListWidget* samples = m_ui.listWidget_samples;
    if (samples && samples->currentItem() && samples->currentItem()->text() != sample) return;
    if (!m_config) return;

    // The view builds its own model: the window's model holds the base values
    // that result flushes and project loads start from, and one sample's
    // fitted values must not leak into them.
    std::unique_ptr<LayerModel> model;
    try {
        model = std::make_unique<LayerModel>(m_config->layers);
    } catch (...) {
        return;
    }
    updateDepthScale();

    const std::unordered_map<std::string, double> base = model->parameters;
    model->setParameters(base);
    if (m_repository) {
        if (const auto result = m_repository->get(sample.toStdString()); result && *result) {
            std::unordered_map<std::string, double> fitted;
            for (const auto& [name, value] : (*result)->parameters) {
                if (base.count(name) != 0) fitted.emplace(name, value);
            }
            if (!fitted.empty()) {
                try {
                    model->setParameters(fitted);
                } catch (...) {
                    // The model keeps what it accepted; that is what is drawn.
                }
            }
        }
    }

    std::vector<LayerParameters> stack;
    try {
        stack = model->buildLayerStack(model->sublayerCounts);
    } catch (...) {
        return;
    }
    if (stack.empty()) return;

    std::optional<std::pair<std::vector<double>, std::vector<double>>> sampleTables;
    if (m_depthInNm && depthTablesValid()) sampleTables = layerDepthsNm(stack);

    std::vector<std::string> names;
    for (const QString& name : configuredElements()) names.push_back(name.toStdString());
    if (names.empty()) {
        for (const DepthScale::SpeciesFraction& species : DepthScale::normalizedFractions(stack.front())) {
            names.push_back(species.name);
        }
    }
    std::vector<std::string> unique;
    for (const std::string& name : names) {
        if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
    }
    if (unique.empty()) return;

    qDeleteAll(m_depthProfileCurves);
    m_depthProfileCurves.clear();

    QwtPlot* plot = view->plot();
    const bool logX = view->logX();
    const bool logY = view->logY();
    double largestDepth = 0.0;
    double largestConcentration = 0.0;
    for (std::size_t k = 0; k < unique.size(); ++k) {
        ProfileCurve curve = profileCurve(stack, unique[k]);
        for (std::size_t i = 0; i < curve.depth.size(); ++i) {
            double depth = logSafe(curve.depth[i], logX, view->logXFloor());
            if (sampleTables) {
                depth = logSafe(DepthScale::interpolateDepth(depth, sampleTables->first, sampleTables->second), logX,
                                view->logXFloor());
            }
            curve.depth[i] = depth;
            curve.concentration[i] = logSafe(curve.concentration[i], logY, view->logYFloor());
            if (std::isfinite(depth)) largestDepth = std::max(largestDepth, depth);
            if (std::isfinite(curve.concentration[i])) {
                largestConcentration = std::max(largestConcentration, curve.concentration[i]);
            }
        }
        auto* item = new QwtPlotCurve(QString::fromStdString(unique[k]));
        // Point i + 1 closes layer i at layer i's concentration, so each
        // layer is one flat segment over its own depth range.
        item->setStyle(QwtPlotCurve::Steps);
        item->setPen(QPen(QColor(QString::fromStdString(depthProfileColour(k))), 2.0, Qt::SolidLine));
        item->setSamples(curve.depth.data(), curve.concentration.data(), static_cast<int>(curve.depth.size()));
        item->attach(plot);
        m_depthProfileCurves.append(item);
    }

    view->setAxisTitles(depthAxisTitle(), tr("Concentration"));
    applyPlotTheme(view);
    plot->setAxisScaleDiv(QwtPlot::xTop, plot->axisScaleDiv(QwtPlot::xBottom));
    plot->setAxisScaleDiv(QwtPlot::yRight, plot->axisScaleDiv(QwtPlot::yLeft));

    const auto xRange = viewAxisRange(largestDepth, logX, view->logXFloor());
    const auto yRange = viewAxisRange(largestConcentration, logY, view->logYFloor());
    // A zoom kept across a change of depth unit would frame another part of
    // the sample, so the new unit's whole range is shown. A view the user has
    // not zoomed follows the data, so a thicker sample is not cut off.
    const bool drawnInNm = sampleTables.has_value();
    const QVariant previousUnit = view->property(kDepthUnitProperty);
    const bool unitChanged = previousUnit.isValid() && previousUnit.toBool() != drawnInNm;
    view->setProperty(kDepthUnitProperty, drawnInNm);
    view->setDataBounds(QRectF(xRange.first, yRange.first, xRange.second - xRange.first, yRange.second - yRange.first),
                        m_rescaleDepthProfile || unitChanged || !view->hasDataBounds() || view->showsDataBounds());
    m_rescaleDepthProfile = false;
    plot->replot();
}

void ApplicationGUI::updateDepthSliderToolTip(double medianDepth) {
    if (QSlider* slider = m_ui.horizontalSlider) {
        slider->setToolTip(tr("Depth slider (median depth %1)").arg(depthLabel(medianDepth, 3)));
    }
}

}  // namespace dorvane
