/*
 * Wraps a ViewPlot with a grid, a rubber-band zoomer, wheel and pinch zoom, a context menu and PNG
 * export, and keeps axis changes within the rules of PlotAxisRules. Ranges from data bounds,
 * gestures, the limits dialog or a log switch pass through setClampedAxisScale or
 * setAxisScaleSafe. These build AxisLimits from the widget's log, floor and minimum fields, and
 * the top and right twin axes are mostly set alongside the bottom and left ones. Event filters on
 * the canvas and the open menu turn wheel turns into zooms and right double-clicks into resets.
 * AskingScope counts nested menus and dialogs and signals doneAsking when the outermost one ends.
 */
#include "gui/analysis/PlotWidget.h"

#include "gui/analysis/PlotAxisRules.h"
#include "gui/analysis/PositionScaleDraw.h"
#include "gui/analysis/ViewPlot.h"

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QStyleHints>
#include <QThread>
#include <QWheelEvent>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_renderer.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <cmath>

using dorvane::AxisLimits;
using dorvane::AxisRange;

namespace {

// Picks the x or y fields (bounds, log state, floor, minimum) for any of the four axes.
bool isXAxis(int axis) { return axis == QwtPlot::xBottom || axis == QwtPlot::xTop; }

// A4-like landscape page at screen resolution: large enough to read, small
// enough to paste into a report.
constexpr double kImageWidthMm = 300.0;
constexpr double kImageHeightMm = 200.0;
constexpr int kImageDotsPerInch = 85;
// Qwt asks for room for every tick label of full-length axes, and the
// window's centre column holds two plots: with that much the window did not
// fit an 800 x 600 screen. Smaller still shows the axes and the curves.
const QSize kSmallestPlot(160, 150);

}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_plot = new ViewPlot(this);
    m_plot->setMinimumSize(kSmallestPlot);
    // The twin axes give the top and right edges scales; the methods below mostly keep them in
    // step with the bottom and left ones.
    m_plot->enableAxis(QwtPlot::xTop, true);
    m_plot->enableAxis(QwtPlot::yRight, true);

    m_grid = new QwtPlotGrid;
    m_grid->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    m_grid->attach(m_plot);

    layout->addWidget(m_plot);

    QWidget* canvas = m_plot->canvas();
    // Without a canvas no zoomer is made, and applyBounds then returns early.
    if (canvas == nullptr) return;
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas, &QWidget::customContextMenuRequested, this, &PlotWidget::showContextMenu);
    canvas->grabGesture(Qt::PinchGesture);

    // The second argument makes the zoomer replot when it zooms.
    m_zoomer = new QwtPlotZoomer(canvas, true);
    m_zoomer->setRubberBand(QwtPicker::RectRubberBand);
    m_zoomer->setRubberBandPen(QPen(QBrush(Qt::gray), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    m_zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    // Only the left button zooms; right and middle clicks must not unzoom,
    // the right button belongs to the context menu.
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect1, Qt::LeftButton);
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::NoButton);
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::NoButton);
    // Takes the current scales as the zoom base and replots; applyBounds replaces this base once
    // bounds are known.
    m_zoomer->setZoomBase(true);
    connect(m_zoomer, &QwtPlotZoomer::zoomed, this, &PlotWidget::onZoomed);
    // The filter turns wheel turns into zooms, records right presses for the menu and turns right
    // double-clicks into resets.
    canvas->installEventFilter(this);
}

PlotWidget::~PlotWidget() = default;

// Nested scopes, such as the menu and then the dialog it opens, only raise the depth, so
// doneAsking fires once, when the outermost scope ends.
PlotWidget::AskingScope::AskingScope(PlotWidget& plot) : m_plot(plot) { ++m_plot.m_askingDepth; }

PlotWidget::AskingScope::~AskingScope() {
    if (--m_plot.m_askingDepth == 0) emit m_plot.doneAsking();
}

QwtPlot* PlotWidget::plot() const { return m_plot.data(); }

void PlotWidget::setGridVisible(bool x, bool y) {
    // Calls from another thread are posted to this object's thread with copies of their arguments
    // and run later from its event loop, since widgets may only be touched on their own thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, x, y] { setGridVisible(x, y); }, Qt::QueuedConnection);
        return;
    }
    // Checked after the thread hop, so a queued call that runs with no plot does nothing.
    if (!m_plot) return;
    m_grid->enableX(x);
    m_grid->enableY(y);
    m_plot->replot();
}

void PlotWidget::applyTheme(const QColor& background, const QColor& text, int pointSize) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, background, text, pointSize] { applyTheme(background, text, pointSize); },
            Qt::QueuedConnection);
        return;
    }
    if (!m_plot) return;
    // The HSV value splits the themes: a background with value 128 or more counts as light and
    // gets a canvas about 3% darker, and a dark one gets a canvas 25% lighter.
    const bool lightTheme = background.value() >= 128;
    const QColor canvasColour = lightTheme ? background.darker(103) : background.lighter(125);

    m_plot->setCanvasBackground(QBrush(canvasColour));
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(m_plot->canvas())) {
        canvas->setFrameStyle(QFrame::Box | QFrame::Plain);
        canvas->setLineWidth(1);
        QPalette palette = canvas->palette();
        // Every colour group is set, so the canvas keeps its colour when the window is inactive or
        // disabled.
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            palette.setColor(QPalette::ColorGroup(group), QPalette::Window, canvasColour);
            palette.setColor(QPalette::ColorGroup(group), QPalette::Base, canvasColour);
        }
        canvas->setPalette(palette);
        canvas->setAutoFillBackground(true);
    }

    // The grid moves back toward the background from the canvas: lighter on a light theme, darker
    // on a dark one.
    const QColor gridColour = lightTheme ? canvasColour.lighter(135) : canvasColour.darker(240);
    m_grid->setMajorPen(QPen(gridColour, 0.9, Qt::SolidLine));
    // Minor grid lines get no pen and are switched off, so only major lines are drawn.
    m_grid->setMinorPen(QPen(QBrush(), 0.0, Qt::NoPen, Qt::SquareCap, Qt::BevelJoin));
    m_grid->enableXMin(false);
    m_grid->enableYMin(false);

    // One font, taken from the bottom axis and resized, goes to all four axes.
    QFont font = m_plot->axisFont(QwtPlot::xBottom);
    font.setPointSize(pointSize);
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft), int(QwtPlot::xTop), int(QwtPlot::yRight)}) {
        // Ticks first: the font and the title lay the axis out anew, and an
        // axis laid out for longer ticks drew its title below its edge.
        if (QwtScaleDraw* draw = m_plot->axisScaleDraw(axis)) {
            draw->setTickLength(QwtScaleDiv::MinorTick, -3);
            draw->setTickLength(QwtScaleDiv::MediumTick, -4);
            draw->setTickLength(QwtScaleDiv::MajorTick, -6);
        }
        m_plot->setAxisFont(axis, font);
        // The title is copied, changed and set back, so its text and other properties survive.
        QwtText title = m_plot->axisTitle(axis);
        QFont titleFont = title.font();
        titleFont.setPointSize(pointSize);
        title.setFont(titleFont);
        title.setColor(text);
        m_plot->setAxisTitle(axis, title);
        if (QwtScaleWidget* scale = m_plot->axisWidget(axis)) {
            QPalette palette = scale->palette();
            for (int group = 0; group < QPalette::NColorGroups; ++group) {
                palette.setColor(QPalette::ColorGroup(group), QPalette::WindowText, text);
                palette.setColor(QPalette::ColorGroup(group), QPalette::Text, text);
            }
            scale->setPalette(palette);
        }
    }
    m_plot->replot();
}

void PlotWidget::setAxisTitles(const QString& xTitle, const QString& yTitle) {
    if (!m_plot) return;
    m_plot->setAxisTitle(QwtPlot::xBottom, xTitle);
    m_plot->setAxisTitle(QwtPlot::yLeft, yTitle);
}

void PlotWidget::setDataBounds(const QRectF& bounds, bool apply) {
    // Right and bottom are checked as well, because left plus width can overflow, e.g. left 1e308
    // with width 1e308 gives an infinite right edge.
    m_hasDataBounds = dorvane::usableDataBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height()) &&
                      std::isfinite(bounds.right()) && std::isfinite(bounds.bottom());
    // Unusable bounds are dropped, so applyBounds falls back to auto scaling and
    // setClampedAxisScale stops clamping.
    m_dataBounds = m_hasDataBounds ? bounds : QRectF();
    // With apply the axes move to the new bounds, but no replot is made here.
    if (apply) applyBounds(false);
}

void PlotWidget::resetZoom() { applyBounds(true); }

bool PlotWidget::showsDataBounds() const {
    // Only the bottom and left axes are compared, and without bounds nothing counts as shown.
    if (!m_plot || !m_hasDataBounds) return false;
    const QwtScaleDiv& x = m_plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv& y = m_plot->axisScaleDiv(QwtPlot::yLeft);
    // Each shown range is compared with what safeAxisRange makes of the bounds under that axis's
    // current limits, within a billionth of that width.
    return dorvane::showsBoundsRange(x.lowerBound(), x.upperBound(), m_dataBounds.left(), m_dataBounds.right(),
                                     axisLimits(QwtPlot::xBottom)) &&
           dorvane::showsBoundsRange(y.lowerBound(), y.upperBound(), m_dataBounds.top(), m_dataBounds.bottom(),
                                     axisLimits(QwtPlot::yLeft));
}

void PlotWidget::applyBounds(bool replot) {
    if (!m_plot || m_zoomer == nullptr) return;
    if (m_hasDataBounds) {
        m_plot->setAxisScale(QwtPlot::xBottom, m_dataBounds.left(), m_dataBounds.right());
        m_plot->setAxisScale(QwtPlot::xTop, m_dataBounds.left(), m_dataBounds.right());
        // The y axes go through setAxisScaleSafe, which applies the y minimum and log floor and
        // leaves a colour-bar right axis alone.
        setAxisScaleSafe(QwtPlot::yLeft, m_dataBounds.top(), m_dataBounds.bottom());
        setAxisScaleSafe(QwtPlot::yRight, m_dataBounds.top(), m_dataBounds.bottom());
    } else {
        // Without bounds, Qwt fits these axes to the attached items; yRight is not switched to
        // auto scaling here.
        m_plot->setAxisAutoScale(QwtPlot::xBottom, true);
        m_plot->setAxisAutoScale(QwtPlot::yLeft, true);
        m_plot->setAxisAutoScale(QwtPlot::xTop, true);
    }
    // The zoomer reads the scales as Qwt last computed them. Read before the
    // new ranges are computed they are the old ones, and the zoomer makes its
    // base the union of old and new range: a reset would keep a range that
    // only ever grows, whatever is drawn. Computed first, the base is the
    // range now shown, and the zoom stack starts over from it.
    m_plot->updateAxes();
    // false: the zoomer does not replot, and any replot follows below.
    m_zoomer->setZoomBase(false);
    if (replot) m_plot->replot();
}

void PlotWidget::setMostMajorTicks(int axis, int most) {
    // The constructor creates m_plot as a ViewPlot, so the downcast holds; the check covers a null
    // pointer.
    if (auto* plot = static_cast<ViewPlot*>(m_plot.data())) plot->setMostMajorTicks(axis, most);
}

void PlotWidget::setMinimumX(double value) {
    // The minimum is stored even without a plot, so ranges set later honour it.
    m_hasMinimumX = true;
    m_minimumX = value;
    if (!m_plot) return;
    const QwtScaleDiv& scale = m_plot->axisScaleDiv(QwtPlot::xBottom);
    // Only a range that now starts below the minimum is moved: [0, 50] with minimum 10 becomes
    // [10, 50], and [0, 5] becomes 10 to just above 10 instead of inverting.
    if (scale.lowerBound() < value) {
        const double upper = dorvane::upperAboveMinimum(scale.upperBound(), value);
        setAxisScaleSafe(QwtPlot::xBottom, value, upper);
        setAxisScaleSafe(QwtPlot::xTop, value, upper);
        m_plot->replot();
    }
}

void PlotWidget::setMinimumY(double value) {
    m_hasMinimumY = true;
    m_minimumY = value;
    if (!m_plot) return;
    const QwtScaleDiv& scale = m_plot->axisScaleDiv(QwtPlot::yLeft);
    // As for x, on the left and right axes; a colour-bar right axis is left alone by
    // setAxisScaleSafe.
    if (scale.lowerBound() < value) {
        const double upper = dorvane::upperAboveMinimum(scale.upperBound(), value);
        setAxisScaleSafe(QwtPlot::yLeft, value, upper);
        setAxisScaleSafe(QwtPlot::yRight, value, upper);
        m_plot->replot();
    }
}

void PlotWidget::setLogXFloor(double floor) {
    // Non-positive floors are ignored, since a log axis cannot start at or below 0.
    if (floor > 0.0) m_logXFloor = floor;
}

void PlotWidget::setLogYFloor(double floor) {
    if (floor > 0.0) m_logYFloor = floor;
}

void PlotWidget::setLogX(bool on) { setLog(true, on); }

void PlotWidget::setLogY(bool on) { setLog(false, on); }

void PlotWidget::setLog(bool xAxes, bool on) {
    bool& flag = xAxes ? m_logX : m_logY;
    // With no change or no plot nothing happens, and logScaleChanged is not emitted.
    if (flag == on || !m_plot) return;
    const int mainAxis = xAxes ? QwtPlot::xBottom : QwtPlot::yLeft;
    const int twinAxis = xAxes ? QwtPlot::xTop : QwtPlot::yRight;
    // The range is read before the flag and engines change, so it is the range now shown, e.g.
    // [-3, 50] with floor 0.1 becomes [0.1, 50].
    const QwtScaleDiv& scale = m_plot->axisScaleDiv(mainAxis);
    const AxisRange range = dorvane::logSwitchRange(scale.lowerBound(), scale.upperBound(), xAxes ? m_logXFloor : m_logYFloor);
    // The flag is set first, because updateScaleEngines and axisLimits (through setAxisScaleSafe)
    // read it.
    flag = on;
    updateScaleEngines();
    setAxisScaleSafe(mainAxis, range.first, range.second);
    setAxisScaleSafe(twinAxis, range.first, range.second);
    // Every axis stops auto scaling, including any not set above, so later replots keep the ranges
    // fixed rather than refitting them.
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) m_plot->setAxisAutoScale(axis, false);
    // Recomputes the scale divisions now, so reads of the scales see the new range; no replot is
    // made here.
    m_plot->updateAxes();
    emit logScaleChanged(m_logX, m_logY);
}

void PlotWidget::updateScaleEngines() {
    if (!m_plot) return;
    // Each call makes a new base-10 engine, so no engine object is set on two axes.
    auto engine = [](bool log) -> QwtScaleEngine* {
        if (log) return new QwtLogScaleEngine(10);
        return new QwtLinearScaleEngine(10);
    };
    m_plot->setAxisScaleEngine(QwtPlot::xBottom, engine(m_logX));
    m_plot->setAxisScaleEngine(QwtPlot::xTop, engine(m_logX));
    m_plot->setAxisScaleEngine(QwtPlot::yLeft, engine(m_logY));
    m_plot->setAxisScaleEngine(QwtPlot::yRight, engine(m_logY));
}

AxisLimits PlotWidget::axisLimits(int axis) const {
    const bool xAxis = isXAxis(axis);
    AxisLimits limits;
    limits.log = xAxis ? m_logX : m_logY;
    // A linear axis carries 0.1 as its floor, which safeAxisRange does not read without log.
    limits.logFloor = limits.log ? (xAxis ? m_logXFloor : m_logYFloor) : 0.1;
    limits.hasMinimum = xAxis ? m_hasMinimumX : m_hasMinimumY;
    limits.minimum = xAxis ? m_minimumX : m_minimumY;
    return limits;
}

void PlotWidget::setAxisScaleSafe(int axis, double lower, double upper) {
    if (!m_plot) return;
    // A heat map's right axis is its colour bar, which spans the map's values:
    // a zoom, its reset or axis limits set the positions' axes only.
    if (const QwtScaleWidget* right = m_plot->axisWidget(axis); axis == QwtPlot::yRight && right && right->isColorBarEnabled()) {
        return;
    }
    // e.g. a log y axis with floor 0.1 given [-1, 100] is set to [0.1, 100].
    const AxisRange range = dorvane::safeAxisRange(lower, upper, axisLimits(axis));
    // A step size of 0 lets the scale engine choose the major step.
    m_plot->setAxisScale(axis, range.first, range.second, 0);
}

void PlotWidget::setClampedAxisScale(int axis, double lower, double upper) {
    const bool xAxis = isXAxis(axis);
    // Without usable bounds m_dataBounds is empty, but clampToDataBounds then ignores these edges.
    const double boundLower = xAxis ? m_dataBounds.left() : m_dataBounds.top();
    const double boundUpper = xAxis ? m_dataBounds.right() : m_dataBounds.bottom();
    const AxisRange range = dorvane::clampToDataBounds(lower, upper, m_hasDataBounds, boundLower, boundUpper);
    setAxisScaleSafe(axis, range.first, range.second);
}

void PlotWidget::zoomAt(const QPoint& canvasPosition, double factor) {
    if (!m_plot) return;
    // The cursor is mapped to plot coordinates on the bottom and left axes, and these points also
    // serve as the zoom centre for the top axis.
    const double x = m_plot->canvasMap(QwtPlot::xBottom).invTransform(canvasPosition.x());
    const double y = m_plot->canvasMap(QwtPlot::yLeft).invTransform(canvasPosition.y());
    // Only these three axes follow the zoom; the right axis keeps its range.
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::xTop), int(QwtPlot::yLeft)}) {
        const QwtScaleDiv& scale = m_plot->axisScaleDiv(axis);
        // e.g. one wheel notch forward (factor 1.08) at 50 on [0, 100] gives about [3.7, 96.3]
        // before clamping to the data bounds.
        const AxisRange range = dorvane::zoomAbout(isXAxis(axis) ? x : y, scale.lowerBound(), scale.upperBound(), factor);
        setClampedAxisScale(axis, range.first, range.second);
    }
    m_plot->replot();
}

void PlotWidget::onZoomed(const QRectF& rect) {
    if (!m_plot) return;
    bool changed = false;
    // Rubber-band zooms do not pass through setClampedAxisScale, so the minimums are enforced
    // here; e.g. minimum y 0 and a zoom to y [-5, 20] gives [0, 20].
    if (m_hasMinimumY && rect.top() < m_minimumY) {
        const double upper = dorvane::upperAboveMinimum(rect.bottom(), m_minimumY);
        setAxisScaleSafe(QwtPlot::yLeft, m_minimumY, upper);
        setAxisScaleSafe(QwtPlot::yRight, m_minimumY, upper);
        changed = true;
    }
    if (m_hasMinimumX && rect.left() < m_minimumX) {
        const double upper = dorvane::upperAboveMinimum(rect.right(), m_minimumX);
        setAxisScaleSafe(QwtPlot::xBottom, m_minimumX, upper);
        setAxisScaleSafe(QwtPlot::xTop, m_minimumX, upper);
        changed = true;
    }
    // The zoomer has already replotted its rectangle; a second replot is needed only when a
    // minimum moved an axis.
    if (changed) m_plot->replot();
}

bool PlotWidget::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestureEvent = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestureEvent->gesture(Qt::PinchGesture))) {
            // scaleFactor is the change since the previous pinch event, so each event scales the
            // current range, e.g. 1.1 narrows [0, 10] to about [0.45, 9.55].
            const double factor = pinch->scaleFactor();
            if (factor > 0.0 && m_plot) {
                for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft), int(QwtPlot::xTop)}) {
                    const QwtScaleDiv& scale = m_plot->axisScaleDiv(axis);
                    const AxisRange range = dorvane::pinchRange(scale.lowerBound(), scale.upperBound(), factor);
                    setClampedAxisScale(axis, range.first, range.second);
                }
                m_plot->replot();
            }
            // The pinch is consumed even with an unusable factor, so it never reaches QWidget's
            // handling.
            return true;
        }
    }
    return QWidget::event(event);
}

bool PlotWidget::eventFilter(QObject* watched, QEvent* event) {
    // The open context menu is watched only while it runs, for a second right press that completes
    // a double-click.
    if (m_openMenu && watched == m_openMenu) return menuEventFilter(event);
    if (m_plot && watched == m_plot->canvas()) {
        switch (event->type()) {
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // Every wheel turn over the canvas zooms and is consumed, so the canvas never scrolls.
            zoomAt(wheel->position().toPoint(), dorvane::wheelZoomFactor(wheel->angleDelta().y()));
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // Each right press is recorded for showContextMenu, which takes it as the press
                // that opened the menu. The press is not consumed and still reaches the canvas.
                m_lastRightPress = {true, mouse->timestamp(), mouse->globalPos()};
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            // A right double-click on the canvas resets the zoom; other double-clicks keep their
            // default handling.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                resetZoom();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool PlotWidget::menuEventFilter(QEvent* event) {
    // Returning false hands the event to the menu unchanged.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Only a right press, while the menu was opened by a right press, can complete a double-click;
    // menus opened from the keyboard have no valid press.
    if (mouse->button() != Qt::RightButton || !m_menuOpeningPress.valid) return false;
    const QStyleHints* hints = QGuiApplication::styleHints();
    // The windowing system's own clock, as Qt's double-click detection reads it.
    const ulong elapsed = mouse->timestamp() - m_menuOpeningPress.timestamp;
    const int distance = (mouse->globalPos() - m_menuOpeningPress.globalPosition).manhattanLength();
    // e.g. with an interval of 400 ms, a second press 250 ms later and 3 px away resets, and one
    // 500 ms later only reaches the menu.
    if (elapsed >= static_cast<ulong>(hints->mouseDoubleClickInterval()) ||
        distance > hints->mouseDoubleClickDistance()) {
        return false;
    }
    // The click closes the menu; handed on to the canvas, it would open another.
    m_openMenu->setAttribute(Qt::WA_NoMouseReplay);
    // Closing makes exec in showContextMenu return with no chosen action, so none of its entries
    // run.
    m_openMenu->close();
    resetZoom();
    return true;
}

void PlotWidget::showContextMenu(const QPoint& canvasPosition) {
    if (!m_plot) return;
    // Covers the menu and the dialog its entry opens.
    const AskingScope asking(*this);
    QMenu menu;
    QAction* saveAction = menu.addAction(tr("Save as PNG..."));
    QAction* resetAction = menu.addAction(tr("Reset Zoom"));
    QAction* limitsAction = menu.addAction(tr("Set Axes Limits..."));
    if (m_logMenuEnabled) {
        QAction* logXAction = menu.addAction(tr("Log scale (X)"));
        logXAction->setCheckable(true);
        logXAction->setChecked(m_logX);
        // Toggling calls setLogX while exec is still running, before the chosen action is compared
        // below.
        connect(logXAction, &QAction::toggled, this, &PlotWidget::setLogX);
        QAction* logYAction = menu.addAction(tr("Log scale (Y)"));
        logYAction->setCheckable(true);
        logYAction->setChecked(m_logY);
        connect(logYAction, &QAction::toggled, this, &PlotWidget::setLogY);
    }
    // Receivers may add their own entries; the comparisons below match only the three entries
    // added here.
    emit contextMenuAboutToShow(&menu);

    // Each press opens at most one menu; a menu opened from the keyboard
    // has no press.
    m_menuOpeningPress = m_lastRightPress;
    m_lastRightPress = {};
    m_openMenu = &menu;
    menu.installEventFilter(this);
    // exec blocks in a nested event loop, while the filter sees presses on the menu.
    const QAction* chosen = menu.exec(m_plot->canvas()->mapToGlobal(canvasPosition));
    // The menu lives on the stack, so the pointer and the press are cleared as soon as exec
    // returns.
    m_openMenu = nullptr;
    m_menuOpeningPress = {};
    if (chosen == saveAction) {
        // The optional folder source gives the dialog's starting folder; without one an empty
        // folder is passed.
        const QString folder = m_imageFolderSource ? m_imageFolderSource() : QString();
        const QString name = QFileDialog::getSaveFileName(this, tr("Save Plot"), folder, tr("PNG Files (*.png)"));
        // A cancelled dialog returns an empty name, and nothing is saved.
        if (!name.isEmpty()) savePlotImage(name);
    } else if (chosen == resetAction) {
        resetZoom();
    } else if (chosen == limitsAction) {
        editAxisLimits();
    }
}

bool PlotWidget::savePlotImage(const QString& fileName) {
    if (!m_plot) return false;
    QString target = fileName;
    const QByteArray suffix = QFileInfo(target).suffix().toLower().toLatin1();
    // The suffix check ignores case. A name with no suffix, or one QImageWriter cannot write, gets
    // .png appended, e.g. plot.txt becomes plot.txt.png.
    if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix)) target += QStringLiteral(".png");

    // Rendered by hand rather than through QwtPlotRenderer::renderDocument,
    // which cannot tell whether the file was written.
    const double dotsPerMm = kImageDotsPerInch / 25.4;
    // At 85 dpi, 300 x 200 mm comes to 1004 x 669 pixels.
    QImage image(qRound(kImageWidthMm * dotsPerMm), qRound(kImageHeightMm * dotsPerMm), QImage::Format_ARGB32);
    // The image stores its density, so the file carries the same 85 dpi, about 3346 dots per
    // metre.
    const int dotsPerMetre = qRound(dotsPerMm * 1000.0);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // The white fill keeps any area the renderer leaves unpainted from staying transparent in the
    // ARGB image.
    image.fill(Qt::white);
    {
        // Scoped so that the painter has finished with the image before save reads it.
        QPainter painter(&image);
        QwtPlotRenderer renderer;
        renderer.render(m_plot, &painter, QRectF(0, 0, image.width(), image.height()));
    }
    if (image.save(target)) return true;
    // Only a failed save asks the user; the warning counts as asking, so doneAsking follows its
    // close.
    const AskingScope asking(*this);
    QMessageBox::warning(this, tr("Save Plot"), tr("The plot could not be written to:\n%1").arg(target));
    return false;
}

void PlotWidget::editAxisLimits() {
    if (!m_plot) return;
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Set Axes Limits"));
    auto* form = new QFormLayout(&dialog);
    // A map's position axes are entered in the unit their labels show: six
    // decimals of metres could not tell the limits of a map of micrometres.
    const auto unitOf = [this](int axis) {
        // Axes whose scale draw is not a PositionScaleDraw get a default-constructed PositionUnit.
        const auto* positions = dynamic_cast<const dorvane::PositionScaleDraw*>(m_plot->axisScaleDraw(axis));
        return positions ? positions->unit() : dorvane::PositionUnit{};
    };
    const dorvane::PositionUnit xUnit = unitOf(QwtPlot::xBottom);
    const dorvane::PositionUnit yUnit = unitOf(QwtPlot::yLeft);
    auto makeBox = [&dialog](double value, const dorvane::PositionUnit& unit) {
        auto* box = new QDoubleSpinBox(&dialog);
        // Six decimals in the axis's unit, within ±1e12; the spin box clamps values outside that
        // range.
        box->setDecimals(6);
        box->setRange(-1e12, 1e12);
        box->setValue(value / unit.size);
        return box;
    };
    const auto rowText = [](const QString& text, const dorvane::PositionUnit& unit) {
        // The unit's symbol appears in brackets only when the unit has one.
        return unit.symbol.empty() ? text + QLatin1Char(':')
                                   : QStringLiteral("%1 (%2):").arg(text, QString::fromStdString(unit.symbol));
    };
    const QwtScaleDiv& xScale = m_plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv& yScale = m_plot->axisScaleDiv(QwtPlot::yLeft);
    QDoubleSpinBox* xMin = makeBox(xScale.lowerBound(), xUnit);
    QDoubleSpinBox* xMax = makeBox(xScale.upperBound(), xUnit);
    QDoubleSpinBox* yMin = makeBox(yScale.lowerBound(), yUnit);
    QDoubleSpinBox* yMax = makeBox(yScale.upperBound(), yUnit);
    form->addRow(rowText(tr("X Min"), xUnit), xMin);
    form->addRow(rowText(tr("X Max"), xUnit), xMax);
    form->addRow(rowText(tr("Y Min"), yUnit), yMin);
    form->addRow(rowText(tr("Y Max"), yUnit), yMax);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel leaves the axes as they were, and m_plot is checked again after the nested dialog
    // loop.
    if (dialog.exec() != QDialog::Accepted || !m_plot) return;
    // Entries are turned back into plot units by multiplying by the unit size.
    const double xLower = xMin->value() * xUnit.size;
    const double xUpper = xMax->value() * xUnit.size;
    m_plot->setAxisScale(QwtPlot::xBottom, xLower, xUpper);
    m_plot->setAxisScale(QwtPlot::xTop, xLower, xUpper);
    // The y axes pass through setAxisScaleSafe, so the y minimum and log floor apply and a
    // colour-bar right axis is left unchanged.
    setAxisScaleSafe(QwtPlot::yLeft, yMin->value() * yUnit.size, yMax->value() * yUnit.size);
    setAxisScaleSafe(QwtPlot::yRight, yMin->value() * yUnit.size, yMax->value() * yUnit.size);
    m_plot->replot();
}

