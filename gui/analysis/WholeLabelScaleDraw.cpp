#include "gui/analysis/WholeLabelScaleDraw.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

namespace dorvane {

namespace {

double labelSlack(const QFont& font) {
    // Half a digit, beside a vertical axis's labels or below a horizontal
    // one's: more than the drawn text outgrows its measure by, at any size
    // and resolution the plots are shown or saved at.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')) / 2.0);
}

}  // namespace

double WholeLabelScaleDraw::extent(const QFont& font) const {
    const double measured = QwtScaleDraw::extent(font);
    if (!hasComponent(QwtAbstractScaleDraw::Labels)) return measured;
    return measured + labelSlack(font);
}

}  // namespace dorvane
