#pragma once

#include <qwt_plot_marker.h>

class QwtPlot;

namespace dorvane {

// The red ring a heat map draws around the sample selected in the list. Like
// the sample dots, it belongs to its map's plot and is found through it.
class SelectedSampleRing : public QwtPlotMarker {
public:
    SelectedSampleRing(double x, double y);

    // The plot's ring; null when it has none.
    static SelectedSampleRing* of(const QwtPlot& plot);
    static void removeFrom(QwtPlot& plot);
};

}  // namespace dorvane
