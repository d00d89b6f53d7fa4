#pragma once

#include "gui/analysis/LegendPlacement.h"
#include "gui/analysis/PlotAxisRules.h"

#include <QString>

#include <qwt_plot.h>

#include <vector>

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
// drawn under it. Axes given a most number of major ticks show fewer when
// their labels would run into each other.
class ViewPlot : public QwtPlot {
public:
    explicit ViewPlot(QWidget* parent = nullptr);

    void replot() override;

    // At most `most` major ticks on the axis, fewer when their labels would
    // not stand apart at the length the axis has; recounted at every replot,
    // a resize included. 0 leaves the axis' own maximum as it is set.
    void setMostMajorTicks(int axis, int most);

    // The place chosen at the last replot for the first legend item, or the
    // notice; TopRight without either.
    dorvane::LegendPlace legendPlace() const { return m_legendPlace; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void drawItems(QPainter* painter, const QRectF& canvasRect, const QwtScaleMap maps[axisCnt]) const override;

private:
    void mirrorAxes();
    // Whether a tick count was found anew.
    bool keepTickLabelsApart();
    std::vector<dorvane::TickLabelSpan> tickLabels(int axis) const;
    void placeLegend();
    // A legend taller than the canvas would lose its last entries: it takes
    // more columns than the view gave it, as few as bring it within the
    // canvas, while it stays narrower than the canvas.
    void fitLegendColumns(QwtPlotLegendItem& legend, const QRectF& canvasRect);
    void setStrip(dorvane::LegendPlace place, int pixels);
    QwtPlotLegendItem* shownLegend() const;
    PlotNotice* shownNotice() const;

    // What the tick count of an axis was last fitted to.
    struct TickFit {
        int most = 0;
        double lower = 0.0;
        double upper = 0.0;
        double length = -1.0;
        QString font;
        bool operator==(const TickFit& other) const {
            return most == other.most && lower == other.lower && upper == other.upper && length == other.length &&
                   font == other.font;
        }
    };
    // The columns the view gave its legend and those it was given here.
    uint m_legendColumns = 0;
    uint m_fittedColumns = 0;
    int m_mostMajorTicks[axisCnt] = {};
    TickFit m_tickFits[axisCnt];
    dorvane::LegendPlace m_legendPlace = dorvane::LegendPlace::TopRight;
    // The axis whose canvas margin holds the legend strip (-1: none) and the
    // pixels added to that margin for it.
    int m_stripAxis = -1;
    int m_stripPixels = 0;
};
