/*
 * Labels each major tick of a position axis in the draw's unit, with as many decimals as the
 * smallest gap between major ticks needs.
 */
#include "gui/analysis/PositionScaleDraw.h"

#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <QString>

#include <algorithm>
#include <limits>
#include <utility>

namespace dorvane {

PositionScaleDraw::PositionScaleDraw(PositionUnit unit) : m_unit(std::move(unit)) {}

QwtText PositionScaleDraw::label(double value) const {
    QList<double> ticks = scaleDiv().ticks(QwtScaleDiv::MajorTick);
    std::sort(ticks.begin(), ticks.end());
    // Sorted so that neighbours' differences are positive and the smallest gap is the step: ticks
    // 0, 0.5 and 1 give a step of 0.5.
    double step = std::numeric_limits<double>::infinity();
    for (int i = 1; i < ticks.size(); ++i) step = std::min(step, ticks[i] - ticks[i - 1]);
    // One tick (the coordinate a line of points shares) has no step.
    if (ticks.size() < 2) step = 0.0;
    return QwtText(QString::fromStdString(positionTickLabel(value, step, m_unit)));
}

}  // namespace dorvane
