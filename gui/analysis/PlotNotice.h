#pragma once

#include <QString>

#include <qwt_plot_textlabel.h>

class QColor;
class QFont;

// A short text inside a plot's canvas that says why the plot shows no data
// where the user expects some, in a rounded box of the theme's legend
// colours. The plot (ViewPlot) places it as it places a legend: in a corner
// or at an edge where it hides no drawn point.
class PlotNotice : public QwtPlotTextLabel {
public:
    explicit PlotNotice(const QString& message);

    QString message() const;
    void setMessage(const QString& message);
    void setColours(const QColor& text, const QColor& background);
    void setFont(const QFont& font);

    // Where in the canvas the box sits; the plot chooses it.
    void setPlacement(Qt::Alignment placement) { m_placement = placement; }
    Qt::Alignment placement() const { return m_placement; }

    // The widest box the canvas has room for; a longer line wraps. Not
    // above 0: no limit.
    void setAvailableWidth(double width) { m_availableWidth = width; }

    // The box the notice takes in the canvas: its text with room around it.
    QSizeF boxSize() const;

    QRectF textRect(const QRectF& canvasRect, const QSizeF& textSize) const override;

private:
    Qt::Alignment m_placement = Qt::AlignTop | Qt::AlignRight;
    double m_availableWidth = 0.0;
};
