#include "gui/analysis/PieItem.h"

#include "gui/analysis/PieShares.h"
#include "gui/analysis/ViewStyle.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace dorvane {

PieItem::PieItem(const QList<Slice>& slices) : m_slices(slices) {}

PieItem::~PieItem() = default;

QString PieItem::legendText(const Slice& slice, double sum) {
    return QStringLiteral("%1: %2%").arg(slice.label).arg(sharePercent(slice.value, sum), 0, 'f', 2);
}

void PieItem::draw(QPainter* painter, const QwtScaleMap&, const QwtScaleMap&, const QRectF& canvasRect) const {
    double sum = 0.0;
    for (const Slice& slice : m_slices) sum += slice.value;
    if (m_slices.isEmpty() || !(sum > 0.0)) return;

    const int legendHeight = pieLegendHeight(static_cast<std::size_t>(m_slices.size()));
    const QRectF area = canvasRect.adjusted(20, 20, -20, -(legendHeight + 20));
    const double radius = std::min(area.width(), area.height()) / 2.0;
    const QPointF centre = area.center();
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    painter->setFont(font);

    double start = 0.0;
    for (const Slice& slice : m_slices) {
        const double span = slice.value / sum * 360.0;
        painter->setPen(Qt::NoPen);
        painter->setBrush(slice.colour);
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
            painter->setPen(QColor(QString::fromStdString(labelColourOn(slice.colour.name().toStdString()))));
            painter->drawText(box, Qt::AlignCenter, slice.label);
        }
        start += span;
    }

    for (int k = 0; k < m_slices.size(); ++k) {
        const Slice& slice = m_slices[k];
        const double x = canvasRect.left() + 20 + (k % 2) * (canvasRect.width() - 40) / 2.0;
        const double y = canvasRect.bottom() - legendHeight + 4 + (k / 2) * 18;
        painter->setPen(Qt::NoPen);
        painter->setBrush(slice.colour);
        painter->drawRect(QRectF(x, y, 12, 12));
        painter->setPen(m_textColor);
        painter->drawText(QPointF(x + 16, y + 12), legendText(slice, sum));
    }
    painter->restore();
}

}  // namespace dorvane
