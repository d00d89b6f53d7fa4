/*
 * Draws the Fit Status scatter map and the sample markers shown over the heat maps.
 * updateFitStatusMap holds the view mutex while it sorts each listed sample into a status group,
 * taken from its stored result or set to in queue if it has none. It then clears every plot item
 * except the grid and adds one dot curve per group through addStatusCurve, followed by a legend
 * and a red marker on the current sample. Finally it sets the bounds, zoom, axis unit and titles
 * before replotting. The heat map helpers give each map one sample-dots curve and move the
 * selected sample's ring between maps.
 */
#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"
#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/PositionScaleDraw.h"
#include "gui/analysis/SampleDotsCurve.h"
#include "gui/analysis/SelectedSampleRing.h"
#include "gui/analysis/ViewGeometry.h"
#include "gui/analysis/ViewStyle.h"

#include <QListWidget>
#include <QMutexLocker>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dorvane {

namespace {

QColor colourOf(const std::string& hex) { return QColor(QString::fromStdString(hex)); }

}  // namespace

void ApplicationGUI::updateFitStatusMap() {
    QMutexLocker lock(&m_viewMutex);
    PlotWidget* view = m_views.value(tr("Fit Status"), nullptr);
    if (!view || !view->plot()) return;
    QwtPlot* plot = view->plot();

    // Statuses by sample name; repository entries that are null are left out.
    std::unordered_map<std::string, FitStatus> statuses;
    if (m_repository) {
        if (const ResultRepository::Snapshot snapshot = m_repository->snapshot()) {
            for (const auto& [name, entry] : *snapshot) {
                if (entry) statuses.emplace(name, entry->status);
            }
        }
    }

    std::array<std::vector<double>, kFitStatusGroupCount> xs;
    std::array<std::vector<double>, kFitStatusGroupCount> ys;
    std::vector<PlotPoint> allPoints;
    if (QListWidget* samples = m_ui.listWidget_samples) {
        for (int row = 0; row < samples->count(); ++row) {
            const std::string name = samples->item(row)->text().toStdString();
            const auto [x, y] = samplePosition(name);
            const auto status = statuses.find(name);
            // A listed sample with no stored result is drawn as in queue.
            const FitStatusGroup group = status != statuses.end() ? fitStatusGroupOf(status->second)
                                                                  : FitStatusGroup::InQueue;
            xs[static_cast<std::size_t>(group)].push_back(x);
            ys[static_cast<std::size_t>(group)].push_back(y);
            allPoints.push_back({x, y});
        }
    }

    // The old curves, legend and marker are dropped so that each redraw starts from the grid
    // alone.
    for (QwtPlotItem* item : plot->itemList()) {
        if (item->rtti() == QwtPlotItem::Rtti_PlotGrid) continue;
        item->detach();
        delete item;
    }

    // addStatusCurve refills this in group order; a group with no samples adds neither a curve nor
    // points.
    m_fitStatusPoints.clear();
    for (std::size_t group = 0; group < kFitStatusGroupCount; ++group) {
        const auto statusGroup = static_cast<FitStatusGroup>(group);
        addStatusCurve(xs[group], ys[group], colourOf(fitStatusGroupColour(statusGroup, m_darkMode)),
                       QString::fromLatin1(fitStatusGroupText(statusGroup)));
    }

    auto* legend = new QwtPlotLegendItem;
    legend->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    legend->setMaxColumns(1);
    legend->setMargin(6);
    legend->setItemMargin(4);
    legend->setSpacing(2);
    legend->setBackgroundMode(QwtPlotLegendItem::ItemBackground);
    legend->setBackgroundBrush(m_darkMode ? QColor(0, 0, 0, 90) : QColor(255, 255, 255, 140));
    legend->setTextPen(m_darkMode ? QPen(Qt::white) : QPen(Qt::black));
    legend->attach(plot);

    // Without bounds from the points, the view's bounds and zoom stay as they were.
    if (const auto bounds = pointMapBounds(allPoints)) {
        const QRectF rect(bounds->left, bounds->top, bounds->width, bounds->height);
        int sampleCount = 0;
        if (m_config) {
            const SettingValue* value = m_config->analysis.getPtr("Sample_list");
            if (const auto* list = value ? std::get_if<std::vector<std::string>>(value) : nullptr) {
                sampleCount = static_cast<int>(list->size());
            }
        }
        // The user's zoom is kept only when no rescale is pending, the configured sample list has
        // the same length as last time, and the view already has bounds. Otherwise the bounds are
        // reset, and the pending rescale is cleared only once the view holds them.
        if (!m_rescaleFitStatus && sampleCount == m_fitStatusSampleCount && view->hasDataBounds()) {
            view->setDataBounds(rect, false);
        } else {
            view->setDataBounds(rect, true);
            if (view->hasDataBounds()) {
                view->resetZoom();
                m_rescaleFitStatus = false;
            }
        }
        m_fitStatusSampleCount = sampleCount;
    }

    if (QListWidget* samples = m_ui.listWidget_samples; samples && samples->currentItem()) {
        const auto [x, y] = samplePosition(samples->currentItem()->text().toStdString());
        auto* marker = new QwtPlotMarker(QStringLiteral("selected"));
        marker->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(Qt::red), QPen(Qt::red), QSize(12, 12)));
        marker->setValue(x, y);
        marker->attach(plot);
    }

    // Positions in the unit of the range shown, which the titles name.
    FinitePositionBox placed;
    // Non-finite positions are skipped, so a sample without a position does not decide the unit.
    for (const PlotPoint& point : allPoints) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
        placed.xmin = std::min(placed.xmin, point.x);
        placed.xmax = std::max(placed.xmax, point.x);
        placed.ymin = std::min(placed.ymin, point.y);
        placed.ymax = std::max(placed.ymax, point.y);
    }
    const PositionUnit unit = mapPositionUnit(placed, positionsAreLengths());
    for (const int axis : {QwtPlot::xBottom, QwtPlot::xTop, QwtPlot::yLeft, QwtPlot::yRight}) {
        plot->setAxisScaleDraw(axis, new PositionScaleDraw(unit));
    }
    view->setAxisTitles(QString::fromStdString(positionAxisTitle("X position", unit)),
                        QString::fromStdString(positionAxisTitle("Y position", unit)));
    view->setGridVisible(true, true);
    applyPlotTheme(view);
    // The top axis copies the bottom's scale division after theming, so both show the same ticks.
    plot->setAxisScaleDiv(QwtPlot::xTop, plot->axisScaleDiv(QwtPlot::xBottom));
    plot->replot();
}

void ApplicationGUI::addStatusCurve(const std::vector<double>& x, const std::vector<double>& y, const QColor& colour,
                                    const QString& text) {
    PlotWidget* view = m_views.value(tr("Fit Status"), nullptr);
    if (x.empty() || x.size() != y.size() || !view || !view->plot()) return;
    // Every group gets a dot size from the same total: the list's row count when the list exists,
    // otherwise the points added so far.
    std::size_t dotCount = m_fitStatusPoints.size();
    // The base size follows all dots of the map, so count them once.
    if (QListWidget* samples = m_ui.listWidget_samples) dotCount = static_cast<std::size_t>(samples->count());
    // The group is recovered from the legend text; any text other than in queue or running is
    // sized as finished.
    FitStatusGroup group = FitStatusGroup::Finished;
    if (text == QLatin1String(fitStatusGroupText(FitStatusGroup::InQueue))) group = FitStatusGroup::InQueue;
    if (text == QLatin1String(fitStatusGroupText(FitStatusGroup::Running))) group = FitStatusGroup::Running;
    const int size = fitStatusDotSize(group, dotCount);

    auto* curve = new QwtPlotCurve(text);
    curve->setStyle(QwtPlotCurve::NoCurve);
    curve->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(colour), QPen(colour), QSize(size, size)));
    curve->setSamples(x.data(), y.data(), static_cast<int>(x.size()));
    curve->attach(view->plot());
    for (std::size_t i = 0; i < x.size(); ++i) m_fitStatusPoints.append(QPointF(x[i], y[i]));
}

void ApplicationGUI::updateDataPointIndicators() {
    // With no sample points nothing is attached, and a map that already has its dots is skipped,
    // so each map carries at most one SampleDotsCurve.
    if (m_mapSamplePoints.empty()) return;
    for (const QPointer<PlotWidget>& map : m_heatmapPlots) {
        if (!map || !map->plot() || SampleDotsCurve::of(*map->plot())) continue;
        attachSampleDots(*map->plot(), m_mapSamplePoints);
    }
}

void ApplicationGUI::attachSampleDots(QwtPlot& map, const std::vector<MapSamplePoint>& points) const {
    QVector<double> x;
    QVector<double> y;
    for (const MapSamplePoint& point : points) {
        x.append(point.x);
        y.append(point.y);
    }
    auto* dots = new SampleDotsCurve;
    // The dot size depends on how many points the map carries.
    dots->setSymbol(dataPointIndicatorSymbol(points.size()));
    dots->setSamples(x, y);
    dots->attach(&map);
}

QwtSymbol* ApplicationGUI::dataPointIndicatorSymbol(std::size_t pointCount) const {
    const IndicatorColours colours = dataPointIndicatorColours(m_darkMode);
    // The ring is the dot's edge: a larger dot would hide more of the map
    // around the sample, most of a cell where the map is not interpolated.
    const int size = dataPointIndicatorSize(pointCount);
    return new QwtSymbol(QwtSymbol::Ellipse, QBrush(QColor(QString::fromStdString(colours.dot))),
                         QPen(QColor(QString::fromStdString(colours.ring)), 1.0), QSize(size, size));
}

void ApplicationGUI::updateSelectedSampleMarker(bool show) {
    const MapSamplePoint* selected = nullptr;
    // The first point whose name matches is ringed; with no selection or no match, rings are only
    // removed.
    if (!m_selectedSample.isEmpty()) {
        for (const MapSamplePoint& point : m_mapSamplePoints) {
            if (point.name == m_selectedSample) {
                selected = &point;
                break;
            }
        }
    }
    for (const QPointer<PlotWidget>& map : m_heatmapPlots) {
        if (!map || !map->plot()) continue;
        QwtPlot* plot = map->plot();
        // Whether a ring was there is noted before removal, so a map is replotted when its ring
        // vanishes as well as when one is added; other maps are not replotted.
        const bool ringed = SelectedSampleRing::of(*plot) != nullptr;
        SelectedSampleRing::removeFrom(*plot);
        if (show && selected) (new SelectedSampleRing(selected->x, selected->y))->attach(plot);
        if (ringed || (show && selected)) plot->replot();
    }
}

void ApplicationGUI::styleLegend(QwtPlotLegendItem* legend) {
    if (!legend) return;
    legend->setTextPen(QPen(m_darkMode ? Qt::white : Qt::black));
    legend->setBackgroundBrush(m_darkMode ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 220));
    legend->setBorderPen(Qt::NoPen);
    // The wider margin applies only when the legend draws one background behind all its items.
    if (legend->backgroundMode() == QwtPlotLegendItem::LegendBackground) legend->setMargin(8);
}

}  // namespace dorvane
