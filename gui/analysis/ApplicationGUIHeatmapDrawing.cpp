#include "gui/shell/ApplicationGUI.h"

#include "gui/analysis/HeatMapDrawingRules.h"
#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/HeatRasterData.h"
#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/PositionScaleDraw.h"
#include "gui/analysis/RelativeTolerance.h"
#include "gui/analysis/SampleDotsCurve.h"
#include "gui/analysis/ViewGeometry.h"
#include "gui/analysis/ViewStyle.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QMenu>
#include <QPushButton>

#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>
#include <qwt_text_label.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace dorvane {

namespace {

// The least side of a drawn map's bounds, as a share of its extent.
constexpr double kLeastSideShare = 1e-12;

QwtLinearColorMap* viridisColorMap() {
    const auto& stops = viridisStops();
    const ColourStop& first = stops.front();
    const ColourStop& last = stops.back();
    auto* map = new QwtLinearColorMap(QColor(first.red, first.green, first.blue),
                                      QColor(last.red, last.green, last.blue), QwtColorMap::RGB);
    for (std::size_t i = 1; i + 1 < stops.size(); ++i) {
        map->addColorStop(stops[i].position, QColor(stops[i].red, stops[i].green, stops[i].blue));
    }
    return map;
}

QwtPlotSpectrogram* firstSpectrogram(QwtPlot* plot) {
    const QwtPlotItemList items = plot->itemList(QwtPlotItem::Rtti_PlotSpectrogram);
    return items.isEmpty() ? nullptr : static_cast<QwtPlotSpectrogram*>(items.first());
}

struct InterpolationChoice {
    const char* text;
    HeatInterpolation mode;
};

constexpr InterpolationChoice kInterpolationChoices[] = {
    {"None", HeatInterpolation::None},
    {"Linear", HeatInterpolation::Linear},
    {"Quadratic", HeatInterpolation::Quadratic},
    {"Cubic", HeatInterpolation::Cubic},
    {"IDW", HeatInterpolation::IDW},
    {"Upsampling", HeatInterpolation::Upsampling},
    {"Delaunay (tricontourf-like)", HeatInterpolation::DelaunayLinear},
};

// The map's name over it, in the title font at 10 points.
void setMapTitle(QwtPlot& plot, const QString& name) {
    QwtText title(name);
    if (!name.isEmpty()) {
        QFont font = plot.titleLabel()->font();
        font.setPointSize(10);
        title.setFont(font);
    }
    // A map of an element at a depth has a long title; wrapped it stays whole.
    title.setRenderFlags(Qt::AlignCenter | Qt::TextWordWrap);
    plot.setTitle(title);
}

// Tick density for the extent shown, at most as many labels as stand apart
// at the map's size, labels of positions in the map's unit, which the axis
// titles name, and plain scale draws without backbones.
void setMapAxes(PlotWidget& widget, double xmin, double xmax, double ymin, double ymax, const PositionUnit& unit) {
    QwtPlot& plot = *widget.plot();
    const auto [xMajor, xMinor] = heatmapAxisTicks(xmin, xmax, 2, 1);
    const auto [yMajor, yMinor] = heatmapAxisTicks(ymin, ymax, 4, 2);
    for (const int axis : {QwtPlot::xBottom, QwtPlot::xTop}) {
        plot.setAxisMaxMinor(axis, xMinor);
        plot.setAxisLabelRotation(axis, 0.0);
        plot.setAxisScaleDraw(axis, new PositionScaleDraw(unit));
    }
    plot.setAxisScaleDraw(QwtPlot::yLeft, new PositionScaleDraw(unit));
    // Short titles on one line each: two maps share a row of the view.
    plot.setAxisTitle(QwtPlot::xBottom, QwtText(QString::fromStdString(positionAxisTitle("X", unit))));
    plot.setAxisTitle(QwtPlot::yLeft, QwtText(QString::fromStdString(positionAxisTitle("Y", unit))));
    // The top axis only repeats the bottom one's ticks, hidden.
    widget.setMostMajorTicks(QwtPlot::xBottom, xMajor);
    plot.setAxisMaxMajor(QwtPlot::xTop, xMajor);
    for (const int axis : {QwtPlot::yLeft, QwtPlot::yRight}) {
        widget.setMostMajorTicks(axis, yMajor);
        plot.setAxisMaxMinor(axis, yMinor);
    }
    // The range shown, through ticks of its own again where a frame of
    // points on one line had set its single tick.
    plot.updateAxes();
    for (const int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) {
        const QwtScaleDiv& shown = plot.axisScaleDiv(axis);
        plot.setAxisScale(axis, shown.lowerBound(), shown.upperBound());
    }
    plot.setAxisTitle(QwtPlot::xTop, QString());
    for (const int axis : {QwtPlot::xBottom, QwtPlot::xTop, QwtPlot::yLeft, QwtPlot::yRight}) {
        QwtAbstractScaleDraw* draw = plot.axisScaleDraw(axis);
        draw->enableComponent(QwtAbstractScaleDraw::Backbone, false);
        draw->enableComponent(QwtAbstractScaleDraw::Ticks, true);
    }
}

// An axis along which every point has the same value shows that value as
// its one tick: the coordinate the points share is what it has to tell,
// and a tick elsewhere, where only one label fits, reads as theirs.
void showOnlyTick(PlotWidget& widget, int axis, double value) {
    QwtPlot& plot = *widget.plot();
    widget.setMostMajorTicks(axis, 0);
    plot.updateAxes();
    const QwtScaleDiv& shown = plot.axisScaleDiv(axis);
    QList<double> ticks[QwtScaleDiv::NTickTypes];
    ticks[QwtScaleDiv::MajorTick] << value;
    plot.setAxisScaleDiv(axis, QwtScaleDiv(shown.lowerBound(), shown.upperBound(), ticks));
}

// The top axis repeats the bottom one but stays hidden, with the least room.
void finishMapAxes(QwtPlot& plot) {
    plot.setAxisScaleDiv(QwtPlot::xTop, plot.axisScaleDiv(QwtPlot::xBottom));
    plot.enableAxis(QwtPlot::xTop, false);
    plot.axisWidget(QwtPlot::xTop)->setMargin(1);
    plot.axisWidget(QwtPlot::xTop)->setSpacing(1);
}

}  // namespace

void ApplicationGUI::drawHeatmaps(const HeatDrawContext& context, const std::vector<HeatResult>& results) {
    const int slotCount = std::min(static_cast<int>(m_heatmapPlots.size()), context.plotCount);

    std::vector<bool> drawn(static_cast<std::size_t>(std::max(slotCount, 0)), false);
    for (const HeatResult& result : results) {
        const int slot = result.index;
        if (!result.error.isEmpty()) {
            std::cout << "Heat map \"" << result.name.toStdString() << "\" could not be computed: "
                      << result.error.toStdString() << std::endl;
        }
        if (slot < 0 || slot >= slotCount || !m_heatmapPlots[slot] || !m_heatmapPlots[slot]->plot()) continue;
        if (!result.notice.isEmpty()) {
            drawn[static_cast<std::size_t>(slot)] = true;
            showHeatmapNotice(slot, context, result);
            continue;
        }
        if (!result.ok) {
            // A map whose gridding failed shows empty, also during a run, so
            // that no outdated picture stands in for it; the log tells why.
            if (!result.error.isEmpty()) emptyHeatmapSlot(slot);
            continue;
        }
        drawn[static_cast<std::size_t>(slot)] = true;
        PlotWidget* widget = m_heatmapPlots[slot];
        QwtPlot* plot = widget->plot();
        plot->detachItems(QwtPlotItem::Rtti_PlotTextLabel, true);
        plot->enableAxis(QwtPlot::xBottom, true);
        plot->enableAxis(QwtPlot::yLeft, true);
        setMapTitle(*plot, result.name);

        QwtPlotSpectrogram* spectrogram = firstSpectrogram(plot);
        if (!spectrogram) {
            spectrogram = new QwtPlotSpectrogram(QString());
            // The raster's triangle lookup keeps an unlocked memo of the last
            // triangle hit, so one thread must render it (Qwt's default).
            spectrogram->setRenderThreadCount(1);
            spectrogram->attach(plot);
        }

        const auto [lower, upper] = heatmapColourRange(result.zmin, result.zmax, m_heatmapColorMin, m_heatmapColorMax);
        const DrawnGrid grid =
            drawnGrid(m_interpolationMode, result.values, result.rows, result.cols, result.triangulated,
                      m_upsamplingFactor);
        spectrogram->setData(new HeatRasterData(grid.values, grid.cols, grid.rows, result.xmin, result.xmax,
                                                result.ymin, result.ymax, lower, upper, grid.kernel, result.x,
                                                result.y, result.z, result.triangles));
        spectrogram->setColorMap(viridisColorMap());
        spectrogram->setDisplayMode(QwtPlotSpectrogram::ImageMode, true);

        // The points without values yet lie in view too, around the map of
        // those with values.
        const FinitePositionBox mapped{result.xmin, result.xmax, result.ymin, result.ymax};
        const FinitePositionBox shown = mapAxesBox(mapped, context.pointBox);
        // A side without length gets a sliver of the map's extent, never an
        // absolute width that would dwarf a map of micrometres.
        const double least = toleranceAt(mapExtent(shown.xmin, shown.xmax, shown.ymin, shown.ymax), kLeastSideShare);
        const double width = std::max(shown.xmax - shown.xmin, least);
        const double height = std::max(shown.ymax - shown.ymin, least);
        widget->setDataBounds(QRectF(shown.xmin, shown.ymin, width, height), context.rescale);
        if (context.rescale) widget->resetZoom();

        setMapAxes(*widget, shown.xmin, shown.xmax, shown.ymin, shown.ymax, mapPositionUnit(shown, context.lengths));
        updateColorBar(widget, lower, upper);
        attachPointIndicators(slot, context);
        applyPlotTheme(widget);
        finishMapAxes(*plot);
        plot->replot();
    }

    if (!m_analysisRunning) {
        for (int slot = 0; slot < slotCount; ++slot) {
            if (!drawn[static_cast<std::size_t>(slot)]) emptyHeatmapSlot(slot);
        }
    }
    updateSelectedSampleMarker(context.showPoints);

    if (context.rescale && std::find(drawn.begin(), drawn.end(), true) != drawn.end()) {
        for (const QPointer<PlotWidget>& plot : m_heatmapPlots) {
            if (plot && plot->hasDataBounds()) {
                m_rescaleHeatmaps = false;
                break;
            }
        }
    }
}

void ApplicationGUI::showHeatmapNotice(int slot, const HeatDrawContext& context, const HeatResult& result) {
    PlotWidget* widget = m_heatmapPlots[slot];
    QwtPlot* plot = widget->plot();
    setMapTitle(*plot, result.name);
    plot->detachItems(QwtPlotItem::Rtti_PlotSpectrogram, true);
    // Without a map the colour bar would give colours to nothing.
    plot->enableAxis(QwtPlot::yRight, false);

    // The samples at their own positions, in the middle of axes around them;
    // without a position to read, no axes: none of another list may stay.
    const auto bounds = pointMapBounds({{result.xmin, result.ymin}, {result.xmax, result.ymax}});
    plot->enableAxis(QwtPlot::xBottom, bounds.has_value());
    plot->enableAxis(QwtPlot::yLeft, bounds.has_value());
    if (!bounds) widget->setAxisTitles(QString(), QString());
    if (bounds) {
        widget->setDataBounds(QRectF(bounds->left, bounds->top, bounds->width, bounds->height), context.rescale);
        if (context.rescale) widget->resetZoom();
        // The unit its notice names a shared coordinate in.
        const FinitePositionBox listed{result.xmin, result.xmax, result.ymin, result.ymax};
        setMapAxes(*widget, bounds->left, bounds->left + bounds->width, bounds->top, bounds->top + bounds->height,
                   mapPositionUnit(listed, context.lengths));
        if (result.xmin == result.xmax) showOnlyTick(*widget, QwtPlot::xBottom, result.xmin);
        if (result.ymin == result.ymax) showOnlyTick(*widget, QwtPlot::yLeft, result.ymin);
    }
    attachPointIndicators(slot, context);

    PlotNotice* notice = nullptr;
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        notice = dynamic_cast<PlotNotice*>(item);
        if (notice) break;
    }
    if (!notice) {
        notice = new PlotNotice(result.notice);
        notice->attach(plot);
    }
    notice->setMessage(result.notice);
    applyPlotTheme(widget);
    finishMapAxes(*plot);
    plot->replot();
}

void ApplicationGUI::attachPointIndicators(int slot, const HeatDrawContext& context) {
    QwtPlot* plot = m_heatmapPlots[slot]->plot();
    SampleDotsCurve::removeFrom(*plot);
    if (context.showPoints) attachSampleDots(*plot, context.points);
}

void ApplicationGUI::emptyHeatmapSlot(int slot) {
    if (slot < 0 || slot >= m_heatmapPlots.size() || !m_heatmapPlots[slot] || !m_heatmapPlots[slot]->plot()) return;
    QwtPlot* plot = m_heatmapPlots[slot]->plot();
    SampleDotsCurve::removeFrom(*plot);
    plot->detachItems(QwtPlotItem::Rtti_PlotSpectrogram, true);
    plot->detachItems(QwtPlotItem::Rtti_PlotTextLabel, true);
    plot->replot();
}

void ApplicationGUI::updateColorBar(PlotWidget* plot, double min, double max) {
    if (!plot || !plot->plot()) return;
    QwtPlot* qwtPlot = plot->plot();
    qwtPlot->enableAxis(QwtPlot::yRight, true);
    QwtScaleWidget* colorBar = qwtPlot->axisWidget(QwtPlot::yRight);
    colorBar->setColorBarEnabled(true);
    colorBar->setColorMap(QwtInterval(min, max), viridisColorMap());
    colorBar->setColorBarWidth(14);
    colorBar->setMargin(10);
    colorBar->setContextMenuPolicy(Qt::DefaultContextMenu);
    colorBar->installEventFilter(this);
    const bool known = std::any_of(m_colorBarWidgets.cbegin(), m_colorBarWidgets.cend(),
                                   [colorBar](const QPointer<QwtScaleWidget>& entry) { return entry == colorBar; });
    if (!known) m_colorBarWidgets.append(colorBar);
    qwtPlot->setAxisScale(QwtPlot::yRight, min, max);
}

void ApplicationGUI::addHeatmapMenuActions(QwtScaleWidget* /*colorBar*/) {
    QMenu menu(this);
    QAction* setLimits = menu.addAction(tr("Set color limits..."));
    QAction* resetLimits = menu.addAction(tr("Reset color limits"));
    QMenu* interpolation = menu.addMenu(tr("Interpolation"));
    for (const InterpolationChoice& choice : kInterpolationChoices) {
        addInterpolationAction(interpolation, tr(choice.text), choice.mode);
    }
    const QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == resetLimits) {
        m_heatmapColorMin.reset();
        m_heatmapColorMax.reset();
        updateCrossSectionHeatmap();
    } else if (chosen == setLimits) {
        editColorLimits();
    }
}

void ApplicationGUI::editColorLimits() {
    double minimum = 0.0;
    double maximum = 1.0;
    for (const QPointer<PlotWidget>& plot : m_heatmapPlots) {
        if (!plot || !plot->plot()) continue;
        const QwtScaleDiv& scale = plot->plot()->axisScaleDiv(QwtPlot::yRight);
        minimum = scale.lowerBound();
        maximum = scale.upperBound();
        break;
    }
    minimum = m_heatmapColorMin.value_or(minimum);
    maximum = m_heatmapColorMax.value_or(maximum);

    QDialog dialog(this);
    dialog.setWindowTitle(tr("Set Color Limits"));
    auto* form = new QFormLayout(&dialog);
    auto makeBox = [&dialog](double value) {
        auto* box = new QDoubleSpinBox(&dialog);
        box->setRange(-1e12, 1e12);
        box->setDecimals(6);
        box->setValue(value);
        return box;
    };
    QDoubleSpinBox* minimumBox = makeBox(minimum);
    QDoubleSpinBox* maximumBox = makeBox(maximum);
    minimumBox->setObjectName(QStringLiteral("minimum"));
    maximumBox->setObjectName(QStringLiteral("maximum"));
    form->addRow(tr("Minimum:"), minimumBox);
    form->addRow(tr("Maximum:"), maximumBox);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, &dialog);
    form->addRow(buttons);
    bool resetPressed = false;
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, &dialog, [&dialog, &resetPressed] {
        resetPressed = true;
        dialog.reject();
    });

    const int answer = dialog.exec();
    if (resetPressed) {
        m_heatmapColorMin.reset();
        m_heatmapColorMax.reset();
        updateCrossSectionHeatmap();
        return;
    }
    if (answer != QDialog::Accepted) return;
    m_heatmapColorMin = minimumBox->value();
    m_heatmapColorMax = storedColourMaximum(minimumBox->value(), maximumBox->value());
    updateCrossSectionHeatmap();
}

void ApplicationGUI::addInterpolationMenu(QMenu* menu) {
    if (!menu) return;
    QMenu* interpolation = menu->addMenu(tr("Interpolation"));
    for (const InterpolationChoice& choice : kInterpolationChoices) {
        addInterpolationAction(interpolation, tr(choice.text), choice.mode);
    }
}

void ApplicationGUI::addInterpolationAction(QMenu* menu, const QString& text, HeatInterpolation mode) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(mode == m_interpolationMode);
    connect(action, &QAction::triggered, this,
            [this, mode] { guarded("setInterpolationMode", [this, mode] { setInterpolationMode(mode); }); });
}

void ApplicationGUI::setInterpolationMode(HeatInterpolation mode) {
    m_interpolationMode = mode;
    // Kept in the preferences at once, so a crash does not lose the choice.
    m_settings.viewer_interpolation = interpolationModeName(mode);
    updateCrossSectionHeatmap();
}

}  // namespace dorvane
