#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <qwt_plot_item.h>

namespace dorvane {

// The stoichiometry pie: slices counter-clockwise from 3 o'clock, a label in
// black or white, whichever stands out from its slice, on every slice wide
// enough to hold one, and a legend with the percentages below the pie in the
// text colour, in two columns where they fit.
class PieItem : public QwtPlotItem {
public:
    struct Slice {
        QString label;
        double value = 0.0;  // any positive scale; shares of the sum are shown
        QColor colour;
    };

    explicit PieItem(const QList<Slice>& slices);
    ~PieItem() override;

    void setTextColor(const QColor& colour) { m_textColor = colour; }
    const QColor& textColor() const { return m_textColor; }
    const QList<Slice>& slices() const { return m_slices; }

    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvasRect) const override;

    // The legend text of one slice, "label: 12.34%".
    static QString legendText(const Slice& slice, double sum);

    // Where each slice's legend entry (colour square and text) is drawn in
    // the canvas, for a painter font: in two columns below the pie, or in
    // one where two would run into each other.
    QList<QRectF> legendEntries(const QFont& font, const QRectF& canvasRect) const;
    // The square the pie fills above its legend.
    QRectF pieArea(const QFont& font, const QRectF& canvasRect) const;

private:
    QList<Slice> m_slices;
    QColor m_textColor = Qt::white;
};

}  // namespace dorvane
