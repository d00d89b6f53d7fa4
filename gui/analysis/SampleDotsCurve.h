#pragma once

#include <qwt_plot_curve.h>

class QwtPlot;

namespace dorvane {

// The dots a heat map draws at its sample points. The map's plot owns the
// curve like any item and deletes it with itself; whoever needs the dots
// asks the plot for them, so nothing keeps a pointer to a curve of a plot
// that a redraw has replaced.
class SampleDotsCurve : public QwtPlotCurve {
public:
    SampleDotsCurve();

    // The plot's dots; null when it has none.
    static SampleDotsCurve* of(const QwtPlot& plot);
    static void removeFrom(QwtPlot& plot);
};

}  // namespace dorvane
