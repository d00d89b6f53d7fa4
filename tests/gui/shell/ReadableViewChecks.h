#pragma once

// Checks of what a user can read in the main window's views: whether a legend
// lies on drawn data or among a map's points, whether the mirror axes show the ranges of their twins,
// whether tick labels run together, and whether a title, header, axis or field is shown whole.

#include <QAbstractSpinBox>
#include <QStyle>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>
#include <qwt_scale_widget.h>
#include <qwt_text_label.h>

#include <algorithm>
#include <cmath>

namespace dorvane::guitest {

// A description of the first drawn point of the plot's curves that lies under
// its legend, walking every line pixel by pixel and every symbol over its
// size; empty when the legend hides nothing (or there is no legend).
inline QString dataUnderLegend(QwtPlot* plot) {
    const QRectF canvas = plot->canvas()->contentsRect();
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotLegend)) {
        if (!item->isVisible()) continue;
        const QRect legend = static_cast<QwtPlotLegendItem*>(item)->geometry(canvas);
        for (QwtPlotItem* curveItem : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            auto* curve = static_cast<QwtPlotCurve*>(curveItem);
            if (!curve->isVisible()) continue;
            const QwtScaleMap xMap = plot->canvasMap(curve->xAxis());
            const QwtScaleMap yMap = plot->canvasMap(curve->yAxis());
            double symbolRadius = 0.0;
            if (curve->symbol() && curve->symbol()->style() != QwtSymbol::NoSymbol) {
                symbolRadius = std::max(curve->symbol()->size().width(), curve->symbol()->size().height()) / 2.0;
            }
            const QRectF reach = QRectF(legend).adjusted(-symbolRadius, -symbolRadius, symbolRadius, symbolRadius);
            QPointF previous;
            for (std::size_t i = 0; i < curve->dataSize(); ++i) {
                const QPointF point(xMap.transform(curve->sample(i).x()), yMap.transform(curve->sample(i).y()));
                if (reach.contains(point)) {
                    return QString("point %1 of \"%2\" at (%3, %4) under the legend at (%5, %6) %7 x %8")
                        .arg(i).arg(curve->title().text()).arg(point.x()).arg(point.y())
                        .arg(legend.x()).arg(legend.y()).arg(legend.width()).arg(legend.height());
                }
                const bool line = curve->style() == QwtPlotCurve::Lines || curve->style() == QwtPlotCurve::Steps;
                if (line && i > 0) {
                    // Steps go across first, then up or down.
                    const QPointF corner = curve->style() == QwtPlotCurve::Steps ? QPointF(point.x(), previous.y()) : point;
                    for (const auto& [from, to] : {std::make_pair(previous, corner), std::make_pair(corner, point)}) {
                        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
                        for (double step = 0.0; step <= length; step += 1.0) {
                            const QPointF on = from + (to - from) * (length > 0.0 ? step / length : 0.0);
                            if (canvas.contains(on) && QRectF(legend).contains(on)) {
                                return QString("the line of \"%1\" at (%2, %3) under the legend at (%4, %5) %6 x %7")
                                    .arg(curve->title().text()).arg(on.x()).arg(on.y())
                                    .arg(legend.x()).arg(legend.y()).arg(legend.width()).arg(legend.height());
                            }
                        }
                    }
                }
                previous = point;
            }
        }
    }
    return QString();
}

// A description of a legend that lies within the box the plot's symbols
// span, on a map of points, where it reads as a part of the map; empty when
// the legend stands apart from the points (or there is no legend).
inline QString legendAmongPoints(QwtPlot* plot) {
    QRectF span;
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        auto* curve = static_cast<QwtPlotCurve*>(item);
        if (!curve->symbol() || curve->symbol()->style() == QwtSymbol::NoSymbol) continue;
        const QwtScaleMap xMap = plot->canvasMap(curve->xAxis());
        const QwtScaleMap yMap = plot->canvasMap(curve->yAxis());
        const QSizeF size = curve->symbol()->size();
        for (std::size_t i = 0; i < curve->dataSize(); ++i) {
            const QPointF centre(xMap.transform(curve->sample(i).x()), yMap.transform(curve->sample(i).y()));
            span |= QRectF(centre - QPointF(size.width(), size.height()) / 2.0, size);
        }
    }
    const QRectF canvas = plot->canvas()->contentsRect();
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotLegend)) {
        if (!item->isVisible() || span.isNull()) continue;
        const QRect legend = static_cast<QwtPlotLegendItem*>(item)->geometry(canvas);
        if (span.intersects(legend)) {
            return QString("the legend at (%1, %2) %3 x %4 among the points spanning (%5, %6) %7 x %8")
                .arg(legend.x()).arg(legend.y()).arg(legend.width()).arg(legend.height())
                .arg(span.x()).arg(span.y()).arg(span.width()).arg(span.height());
        }
    }
    return QString();
}

// The first legend entry of the plot that its canvas does not hold whole;
// empty when the legend lies inside it (or there is none).
inline QString legendOutOfTheCanvas(QwtPlot* plot) {
    const QRect canvas = plot->canvas()->contentsRect();
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotLegend)) {
        const QRect legend = static_cast<QwtPlotLegendItem*>(item)->geometry(canvas);
        if (item->isVisible() && !canvas.contains(legend)) {
            return QString("the legend at (%1, %2) %3 x %4 in the canvas %5 x %6")
                .arg(legend.x()).arg(legend.y()).arg(legend.width()).arg(legend.height())
                .arg(canvas.width()).arg(canvas.height());
        }
    }
    return QString();
}

// A description of a mirror axis whose range differs from its twin's; empty
// when the top axis shows the bottom one's range and the right axis the left
// one's.
inline QString mirrorMismatch(QwtPlot* plot) {
    const auto range = [plot](int axis) {
        const QwtScaleDiv& div = plot->axisScaleDiv(axis);
        return QString("%1..%2").arg(div.lowerBound()).arg(div.upperBound());
    };
    if (range(QwtPlot::xTop) != range(QwtPlot::xBottom)) {
        return QString("top %1, bottom %2").arg(range(QwtPlot::xTop), range(QwtPlot::xBottom));
    }
    if (range(QwtPlot::yRight) != range(QwtPlot::yLeft)) {
        return QString("right %1, left %2").arg(range(QwtPlot::yRight), range(QwtPlot::yLeft));
    }
    return QString();
}

// The first two labels of the axis' major ticks that run into each other,
// where its scale draw puts them; empty when they all stand apart.
inline QString tickLabelsRunTogether(QwtPlot* plot, int axis) {
    const QwtScaleWidget* widget = plot->axisWidget(axis);
    const QwtScaleDraw* draw = widget->scaleDraw();
    const QwtScaleDiv& scale = plot->axisScaleDiv(axis);
    QList<QPair<double, QRect>> labels;
    for (const double value : scale.ticks(QwtScaleDiv::MajorTick)) {
        if (scale.contains(value)) labels << qMakePair(value, draw->boundingLabelRect(widget->font(), value));
    }
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 1; i < labels.size(); ++i) {
        // A pixel at least between two labels.
        if (labels[i - 1].second.adjusted(-1, -1, 1, 1).intersects(labels[i].second)) {
            return QString("\"%1\" and \"%2\" on axis %3 of \"%4\"")
                .arg(draw->label(labels[i - 1].first).text(), draw->label(labels[i].first).text())
                .arg(axis)
                .arg(plot->title().text());
        }
    }
    return QString();
}

// Whether the widget is shown and lies wholly inside the area, in the area's
// coordinates: nothing of it is scrolled or pushed out of sight.
inline bool wholeIn(const QWidget* widget, const QWidget* area) {
    if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) return false;
    const QRect inArea(widget->mapTo(area->window(), QPoint(0, 0)) - area->mapTo(area->window(), QPoint(0, 0)),
                       widget->size());
    return area->rect().contains(inArea);
}

// The label's text with the font a painter draws it in: what the text's own
// font leaves open (family, weight, ...) comes from the label's font, so a
// text font that sets only its size is drawn in the label's bold face.
inline QwtText drawnText(const QwtTextLabel* label) {
    QwtText text = label->text();
    text.setFont(text.usedFont(label->font()).resolve(label->font()));
    return text;
}

// Whether a Qwt title shows all its text as drawn: every word fits the
// label's width and the wrapped lines its height.
inline bool titleWhole(const QwtTextLabel* label) {
    const QwtText text = drawnText(label);
    if (text.isEmpty()) return true;
    const QRect room = label->contentsRect();
    const QFontMetrics metrics(text.font());
    const bool wraps = text.renderFlags() & Qt::TextWordWrap;
    const QStringList words = wraps ? text.text().split(' ', Qt::SkipEmptyParts) : QStringList{text.text()};
    for (const QString& word : words) {
        if (metrics.horizontalAdvance(word) > room.width()) return false;
    }
    return text.heightForWidth(room.width(), label->font()) <= room.height() + 0.5;
}

// Whether the height the plot's layout keeps for a title holds its text as
// drawn at every width up to the label's: the column narrows and widens with
// the window and the splitters, and a title measured in another font than it
// is drawn in gets one line where it wraps to two.
inline bool titleMeasuredAsDrawn(const QwtTextLabel* label) {
    const QwtText measured = label->text();
    const QwtText drawn = drawnText(label);
    for (int width = 1; width <= label->contentsRect().width(); ++width) {
        if (drawn.heightForWidth(width, label->font()) > measured.heightForWidth(width, label->font()) + 0.5) {
            return false;
        }
    }
    return true;
}

// Whether every section of the header is at least as wide as its text needs.
inline bool headerWhole(const QHeaderView* header) {
    for (int section = 0; section < header->count(); ++section) {
        if (header->sectionSize(section) < header->sectionSizeHint(section)) return false;
    }
    return true;
}

// Whether a spin box has room for the text it shows.
inline bool fieldWhole(const QAbstractSpinBox* field) {
    const QLineEdit* edit = field->findChild<QLineEdit*>();
    if (!edit || !field->isVisible()) return false;
    // A line edit keeps a few pixels of margin on either side of its text.
    return edit->fontMetrics().horizontalAdvance(field->text()) + 4 <= edit->contentsRect().width();
}

// Whether a line edit has room for the text it shows, inside its frame.
inline bool fieldWhole(const QLineEdit* field) {
    if (!field->isVisible()) return false;
    const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
    return field->fontMetrics().horizontalAdvance(field->text()) + 4 + 2 * frame <= field->contentsRect().width();
}

// The texts of the table's cells that are too wide for their column and
// carry no tooltip that shows them whole.
inline QStringList cellsCutWithoutToolTip(const QTableWidget* table) {
    QStringList cut;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* cell = table->item(row, column);
            if (!cell) continue;
            // A cell keeps a few pixels of margin on either side of its text.
            const int needed = QFontMetrics(cell->font()).horizontalAdvance(cell->text()) + 8;
            if (needed > table->columnWidth(column) && cell->toolTip() != cell->text()) cut << cell->text();
        }
    }
    return cut;
}

}  // namespace dorvane::guitest
