/*
 * Draws the stoichiometry pie as a plot item: slices sized by their share of the value sum, a
 * label on wide slices, and a legend of colour squares and percentages beneath. legendEntries lays
 * the legend out upwards from the canvas bottom. pieArea fits the pie into what is left above it,
 * and draw uses both with the same font so that pie and legend agree. Nothing is drawn without
 * slices or when their sum is not above 0.
 */
#include "gui/analysis/PieItem.h"

#include "gui/analysis/PieShares.h"
#include "gui/analysis/ViewStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace dorvane {

PieItem::PieItem(const QList<Slice>& slices) : m_slices(slices) {}

PieItem::~PieItem() = default;

QString PieItem::legendText(const Slice& slice, double sum) {
    // Two decimals: a value of 1 in a sum of 3 reads "label: 33.33%".
    return QStringLiteral("%1: %2%").arg(slice.label).arg(sharePercent(slice.value, sum), 0, 'f', 2);
}

namespace {

// The legend and the labels are a point smaller than the plot's text.
QFont smallerFont(const QFont& font) {
    QFont smaller = font;
    smaller.setPointSizeF(font.pointSizeF() - 1);
    return smaller;
}

double sliceSum(const QList<PieItem::Slice>& slices) {
    double sum = 0.0;
    for (const PieItem::Slice& slice : slices) sum += slice.value;
    return sum;
}

}  // namespace

QList<QRectF> PieItem::legendEntries(const QFont& font, const QRectF& canvasRect) const {
    const QFontMetricsF metrics(smallerFont(font));
    const double sum = sliceSum(m_slices);
    double widest = 0.0;
    // The 16 pixels cover the 12-pixel square and the 4-pixel gap before the text.
    for (const Slice& slice : m_slices) widest = std::max(widest, 16.0 + metrics.horizontalAdvance(legendText(slice, sum)));
    const double legendWidth = canvasRect.width() - 40.0;
    const int columns = pieLegendColumns(legendWidth, widest);
    const int legendHeight = pieLegendHeight(static_cast<std::size_t>(m_slices.size()), columns);
    QList<QRectF> entries;
    for (int k = 0; k < m_slices.size(); ++k) {
        // Entries run row by row. With two columns over a 400-pixel legend, entry 3 sits 200
        // pixels right and one 18-pixel row down.
        const double x = canvasRect.left() + 20 + (k % columns) * legendWidth / columns;
        // The legend's height from pieLegendHeight is taken off the canvas bottom, and the first
        // row starts 4 pixels below that top.
        const double y = canvasRect.bottom() - legendHeight + 4 + (k / columns) * 18;
        entries << QRectF(x, y, 16.0 + metrics.horizontalAdvance(legendText(m_slices[k], sum)), 12);
    }
    return entries;
}

QRectF PieItem::pieArea(const QFont& font, const QRectF& canvasRect) const {
    const QList<QRectF> entries = legendEntries(font, canvasRect);
    // The pie's area ends 4 pixels above the first legend row and then loses 20 pixels on every
    // side; without slices it spans the whole canvas.
    const double legendTop = entries.isEmpty() ? canvasRect.bottom() : entries.front().top() - 4;
    return QRectF(canvasRect.topLeft(), QPointF(canvasRect.right(), legendTop)).adjusted(20, 20, -20, -20);
}

void PieItem::draw(QPainter* painter, const QwtScaleMap&, const QwtScaleMap&, const QRectF& canvasRect) const {
    const double sum = sliceSum(m_slices);
    if (m_slices.isEmpty() || !(sum > 0.0)) return;

    const QList<QRectF> entries = legendEntries(painter->font(), canvasRect);
    const QRectF area = pieArea(painter->font(), canvasRect);
    // The largest circle the area holds, centred in it.
    const double radius = std::min(area.width(), area.height()) / 2.0;
    const QPointF centre = area.center();
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setFont(smallerFont(painter->font()));

    double start = 0.0;
    for (const Slice& slice : m_slices) {
        const double span = slice.value / sum * 360.0;
        painter->setPen(Qt::NoPen);
        painter->setBrush(slice.colour);
        // Qt takes angles in sixteenths of a degree, starting at 3 o'clock.
        painter->drawPie(circle, static_cast<int>(start * 16), static_cast<int>(span * 16));
        if (span > kPieLabelMinimumDegrees) {
            // Qt's angles run counter-clockwise while screen y runs down.
            const double middle = qDegreesToRadians(start + span / 2.0);
            const QPointF at(centre.x() + 0.6 * radius * std::cos(middle), centre.y() - 0.6 * radius * std::sin(middle));
            // Centred on its point, a label stays on the pie on every side;
            // written from it, it ran off the slices on the right. It is read
            // against its slice, not against the window.
            QRectF box = painter->fontMetrics().boundingRect(slice.label);
            box.moveCenter(at);
            // labelColourOn is given the slice colour as "#rrggbb" text.
            painter->setPen(QColor(QString::fromStdString(labelColourOn(slice.colour.name().toStdString()))));
            painter->drawText(box, Qt::AlignCenter, slice.label);
        }
        start += span;
    }

    for (int k = 0; k < m_slices.size(); ++k) {
        const Slice& slice = m_slices[k];
        const QRectF& entry = entries[k];
        painter->setPen(Qt::NoPen);
        painter->setBrush(slice.colour);
        // The square sits at the entry's top left; the text starts 16 pixels in, with its baseline
        // at the square's bottom.
        painter->drawRect(QRectF(entry.left(), entry.top(), 12, 12));
        painter->setPen(m_textColor);
        painter->drawText(QPointF(entry.left() + 16, entry.top() + 12), legendText(slice, sum));
    }
    painter->restore();
}

}  // namespace dorvane
