#pragma once

#include "gui/analysis/LegendPlacement.h"

#include <qwt_plot.h>

class PlotNotice;
class QwtPlotLegendItem;

// The QwtPlot inside every PlotWidget. On every replot, whoever changed the
// scales (a view, the zoomer, the wheel, a reset), the top axis takes the
// bottom axis' scale and the right axis the left one's, unless the right axis
// is a colour bar. A legend item inside the canvas (without one, a notice
// that says why the plot shows no data) is moved to a corner or edge where
// it hides no curve or symbol and stands apart from the points of a map;
// when there is none, the canvas keeps a strip above or right of the plotted
// range free for it, and data are clipped to the range so that nothing is
// drawn under it.
class ViewPlot : public QwtPlot {
public:
    explicit ViewPlot(QWidget* parent = nullptr);

    void replot() override;

    // The place chosen at the last replot for the first legend item, or the
    // notice; TopRight without either.
    dorvane::LegendPlace legendPlace() const { return m_legendPlace; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void drawItems(QPainter* painter, const QRectF& canvasRect, const QwtScaleMap maps[axisCnt]) const override;

private:
    void mirrorAxes();
    void placeLegend();
    void setStrip(dorvane::LegendPlace place, int pixels);
    QwtPlotLegendItem* shownLegend() const;
    PlotNotice* shownNotice() const;

    dorvane::LegendPlace m_legendPlace = dorvane::LegendPlace::TopRight;
    // The axis whose canvas margin holds the legend strip (-1: none) and the
    // pixels added to that margin for it.
    int m_stripAxis = -1;
    int m_stripPixels = 0;
};
