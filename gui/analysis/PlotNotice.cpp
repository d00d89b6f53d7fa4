/*
 * A Qwt text label that draws a message in a rounded, padded box and places that box inside the
 * canvas itself. The setters for message, colour and font each copy the current QwtText, change
 * one property and set it back, so the others survive. boxSize measures the text and wraps it when
 * a set width is too narrow. textRect combines that size with the placement flags and ignores the
 * size Qwt passes in.
 */
#include "gui/analysis/PlotNotice.h"

#include <QColor>
#include <QFont>

#include <qwt_text.h>

namespace {

// Room between the text and the edge of its box, in pixels.
constexpr double kPadding = 6.0;
constexpr double kBorderRadius = 6.0;

}  // namespace

PlotNotice::PlotNotice(const QString& message) {
    QwtText text(message);
    // Centred in its box, whose padding textRect adds around the text.
    text.setRenderFlags(Qt::AlignCenter | Qt::TextWordWrap);
    text.setBorderRadius(kBorderRadius);
    setText(text);
    setMargin(6);
    // A z of 100 draws the notice above items whose z is lower.
    setZ(100.0);
    setRenderHint(QwtPlotItem::RenderAntialiased, true);
}

QString PlotNotice::message() const { return text().text(); }

void PlotNotice::setMessage(const QString& message) {
    QwtText changed = text();
    changed.setText(message);
    setText(changed);
}

void PlotNotice::setColours(const QColor& textColour, const QColor& background) {
    QwtText changed = text();
    changed.setColor(textColour);
    changed.setBackgroundBrush(background);
    changed.setBorderPen(Qt::NoPen);
    setText(changed);
}

void PlotNotice::setFont(const QFont& font) {
    QwtText changed = text();
    changed.setFont(font);
    setText(changed);
}

QSizeF PlotNotice::boxSize() const {
    const QwtText shown = text();
    QSizeF size = shown.textSize(shown.font());
    const double room = m_availableWidth - 2.0 * kPadding;
    // The text wraps only when a width is set, its single line is wider than that width less the
    // padding, and some room is left; e.g. a width of 200 leaves 188.
    if (m_availableWidth > 0.0 && size.width() > room && room > 0.0) {
        size = QSizeF(room, shown.heightForWidth(room, shown.font()));
    }
    return size + QSizeF(2.0 * kPadding, 2.0 * kPadding);
}

QRectF PlotNotice::textRect(const QRectF& canvasRect, const QSizeF& /*textSize*/) const {
    const QSizeF size = boxSize();
    double left = canvasRect.left() + (canvasRect.width() - size.width()) / 2.0;
    // The left and right flags override the centred default. With both set the right one wins,
    // because it is applied last; top and bottom work the same way.
    if (m_placement & Qt::AlignLeft) left = canvasRect.left();
    if (m_placement & Qt::AlignRight) left = canvasRect.right() - size.width();
    double top = canvasRect.top() + (canvasRect.height() - size.height()) / 2.0;
    if (m_placement & Qt::AlignTop) top = canvasRect.top();
    if (m_placement & Qt::AlignBottom) top = canvasRect.bottom() - size.height();
    return QRectF(QPointF(left, top), size);
}
