#pragma once

#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QColor;
class QMenu;
class QwtPlot;
class QwtPlotGrid;
class QwtPlotZoomer;

namespace dorvane {
struct AxisLimits;
}

// The one two-dimensional plot of every view: a QwtPlot with grid, rubber-band,
// wheel and pinch zoom that may not leave the data bounds, lower limits per
// direction, optional log axes, theme colours and a context menu (save image,
// reset zoom, axis limits, log toggles). Views attach their own items to
// plot() and replot; the widget draws no data itself. It lives in the global
// namespace, as the main window's declaration expects.
class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);
    ~PlotWidget() override;

    QwtPlot* plot() const;

    // Both may be called from any thread; they run on the widget's thread.
    void setGridVisible(bool x, bool y);
    void applyTheme(const QColor& background, const QColor& text, int pointSize);

    void setAxisTitles(const QString& xTitle, const QString& yTitle);
    // With apply the bounds are shown at once and become the zoom base; the
    // caller replots. Otherwise they take effect at the next zoom or reset.
    void setDataBounds(const QRectF& bounds, bool apply);
    void resetZoom();
    bool hasDataBounds() const { return m_hasDataBounds; }
    // True while the x and y ranges shown are still the data bounds: the user
    // has not zoomed, so new bounds may replace them without taking a zoom
    // away. False without data bounds.
    bool showsDataBounds() const;

    void setMinimumX(double value);
    void setMinimumY(double value);
    void setLogScaleMenuEnabled(bool enabled) { m_logMenuEnabled = enabled; }
    void setLogXFloor(double floor);
    void setLogYFloor(double floor);
    void setLogX(bool on);
    void setLogY(bool on);

    bool logX() const { return m_logX; }
    bool logY() const { return m_logY; }
    double logXFloor() const { return m_logXFloor; }
    double logYFloor() const { return m_logYFloor; }

    // The folder the "Save as PNG..." dialog starts in, asked each time it
    // opens; without one the dialog picks its own.
    void setImageFolderSource(std::function<QString()> source) { m_imageFolderSource = std::move(source); }

    // Writes the plot as an image. A name without an image suffix gets ".png";
    // a write that fails is reported in a warning box. Returns whether the file
    // was written.
    bool savePlotImage(const QString& fileName);

    // True while the plot's own menu or one of its dialogs is open: they run
    // on this widget's stack and are its children, so whoever replaces the
    // plot meanwhile must not delete it before doneAsking.
    bool isAsking() const { return m_askingDepth > 0; }

signals:
    void contextMenuAboutToShow(QMenu* menu);
    void logScaleChanged(bool logX, bool logY);
    // The last of the plot's menus and dialogs has closed.
    void doneAsking();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    dorvane::AxisLimits axisLimits(int axis) const;
    void setAxisScaleSafe(int axis, double lower, double upper);
    void setClampedAxisScale(int axis, double lower, double upper);
    void updateScaleEngines();
    void zoomAt(const QPoint& canvasPosition, double factor);
    void onZoomed(const QRectF& rect);
    void showContextMenu(const QPoint& canvasPosition);
    bool menuEventFilter(QEvent* event);
    void editAxisLimits();
    void applyBounds(bool replot);
    void setLog(bool xAxes, bool on);

    // Counts the plot as asking for as long as it lives.
    class AskingScope {
    public:
        explicit AskingScope(PlotWidget& plot);
        ~AskingScope();
        AskingScope(const AskingScope&) = delete;
        AskingScope& operator=(const AskingScope&) = delete;

    private:
        PlotWidget& m_plot;
    };

    QPointer<QwtPlot> m_plot;
    QwtPlotGrid* m_grid = nullptr;
    QwtPlotZoomer* m_zoomer = nullptr;
    QRectF m_dataBounds;
    bool m_hasDataBounds = false;
    bool m_hasMinimumY = false;
    double m_minimumY = 0.0;
    bool m_hasMinimumX = false;
    double m_minimumX = 0.0;
    bool m_logX = false;
    bool m_logY = false;
    double m_logXFloor = 0.1;
    double m_logYFloor = 0.1;
    bool m_logMenuEnabled = true;
    std::function<QString()> m_imageFolderSource;
    int m_askingDepth = 0;

    // A right double click resets the zoom, but the platform opens the menu
    // at the first right press (or release), and the open menu then takes
    // the second click. The press that opened the menu is kept, so that a
    // second one within the double-click time, at about its place, is seen
    // as the double click it is.
    struct RightPress {
        bool valid = false;
        ulong timestamp = 0;
        QPoint globalPosition;
    };
    RightPress m_lastRightPress;
    RightPress m_menuOpeningPress;
    QPointer<QMenu> m_openMenu;
};
