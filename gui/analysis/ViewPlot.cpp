#include "gui/analysis/ViewPlot.h"

#include "gui/analysis/PlotNotice.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cmath>

using dorvane::DrawnData;
using dorvane::LegendPlace;
using dorvane::PixelMark;
using dorvane::PixelPoint;
using dorvane::PixelRect;
using dorvane::TickLabelSpan;
using dorvane::mostMajorTicksApart;

namespace {

Qt::Alignment alignmentOf(LegendPlace place) {
    switch (place) {
        case LegendPlace::TopLeft: return Qt::AlignTop | Qt::AlignLeft;
        case LegendPlace::Top: return Qt::AlignTop | Qt::AlignHCenter;
        case LegendPlace::BottomRight: return Qt::AlignBottom | Qt::AlignRight;
        case LegendPlace::BottomLeft: return Qt::AlignBottom | Qt::AlignLeft;
        case LegendPlace::Bottom: return Qt::AlignBottom | Qt::AlignHCenter;
        case LegendPlace::Right: return Qt::AlignVCenter | Qt::AlignRight;
        case LegendPlace::Left: return Qt::AlignVCenter | Qt::AlignLeft;
        default: return Qt::AlignTop | Qt::AlignRight;
    }
}

// The lines and symbols one curve draws, in canvas pixels. Hidden curves count
// too: a curve hidden through its legend entry comes back with the next click
// on that entry, which must not have moved away.
void addCurve(const QwtPlotCurve& curve, const QwtScaleMap& xMap, const QwtScaleMap& yMap, DrawnData& data) {
    const std::size_t count = curve.dataSize();
    std::vector<PixelPoint> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF sample = curve.sample(i);
        points.push_back({xMap.transform(sample.x()), yMap.transform(sample.y())});
    }
    const bool inverted = curve.testCurveAttribute(QwtPlotCurve::Inverted);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const PixelPoint& from = points[i];
        const PixelPoint& to = points[i + 1];
        if (curve.style() == QwtPlotCurve::Lines) {
            data.segments.push_back({from, to});
        } else if (curve.style() == QwtPlotCurve::Steps) {
            const PixelPoint corner = inverted ? PixelPoint{from.x, to.y} : PixelPoint{to.x, from.y};
            data.segments.push_back({from, corner});
            data.segments.push_back({corner, to});
        }
    }
    if (curve.style() == QwtPlotCurve::Sticks) {
        const double base = yMap.transform(curve.baseline());
        for (const PixelPoint& point : points) data.segments.push_back({{point.x, base}, point});
    }
    const double penRadius = std::max(curve.pen().widthF(), 1.0) / 2.0;
    if (curve.style() == QwtPlotCurve::Dots) {
        for (const PixelPoint& point : points) data.marks.push_back({point, penRadius});
    }
    const QwtSymbol* symbol = curve.symbol();
    if (symbol && symbol->style() != QwtSymbol::NoSymbol) {
        const double radius = std::max(symbol->size().width(), symbol->size().height()) / 2.0 +
                              std::max(symbol->pen().widthF(), 1.0) / 2.0;
        for (const PixelPoint& point : points) data.marks.push_back({point, radius});
    }
}

// What the curves of the plot draw. Markers are left out: the selected-sample
// dot and the hover ring sit on a curve's symbol, and a ring that follows the
// cursor must not make the legend jump.
DrawnData drawnData(const QwtPlot& plot, const QwtScaleMap maps[QwtPlot::axisCnt]) {
    DrawnData data;
    for (const QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotCurve)) {
        addCurve(*static_cast<const QwtPlotCurve*>(item), maps[item->xAxis()], maps[item->yAxis()], data);
    }
    return data;
}

}  // namespace

ViewPlot::ViewPlot(QWidget* parent) : QwtPlot(parent) {
    // Qwt gives an axis title the height its font measures, but the ink of
    // its descenders ("p", "(", the "µ" of a unit) comes out a pixel or two
    // lower, above all in an image saved at another resolution, and was cut
    // off at the plot's bottom edge; the renderer keeps these margins too.
    const int descent = QFontMetrics(font()).descent();
    setContentsMargins(0, 0, 0, (descent + 1) / 2);
}

void ViewPlot::replot() {
    updateAxes();
    mirrorAxes();
    // Tick labels of the new scales may widen an axis; the maps the legend is
    // placed on must be those of the layout that will be painted.
    QApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    keepTickLabelsApart();
    placeLegend();
    // A strip kept for the legend shortens the axes beside it, and the ticks
    // fitted to it may move the legend to the other strip: the ticks are
    // fitted once more, to the layout that is painted.
    if (keepTickLabelsApart()) {
        placeLegend();
        keepTickLabelsApart();
    }
    QwtPlot::replot();
}

void ViewPlot::resizeEvent(QResizeEvent* event) {
    QwtPlot::resizeEvent(event);
    // The data move on a resized canvas; a legend place found for the old
    // size may now lie on them.
    replot();
}

void ViewPlot::showEvent(QShowEvent* event) {
    QwtPlot::showEvent(event);
    // A plot drawn while hidden learns the lengths of its axes only now:
    // their tick labels are counted again for them.
    replot();
}

void ViewPlot::mirrorAxes() {
    if (axisScaleDiv(xTop) != axisScaleDiv(xBottom)) setAxisScaleDiv(xTop, axisScaleDiv(xBottom));
    const QwtScaleWidget* right = axisWidget(yRight);
    const bool colourBar = right && right->isColorBarEnabled();
    if (!colourBar && axisScaleDiv(yRight) != axisScaleDiv(yLeft)) setAxisScaleDiv(yRight, axisScaleDiv(yLeft));
    // Only the mirrors changed: their widgets take the new scales now.
    updateAxes();
}

void ViewPlot::setMostMajorTicks(int axis, int most) {
    if (axis < 0 || axis >= axisCnt) return;
    m_mostMajorTicks[axis] = std::max(most, 0);
    m_tickFits[axis] = TickFit();
    if (most > 0) setAxisMaxMajor(axis, most);
}

std::vector<TickLabelSpan> ViewPlot::tickLabels(int axis) const {
    std::vector<TickLabelSpan> labels;
    const QwtScaleWidget* widget = axisWidget(axis);
    if (!widget) return labels;
    const QwtScaleDraw* draw = widget->scaleDraw();
    const QwtScaleDiv& scale = axisScaleDiv(axis);
    const bool horizontal = axis == xBottom || axis == xTop;
    for (const double value : scale.ticks(QwtScaleDiv::MajorTick)) {
        if (!scale.contains(value)) continue;
        const QSizeF size = draw->labelSize(widget->font(), value);
        labels.push_back({draw->scaleMap().transform(value), horizontal ? size.width() : size.height()});
    }
    return labels;
}

bool ViewPlot::keepTickLabelsApart() {
    bool recounted = false;
    // The vertical axes first: fewer labels there may narrow them and so
    // lengthen the horizontal ones.
    for (const int axis : {yLeft, yRight, xBottom, xTop}) {
        const int most = m_mostMajorTicks[axis];
        const QwtScaleWidget* widget = axisWidget(axis);
        if (most <= 0 || !widget || !axisEnabled(axis)) continue;
        // Replots that change neither the range, the length nor the font
        // (a hover ring, a new marker) keep the count found before.
        const QwtScaleDiv& scale = axisScaleDiv(axis);
        const TickFit fit{most, scale.lowerBound(), scale.upperBound(), widget->scaleDraw()->length(),
                          widget->font().toString()};
        if (fit == m_tickFits[axis]) continue;
        m_tickFits[axis] = fit;
        recounted = true;
        // Before its first layout an axis has no length to fit labels into.
        int count = most;
        if (fit.length > 0.0) {
            const double gap = QFontMetricsF(widget->font()).averageCharWidth();
            count = mostMajorTicksApart(
                most,
                [this, axis](int tried) {
                    setAxisMaxMajor(axis, tried);
                    updateAxes();
                    return tickLabels(axis);
                },
                gap);
        }
        setAxisMaxMajor(axis, count);
        updateAxes();
        mirrorAxes();
        QApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    }
    return recounted;
}

void ViewPlot::fitLegendColumns(QwtPlotLegendItem& legend, const QRectF& canvasRect) {
    // The count the view gave the legend is kept apart from the one fitted
    // here, so that a canvas that grows again gets the view's count back; a
    // count other than the one fitted last is the view's own.
    if (legend.maxColumns() != m_fittedColumns) m_legendColumns = legend.maxColumns();
    legend.setMaxColumns(m_legendColumns);
    const double border = 2.0 * legend.borderDistance();
    const auto entries = static_cast<uint>(legend.plotItems().size());
    while (legend.maxColumns() > 0 && legend.maxColumns() < entries &&
           legend.geometry(canvasRect).height() > canvasRect.height() - border) {
        const uint columns = legend.maxColumns();
        legend.setMaxColumns(columns + 1);
        if (legend.geometry(canvasRect).width() > canvasRect.width() - border) {
            legend.setMaxColumns(columns);
            break;
        }
    }
    m_fittedColumns = legend.maxColumns();
}

QwtPlotLegendItem* ViewPlot::shownLegend() const {
    for (QwtPlotItem* item : itemList(QwtPlotItem::Rtti_PlotLegend)) {
        auto* legend = static_cast<QwtPlotLegendItem*>(item);
        if (legend->isVisible() && !legend->plotItems().isEmpty()) return legend;
    }
    return nullptr;
}

PlotNotice* ViewPlot::shownNotice() const {
    for (QwtPlotItem* item : itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        if (auto* notice = dynamic_cast<PlotNotice*>(item); notice && notice->isVisible()) return notice;
    }
    return nullptr;
}

void ViewPlot::placeLegend() {
    QwtPlotLegendItem* legend = shownLegend();
    PlotNotice* notice = legend ? nullptr : shownNotice();
    if ((!legend && !notice) || !canvas()) {
        m_legendPlace = LegendPlace::TopRight;
        setStrip(m_legendPlace, 0);
        return;
    }
    const QRectF canvasRect = canvas()->contentsRect();
    // A notice wider than the canvas wraps its lines.
    if (notice) notice->setAvailableWidth(canvasRect.width() - 2.0 * notice->margin());
    if (legend) fitLegendColumns(*legend, canvasRect);
    const QSizeF size = legend ? QSizeF(legend->geometry(canvasRect).size()) : notice->boxSize();
    QwtScaleMap maps[axisCnt];
    for (int axis = 0; axis < axisCnt; ++axis) maps[axis] = canvasMap(axis);
    // The place is chosen on the whole canvas, as if no strip were kept, so
    // that keeping one does not change the choice at the next replot.
    for (int axis = 0; axis < axisCnt; ++axis) {
        QwtScaleMap& map = maps[axis];
        const bool xAxis = axis == xBottom || axis == xTop;
        if (m_stripAxis == xTop && !xAxis) map.setPaintInterval(map.p1(), map.p2() - m_stripPixels);
        if (m_stripAxis == yRight && xAxis) map.setPaintInterval(map.p1(), map.p2() + m_stripPixels);
    }
    const PixelRect canvasPixels{canvasRect.left(), canvasRect.top(), canvasRect.width(), canvasRect.height()};
    const double border = legend ? legend->borderDistance() : notice->margin();
    m_legendPlace =
        dorvane::chooseLegendPlace(canvasPixels, size.width(), size.height(), border, drawnData(*this, maps));
    if (legend) {
        legend->setAlignment(alignmentOf(m_legendPlace));
    } else {
        notice->setPlacement(alignmentOf(m_legendPlace));
    }
    setStrip(m_legendPlace,
             static_cast<int>(std::ceil(dorvane::stripExtent(m_legendPlace, size.width(), size.height(), border))));
}

void ViewPlot::setStrip(LegendPlace place, int pixels) {
    const int axis = place == LegendPlace::StripTop ? xTop : place == LegendPlace::StripRight ? yRight : -1;
    if (axis < 0) pixels = 0;
    if (axis == m_stripAxis && pixels == m_stripPixels) return;
    QwtPlotLayout* layout = plotLayout();
    if (m_stripAxis >= 0) layout->setCanvasMargin(layout->canvasMargin(m_stripAxis) - m_stripPixels, m_stripAxis);
    if (axis >= 0) layout->setCanvasMargin(layout->canvasMargin(axis) + pixels, axis);
    m_stripAxis = axis;
    m_stripPixels = pixels;
    updateLayout();
}

void ViewPlot::drawItems(QPainter* painter, const QRectF& canvasRect, const QwtScaleMap maps[axisCnt]) const {
    if (m_stripAxis < 0) {
        QwtPlot::drawItems(painter, canvasRect, maps);
        return;
    }
    QRectF dataRect = canvasRect;
    if (m_stripAxis == xTop) {
        dataRect.setTop(canvasRect.top() + m_stripPixels);
    } else {
        dataRect.setRight(canvasRect.right() - m_stripPixels);
    }
    for (QwtPlotItem* item : itemList()) {
        if (!item || !item->isVisible()) continue;
        painter->save();
        const int kind = item->rtti();
        if (kind != QwtPlotItem::Rtti_PlotLegend && kind != QwtPlotItem::Rtti_PlotTextLabel) {
            painter->setClipRect(dataRect, Qt::IntersectClip);
        }
        const bool antialiased = item->testRenderHint(QwtPlotItem::RenderAntialiased);
        painter->setRenderHint(QPainter::Antialiasing, antialiased);
        item->draw(painter, maps[item->xAxis()], maps[item->yAxis()], canvasRect);
        painter->restore();
    }
}
