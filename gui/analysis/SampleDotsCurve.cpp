/*
 * Finds a plot's sample-dots curve among its curve items, and deletes every one on request.
 */
#include "gui/analysis/SampleDotsCurve.h"

#include <qwt_plot.h>

namespace dorvane {

SampleDotsCurve::SampleDotsCurve() { setStyle(QwtPlotCurve::NoCurve); }

SampleDotsCurve* SampleDotsCurve::of(const QwtPlot& plot) {
    for (QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotCurve)) {
        if (auto* dots = dynamic_cast<SampleDotsCurve*>(item)) return dots;
    }
    return nullptr;
}

// Each deleted item leaves the plot's item list, so the loop ends.
void SampleDotsCurve::removeFrom(QwtPlot& plot) {
    while (SampleDotsCurve* dots = of(plot)) delete dots;
}

}  // namespace dorvane
