/*
 * Creates the red selection ring as a Qwt marker at a data point, and finds or deletes rings by
 * scanning a plot's marker items.
 */
#include "gui/analysis/SelectedSampleRing.h"

#include <QBrush>
#include <QPen>

#include <qwt_plot.h>
#include <qwt_symbol.h>

namespace dorvane {

SelectedSampleRing::SelectedSampleRing(double x, double y) {
    setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(Qt::NoBrush),
                            QPen(QBrush(Qt::red), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin), QSize(12, 12)));
    setValue(x, y);
}

SelectedSampleRing* SelectedSampleRing::of(const QwtPlot& plot) {
    for (QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotMarker)) {
        // Other markers fail the cast and are skipped; the first ring in item order is returned.
        if (auto* ring = dynamic_cast<SelectedSampleRing*>(item)) return ring;
    }
    return nullptr;
}

// Deleting a Qwt item detaches it from its plot, so each pass of of() finds the next ring, and
// every ring is gone when the loop ends.
void SelectedSampleRing::removeFrom(QwtPlot& plot) {
    while (SelectedSampleRing* ring = of(plot)) delete ring;
}

}  // namespace dorvane
