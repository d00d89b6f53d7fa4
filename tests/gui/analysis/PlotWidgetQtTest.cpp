/*
 * Drives a shown PlotWidget through real Qt events and its own methods. It checks wheel, drag and
 * pinch-free zoom, the reset by right double click, and data bounds together with the
 * showsDataBounds state. It also checks log scale switching, the context menu's save and axis
 * limit actions, legend and notice placement, tick label spacing, and themes applied from another
 * thread. Most tests start from prepare, so the canvas maps hold the bounds [0, 100] x [0, 100].
 * ModalDriver answers or records the modal dialogs and file choices the widget opens.
 */
#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/PositionScaleDraw.h"
#include "gui/analysis/ViewPlot.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/shell/ReadableViewChecks.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <cmath>
#include <thread>

using dorvane::guitest::ModalDriver;

namespace {

// The lower and upper ends an axis currently shows.
struct Range {
    double lower;
    double upper;
};

// Reads the scale division, which is what the plot has laid out after a zoom or replot.
Range axisRange(PlotWidget& widget, int axis) {
    const QwtScaleDiv& scale = widget.plot()->axisScaleDiv(axis);
    return {scale.lowerBound(), scale.upperBound()};
}

// A shown widget with data bounds [0, 100] x [0, 100], so canvas maps work.
void prepare(PlotWidget& widget) {
    widget.resize(640, 480);
    widget.show();
    // Canvas maps depend on a laid-out, exposed canvas, and pixel positions are useless before
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.setDataBounds(QRectF(0, 0, 100, 100), true);
    // Replots so the scale divisions and canvas maps hold the new bounds before a test maps points
    // through them.
    widget.plot()->replot();
}

void sendWheel(QWidget* canvas, const QPoint& at, int notches) {
    // 120 units of angle delta per notch, at the pointer position given in both canvas and global
    // coordinates.
    QWheelEvent wheel(QPointF(at), QPointF(canvas->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the wheel synchronously, so the axes have changed when this returns.
    QCoreApplication::sendEvent(canvas, &wheel);
}

QStringList menuEntries(PlotWidget& widget) {
    QStringList entries;
    // Records the menu's action texts and closes it from the event loop it runs. The test reads
    // entries right after the emit, so the menu must have shown and closed within it.
    QObject::connect(&widget, &PlotWidget::contextMenuAboutToShow, &widget, [&entries](QMenu* menu) {
        for (QAction* action : menu->actions()) entries << action->text();
        QTimer::singleShot(0, menu, &QMenu::close);
    });
    // Emitting the canvas's signal stands for a right click asking for the context menu.
    emit widget.plot()->canvas()->customContextMenuRequested(QPoint(10, 10));
    return entries;
}

// A right-button event as the windowing system hands it to Qt: for the
// window, which turns it into a press, a double click or a menu request for
// the widget under the pointer, or gives it to the open menu.
void platformRightButton(QWidget* canvas, const QPoint& at, QEvent::Type type) {
    // Sends the event to the window as the platform layer would. Qt then makes the press, the
    // double click or the context menu request itself, and routes events to an open popup menu.
    QWindow* window = canvas->window()->windowHandle();
    const QPoint global = canvas->mapToGlobal(at);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton;
    // Each event gets a later timestamp. Tests add to lastMouseTimestamp to put clicks within or
    // beyond the double-click interval.
    qt_handleMouseEvent(window, window->mapFromGlobal(global), global, held, Qt::RightButton, type, Qt::NoModifier,
                        ++QTest::lastMouseTimestamp);
}

}  // namespace

class PlotWidgetQtTest : public QObject {
    Q_OBJECT
private slots:
    // A map's position axis 3 um long at 1e6 m, in metres: every tick label
    // carries the digits of the step the axis chose, the same number on
    // each, and none of the rounding the ticks have so far from 0.
    void positionLabelsFarFromZeroHaveTheDigitsOfTheirStep() {
        PlotWidget widget;
        widget.resize(1600, 480);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Labels come from the position scale draw given here. The bounds span 3e-6 at 1e6, so
        // every tick differs only far past the decimal point.
        widget.plot()->setAxisScaleDraw(QwtPlot::xBottom, new dorvane::PositionScaleDraw(dorvane::positionUnit(true, 1e6)));
        widget.setDataBounds(QRectF(1e6, 0, 3e-6, 1), true);
        widget.plot()->replot();
        const QwtScaleDiv& across = widget.plot()->axisScaleDiv(QwtPlot::xBottom);
        QStringList labels;
        for (const double tick : across.ticks(QwtScaleDiv::MajorTick)) {
            labels << widget.plot()->axisScaleDraw(QwtPlot::xBottom)->label(tick).text();
        }
        QVERIFY2(labels.size() >= 2, qPrintable(labels.join(", ")));
        // The digits after the point on the first label set the count every other label must
        // match.
        const int decimals = labels.front().size() - labels.front().indexOf('.') - 1;
        QVERIFY2(labels.front().contains('.') && decimals <= 7, qPrintable(labels.join(", ")));
        for (const QString& label : labels) {
            QVERIFY2(label.size() - label.indexOf('.') - 1 == decimals, qPrintable(labels.join(", ")));
            QVERIFY2(!label.contains("9999") && !label.endsWith("0001"), qPrintable(labels.join(", ")));
        }
        // A tick at 1e6 + 2e-6 must read with six or seven decimals.
        QVERIFY2(labels.contains("1000000.000002") || labels.contains("1000000.0000020"), qPrintable(labels.join(", ")));
    }

    void wheelNotchZoomsAboutTheCursorAndTheMirrorAxesFollow() {
        PlotWidget widget;
        prepare(widget);
        QWidget* canvas = widget.plot()->canvas();
        // The pixel for the data point (40, 30) is truncated to whole pixels. The point under it
        // is then read back, so the expected ranges use the true zoom centre.
        const QPoint at(int(widget.plot()->canvasMap(QwtPlot::xBottom).transform(40)),
                        int(widget.plot()->canvasMap(QwtPlot::yLeft).transform(30)));
        const double x = widget.plot()->canvasMap(QwtPlot::xBottom).invTransform(at.x());
        const double y = widget.plot()->canvasMap(QwtPlot::yLeft).invTransform(at.y());

        sendWheel(canvas, at, 2);

        // Two notches compound to 1.08 squared. Each end's distance from the centre shrinks by
        // that factor on both axes, and the top and right axes must match the bottom and left.
        const double factor = 1.08 * 1.08;
        const Range bottom = axisRange(widget, QwtPlot::xBottom);
        QCOMPARE(bottom.lower, x - x / factor);
        QCOMPARE(bottom.upper, x + (100 - x) / factor);
        const Range top = axisRange(widget, QwtPlot::xTop);
        QCOMPARE(top.lower, bottom.lower);
        QCOMPARE(top.upper, bottom.upper);
        const Range left = axisRange(widget, QwtPlot::yLeft);
        QCOMPARE(left.lower, y - y / factor);
        QCOMPARE(left.upper, y + (100 - y) / factor);
        const Range right = axisRange(widget, QwtPlot::yRight);
        QCOMPARE(right.lower, left.lower);
        QCOMPARE(right.upper, left.upper);
    }

    void zoomingOutStopsAtTheDataBounds() {
        PlotWidget widget;
        prepare(widget);
        // Three notches out from the full bounds would widen past them, but every end stays at the
        // bounds.
        sendWheel(widget.plot()->canvas(), QPoint(100, 100), -3);
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).lower, 0.0);
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).upper, 100.0);
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).upper, 100.0);
    }

    void draggedZoomBelowTheLowerLimitStartsAtIt() {
        PlotWidget widget;
        prepare(widget);
        // With a minimum Y of 0, the dragged rectangle from -20 to 30 in y starts at 0 and keeps
        // its upper of 30, on the right axis as well.
        widget.setMinimumY(0);
        auto* zoomer = widget.plot()->canvas()->findChild<QwtPlotZoomer*>();
        QVERIFY(zoomer);
        zoomer->zoom(QRectF(10, -20, 30, 50));
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).lower, 0.0);
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).upper, 30.0);
        QCOMPARE(axisRange(widget, QwtPlot::yRight).lower, 0.0);
    }

    void rightDoubleClickResetsTheZoom() {
        PlotWidget widget;
        prepare(widget);
        sendWheel(widget.plot()->canvas(), QPoint(100, 100), 4);
        QVERIFY(axisRange(widget, QwtPlot::xBottom).upper < 100.0);
        // The zoom in first makes the reset visible in the x range.
        QTest::mouseDClick(widget.plot()->canvas(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).lower, 0.0);
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).upper, 100.0);
    }

    void showsDataBoundsUntilTheUserZooms() {
        PlotWidget widget;
        // Before prepare there are no bounds, so nothing can be shown.
        QVERIFY(!widget.showsDataBounds());
        prepare(widget);
        QVERIFY(widget.showsDataBounds());
        sendWheel(widget.plot()->canvas(), QPoint(100, 100), 1);
        QVERIFY(!widget.showsDataBounds());
        widget.resetZoom();
        QVERIFY(widget.showsDataBounds());
        widget.plot()->canvas()->findChild<QwtPlotZoomer*>()->zoom(QRectF(10, 10, 20, 20));
        QVERIFY(!widget.showsDataBounds());
        widget.resetZoom();
        // Bounds stored without being applied are not what the view shows.
        widget.setDataBounds(QRectF(0, 0, 100, 200), false);
        QVERIFY(!widget.showsDataBounds());
    }

    // Whatever the plot showed before (the user's zoom, larger bounds of
    // another sample), a reset shows the bounds now stored, and so do bounds
    // applied at once.
    void newBoundsReplaceWhatWasShown_data() {
        QTest::addColumn<bool>("zoomFirst");
        QTest::addColumn<bool>("apply");
        QTest::newRow("reset after a zoom") << true << false;
        QTest::newRow("reset without a zoom") << false << false;
        QTest::newRow("applied after a zoom") << true << true;
        QTest::newRow("applied without a zoom") << false << true;
    }
    void newBoundsReplaceWhatWasShown() {
        QFETCH(bool, zoomFirst);
        QFETCH(bool, apply);
        PlotWidget widget;
        prepare(widget);
        widget.setMinimumY(0);
        auto* zoomer = widget.plot()->canvas()->findChild<QwtPlotZoomer*>();
        // This zoom lies outside the new bounds of 50 x 20, so a stale zoom would fail the checks
        // below.
        if (zoomFirst) zoomer->zoom(QRectF(60, 50, 30, 40));
        widget.setDataBounds(QRectF(0, 0, 50, 20), apply);
        if (!apply) widget.resetZoom();
        widget.plot()->replot();
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).lower, 0.0);
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).upper, 50.0);
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).lower, 0.0);
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).upper, 20.0);
        // The zoomer's base rectangle takes the new bounds, and later zoom-outs and resets are
        // measured against it.
        QCOMPARE(zoomer->zoomBase(), QRectF(0, 0, 50, 20));
        QVERIFY(widget.showsDataBounds());
        // Zooming out again stops at the new bounds, not at the old ones.
        sendWheel(widget.plot()->canvas(), QPoint(100, 100), 2);
        sendWheel(widget.plot()->canvas(), QPoint(100, 100), -6);
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).upper, 50.0);
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).upper, 20.0);
        QTest::mouseDClick(widget.plot()->canvas(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).upper, 50.0);
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).upper, 20.0);
    }

    // The first press of a double click opens the plot's menu on its own;
    // the rest of the click reaches that menu, as it does under a user's
    // pointer, and still resets the zoom.
    void aRightDoubleClickResetsTheZoomThroughTheMenuItOpens_data() {
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("resets");
        // A gap equal to the system's double-click interval no longer counts as a double click.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::newRow("40 ms apart") << 40 << true;
        QTest::newRow("120 ms apart") << 120 << true;
        QTest::newRow("slower than a double click") << interval << false;
    }
    void aRightDoubleClickResetsTheZoomThroughTheMenuItOpens() {
        QFETCH(int, gap);
        QFETCH(bool, resets);
        PlotWidget widget;
        prepare(widget);
        QWidget* canvas = widget.plot()->canvas();
        sendWheel(canvas, QPoint(100, 100), 4);
        const Range zoomed = axisRange(widget, QwtPlot::xBottom);
        QVERIFY(zoomed.upper < 100.0);

        const QPoint at(50, 50);
        int menusShown = 0;
        connect(&widget, &PlotWidget::contextMenuAboutToShow, &widget, [&](QMenu* menu) {
            if (++menusShown > 1) {
                QTimer::singleShot(0, menu, &QMenu::close);
                return;
            }
            QTimer::singleShot(0, menu, [&, menu] {
                // The release ends the first click, the timestamp moves by gap, and the press and
                // release that follow make the second click.
                platformRightButton(canvas, at, QEvent::MouseButtonRelease);
                QTest::lastMouseTimestamp += gap;
                platformRightButton(canvas, at, QEvent::MouseButtonPress);
                platformRightButton(canvas, at, QEvent::MouseButtonRelease);
                menu->close();
            });
        });
        // This press opens the menu, and the handler above ends it, so everything has happened
        // when this returns.
        platformRightButton(canvas, at, QEvent::MouseButtonPress);
        // The second click opened no menu of its own.
        QCOMPARE(menusShown, 1);
        if (resets) {
            QCOMPARE(axisRange(widget, QwtPlot::xBottom).lower, 0.0);
            QCOMPARE(axisRange(widget, QwtPlot::xBottom).upper, 100.0);
            QCOMPARE(axisRange(widget, QwtPlot::yLeft).upper, 100.0);
        } else {
            QCOMPARE(axisRange(widget, QwtPlot::xBottom).lower, zoomed.lower);
            QCOMPARE(axisRange(widget, QwtPlot::xBottom).upper, zoomed.upper);
        }

        // The next click is a click of its own: it opens the menu.
        QTest::lastMouseTimestamp += 2 * QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // This click is twice the interval after the last one, so it is a single click of its own
        // and opens a second menu.
        platformRightButton(canvas, at, QEvent::MouseButtonPress);
        platformRightButton(canvas, at, QEvent::MouseButtonRelease);
        QCOMPARE(menusShown, 2);
    }

    void rightAndMiddleClicksDoNotUnzoom() {
        PlotWidget widget;
        prepare(widget);
        auto* zoomer = widget.plot()->canvas()->findChild<QwtPlotZoomer*>();
        zoomer->zoom(QRectF(10, 10, 20, 20));
        QTest::mouseClick(widget.plot()->canvas(), Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
        QTest::mouseClick(widget.plot()->canvas(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
        // An index of 1 means the one drag zoom is still current on the zoomer's stack.
        QCOMPARE(int(zoomer->zoomRectIndex()), 1);
    }

    void switchingToLogKeepsThePositivePart() {
        PlotWidget widget;
        prepare(widget);
        // The signal carries two flags. After only Y is switched, the first is false and the
        // second true.
        QSignalSpy changes(&widget, &PlotWidget::logScaleChanged);
        widget.plot()->setAxisScale(QwtPlot::yLeft, -5, 100);
        widget.plot()->replot();
        widget.setLogY(true);
        // A lower end of -5 becomes the default floor of 0.1, and the positive upper of 100 is
        // kept.
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).lower, 0.1);
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).upper, 100.0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        QCOMPARE(changes.at(0).at(1).toBool(), true);

        PlotWidget negative;
        prepare(negative);
        negative.plot()->setAxisScale(QwtPlot::yLeft, -5, -1);
        negative.plot()->replot();
        negative.setLogY(true);
        QCOMPARE(axisRange(negative, QwtPlot::yLeft).lower, 0.1);
        // An all-negative range goes to floor..10 x floor.
        QCOMPARE(axisRange(negative, QwtPlot::yLeft).upper, 1.0);

        // Y is already logarithmic, so no further change is signalled.
        widget.setLogY(true);
        QCOMPARE(changes.count(), 1);
    }

    void nonPositiveFloorsAreIgnored() {
        PlotWidget widget;
        widget.setLogXFloor(0);
        widget.setLogXFloor(-1);
        // Zero and -1 are refused, so the default floor of 0.1 stays.
        QCOMPARE(widget.logXFloor(), 0.1);
        widget.setLogYFloor(1e-10);
        QCOMPARE(widget.logYFloor(), 1e-10);
    }

    void unusableBoundsLeaveNoBounds() {
        PlotWidget widget;
        // A zero width, like a NaN below, leaves no bounds at all. Valid bounds are stored even
        // when not applied.
        widget.setDataBounds(QRectF(0, 0, 0, 1), true);
        QVERIFY(!widget.hasDataBounds());
        widget.setDataBounds(QRectF(qQNaN(), 0, 1, 1), false);
        QVERIFY(!widget.hasDataBounds());
        widget.setDataBounds(QRectF(0, 0, 1, 1), false);
        QVERIFY(widget.hasDataBounds());
    }

    void contextMenuEntries() {
        PlotWidget widget;
        prepare(widget);
        QCOMPARE(menuEntries(widget), QStringList({"Save as PNG...", "Reset Zoom", "Set Axes Limits...",
                                                   "Log scale (X)", "Log scale (Y)"}));
        PlotWidget plain;
        prepare(plain);
        plain.setLogScaleMenuEnabled(false);
        // Turning the log scale entries off removes the two log actions, leaving three.
        QCOMPARE(menuEntries(plain).size(), 3);
    }

    void savedImageIsAReadablePngEvenWithoutSuffix() {
        PlotWidget widget;
        prepare(widget);
        QTemporaryDir folder;
        // Without a suffix, ".png" is added to the file name. The width expected is 85 mm at 300
        // dots per inch: 300 x 85 / 25.4, which rounds to 1004 pixels.
        QVERIFY(widget.savePlotImage(folder.filePath("plot")));
        QImage image(folder.filePath("plot.png"));
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), qRound(300 * 85 / 25.4));

        QVERIFY(widget.savePlotImage(folder.filePath("explicit.png")));
        QVERIFY(QFileInfo::exists(folder.filePath("explicit.png")));
        // A name already ending in .png gets no second suffix.
        QVERIFY(!QFileInfo::exists(folder.filePath("explicit.png.png")));
    }

    void failedImageWriteIsReported() {
        PlotWidget widget;
        prepare(widget);
        ModalDriver driver;
        // The folder does not exist, so the save fails and shows one message titled "Save Plot"
        // that names the path.
        QVERIFY(!widget.savePlotImage(QDir::temp().filePath("no-such-folder-dorvane/plot.png")));
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Save Plot"));
        QVERIFY(driver.seen()[0].text.contains("no-such-folder-dorvane/plot.png"));
    }

    void saveFromTheContextMenu() {
        PlotWidget widget;
        prepare(widget);
        QTemporaryDir folder;
        const QString target = folder.filePath("fromMenu");
        ModalDriver driver;
        // The driver answers the next file dialog with a name that has no suffix, so the image
        // lands at target + ".png".
        driver.chooseNextFile(target);
        connect(&widget, &PlotWidget::contextMenuAboutToShow, &widget, [](QMenu* menu) {
            QTimer::singleShot(0, menu, [menu] {
                // The first entry is "Save as PNG...", chosen with Return from within the menu's
                // loop.
                menu->setActiveAction(menu->actions().first());
                QTest::keyClick(menu, Qt::Key_Return);
            });
        });
        emit widget.plot()->canvas()->customContextMenuRequested(QPoint(10, 10));
        QVERIFY(!QImage(target + ".png").isNull());
        QCOMPARE(driver.seen().at(0).title, QString("Save Plot"));
    }

    void axesLimitsTakeXAsEnteredAndKeepYSafe() {
        PlotWidget widget;
        prepare(widget);
        ModalDriver driver;
        driver.answerNext([](QWidget* modal) {
            // The boxes are taken in the order X Min, X Max, Y Min, Y Max.
            const QList<QDoubleSpinBox*> boxes = modal->findChildren<QDoubleSpinBox*>();
            QCOMPARE(boxes.size(), 4);
            boxes[0]->setValue(20);  // X Min above X Max is taken as entered
            boxes[1]->setValue(10);
            boxes[2]->setValue(7);   // Y Min above Y Max becomes [7, 8]
            boxes[3]->setValue(5);
            QMetaObject::invokeMethod(modal, "accept");
        });
        connect(&widget, &PlotWidget::contextMenuAboutToShow, &widget, [](QMenu* menu) {
            QTimer::singleShot(0, menu, [menu] {
                // The third entry is "Set Axes Limits...".
                menu->setActiveAction(menu->actions().at(2));
                QTest::keyClick(menu, Qt::Key_Return);
            });
        });
        emit widget.plot()->canvas()->customContextMenuRequested(QPoint(10, 10));
        widget.plot()->replot();
        QCOMPARE(driver.seen().at(0).title, QString("Set Axes Limits"));
        // Y goes through the same rule as an inverted range, so 7 over 5 becomes [7, 8], and the
        // right axis follows. X keeps its inverted 20 to 10.
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).lower, 7.0);
        QCOMPARE(axisRange(widget, QwtPlot::yLeft).upper, 8.0);
        QCOMPARE(axisRange(widget, QwtPlot::yRight).upper, 8.0);
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).lower, 20.0);
        QCOMPARE(axisRange(widget, QwtPlot::xBottom).upper, 10.0);
    }

    void aColourBarOnTheRightKeepsItsOwnRange() {
        PlotWidget widget;
        prepare(widget);
        // With a colour bar, the right axis shows its own scale, so the wheel zoom must leave it
        // at 5 to 7 while the top axis still follows x.
        widget.plot()->axisWidget(QwtPlot::yRight)->setColorBarEnabled(true);
        widget.plot()->setAxisScale(QwtPlot::yRight, 5.0, 7.0);
        sendWheel(widget.plot()->canvas(), QPoint(100, 100), 2);
        QCOMPARE(axisRange(widget, QwtPlot::yRight).lower, 5.0);
        QCOMPARE(axisRange(widget, QwtPlot::yRight).upper, 7.0);
        QVERIFY(axisRange(widget, QwtPlot::xTop).upper < 100.0);
    }

    // A line zig-zagging over the whole canvas leaves no corner free: the
    // legend goes into a strip that the data keep clear of, also after a
    // zoom and a resize; with the line gone it comes back into the corner.
    void aLegendWithNoFreeCornerGoesIntoAStrip() {
        PlotWidget widget;
        prepare(widget);
        QVector<QPointF> zigzag;
        // 51 points alternate between y = 0 and y = 100 across x = 0 to 100, reaching every corner
        // of the canvas.
        for (int step = 0; step <= 50; ++step) zigzag << QPointF(step * 2.0, step % 2 == 0 ? 0.0 : 100.0);
        auto* curve = new QwtPlotCurve(QStringLiteral("zigzag"));
        curve->setSamples(zigzag);
        curve->attach(widget.plot());
        auto* legend = new QwtPlotLegendItem;
        legend->attach(widget.plot());
        widget.plot()->replot();
        auto* plot = static_cast<ViewPlot*>(widget.plot());
        QVERIFY(dorvane::isStripPlace(plot->legendPlace()));
        // An empty string from dataUnderLegend means no data was found under the legend.
        QCOMPARE(dorvane::guitest::dataUnderLegend(plot), QString());

        sendWheel(plot->canvas(), plot->canvas()->rect().center(), 1);
        widget.resize(500, 600);
        // The resize takes effect through the layout later, so the check waits for the taller
        // canvas.
        QTRY_COMPARE(plot->canvas()->height() > 400, true);
        QVERIFY(dorvane::isStripPlace(plot->legendPlace()));

        curve->detach();
        delete curve;
        auto* corner = new QwtPlotCurve(QStringLiteral("low"));
        // A low line from (0, 0) to (100, 10) leaves the top right corner free.
        corner->setSamples(QVector<QPointF>{{0.0, 0.0}, {100.0, 10.0}});
        corner->attach(plot);
        plot->replot();
        QCOMPARE(plot->legendPlace(), dorvane::LegendPlace::TopRight);
        QCOMPARE(legend->alignment(), Qt::AlignTop | Qt::AlignRight);
    }

    // A legend of more entries than the canvas holds in one column takes as
    // many more columns as bring it whole into the canvas.
    void aLegendTallerThanTheCanvasTakesMoreColumns() {
        PlotWidget widget;
        prepare(widget);
        for (int entry = 0; entry < 24; ++entry) {
            auto* curve = new QwtPlotCurve(QStringLiteral("entry %1").arg(entry));
            curve->setSamples(QVector<QPointF>{{0.0, 0.0}, {10.0, 10.0}});
            curve->attach(widget.plot());
        }
        auto* legend = new QwtPlotLegendItem;
        // The legend starts with one column, and 24 entries do not fit one column in a
        // 480-pixel-high widget.
        legend->setMaxColumns(1);
        legend->attach(widget.plot());
        widget.plot()->replot();
        const QRect canvas = widget.plot()->canvas()->contentsRect();
        const QRect shown = legend->geometry(canvas);
        QVERIFY2(canvas.contains(shown), qPrintable(QString("legend %1 x %2 in a canvas %3 x %4")
                                                        .arg(shown.width()).arg(shown.height())
                                                        .arg(canvas.width()).arg(canvas.height())));
        QVERIFY(legend->maxColumns() > 1);
    }

    // An axis given a most number of major ticks shows fewer where their
    // labels would run together, and more again once it is wider.
    void tickLabelsStandApartAtEveryWidth() {
        PlotWidget widget;
        prepare(widget);
        // Bounds of 0 to 0.005 give tick labels of several digits that crowd together on a narrow
        // axis.
        widget.setDataBounds(QRectF(0.0, 0.0, 0.005, 0.005), true);
        widget.setMostMajorTicks(QwtPlot::xBottom, 8);
        widget.plot()->replot();
        const auto majorTicks = [&widget] {
            const QwtScaleDiv& scale = widget.plot()->axisScaleDiv(QwtPlot::xBottom);
            int count = 0;
            // Only ticks inside the scale's range are counted as labels.
            for (const double value : scale.ticks(QwtScaleDiv::MajorTick)) count += scale.contains(value);
            return count;
        };
        const int wide = majorTicks();
        QCOMPARE(dorvane::guitest::tickLabelsRunTogether(widget.plot(), QwtPlot::xBottom), QString());

        // As narrow as the widget goes.
        widget.resize(widget.minimumSizeHint().width(), 480);
        QTRY_VERIFY(widget.plot()->canvas()->width() < 250);
        QCOMPARE(dorvane::guitest::tickLabelsRunTogether(widget.plot(), QwtPlot::xBottom), QString());
        QVERIFY2(majorTicks() < wide, qPrintable(QString("%1 ticks, %2 when wide").arg(majorTicks()).arg(wide)));

        widget.resize(640, 480);
        // The count returns after the relayout, once the wider axis has room again.
        QTRY_COMPARE(majorTicks(), wide);
    }

    // A notice that no corner holds free of the points (a map of four
    // corner points without values yet) takes a strip beside them, and the
    // ticks fitted to the axes that strip shortens may move it to the other
    // strip: at every size the ticks painted are fitted to the strip
    // painted, apart on both axes, and two at least where two fit.
    void ticksFitTheNoticeStripThatIsPainted() {
        int fitted = 0;
        // Steps through a grid of sizes. Each builds a fresh widget with a title, axis titles,
        // four corner points and a notice.
        for (int width = 250; width <= 420; width += 10) {
            for (int height = 130; height <= 250; height += 20) {
                PlotWidget widget;
                widget.resize(width, height);
                widget.show();
                QVERIFY(QTest::qWaitForWindowExposed(&widget));
                QwtPlot* plot = widget.plot();
                plot->setTitle(QStringLiteral("Ti"));
                widget.setAxisTitles(QStringLiteral("X (\u00b5m)"), QStringLiteral("Y (\u00b5m)"));
                widget.setDataBounds(QRectF(-25.0, -25.0, 550.0, 550.0), true);
                for (const int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) widget.setMostMajorTicks(axis, 8);
                auto* corners = new QwtPlotCurve(QStringLiteral("points"));
                corners->setStyle(QwtPlotCurve::NoCurve);
                corners->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(Qt::white), QPen(Qt::black), QSize(7, 7)));
                corners->setSamples(QVector<QPointF>{{0.0, 0.0}, {500.0, 0.0}, {0.0, 500.0}, {500.0, 500.0}});
                corners->attach(plot);
                (new PlotNotice(QStringLiteral("No fit result yet")))->attach(plot);
                plot->replot();
                // A canvas the strip leaves no room beside shows no map to tick.
                const auto length = [plot](int axis) { return plot->axisWidget(axis)->scaleDraw()->length(); };
                // Sizes that leave an axis shorter than 40 pixels are skipped and not counted as
                // fitted.
                if (length(QwtPlot::xBottom) < 40.0 || length(QwtPlot::yLeft) < 40.0) continue;
                ++fitted;
                const QString size = QStringLiteral("%1 x %2").arg(width).arg(height);
                for (const int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) {
                    const QString together = dorvane::guitest::tickLabelsRunTogether(plot, axis);
                    QVERIFY2(together.isEmpty(), qPrintable(size + QStringLiteral(": ") + together));
                    // An axis with room for two labels shows two at least.
                    const QwtScaleDiv& shown = plot->axisScaleDiv(axis);
                    int labels = 0;
                    for (const double value : shown.ticks(QwtScaleDiv::MajorTick)) labels += shown.contains(value);
                    // Only an axis shorter than 80 pixels may show fewer than two labels.
                    QVERIFY2(labels >= 2 || length(axis) < 80.0,
                             qPrintable(size + QStringLiteral(": %1 label on axis %2 of %3 pixels")
                                                   .arg(labels).arg(axis).arg(length(axis))));
                }
            }
        }
        // More than ten sizes must have been checked, so the loop cannot pass on skips alone.
        QVERIFY2(fitted > 10, qPrintable(QString::number(fitted)));
    }

    void themeFromAnotherThreadIsAppliedOnTheWidgetThread() {
        PlotWidget widget;
        prepare(widget);
        // The call is made on a worker thread. Its effect shows only after processEvents, on the
        // widget's own thread.
        std::thread worker([&widget] { widget.applyTheme(QColor(20, 20, 20), Qt::white, 10); });
        worker.join();
        QCoreApplication::processEvents();
        // A dark background gives a canvas of the background made lighter by 125%.
        QCOMPARE(widget.plot()->canvasBackground().color(), QColor(20, 20, 20).lighter(125));
        // Called on the widget's own thread, the theme applies at once, with no event processing:
        // a light background gives a canvas made darker by 103%, and the axis font takes the point
        // size given.
        widget.applyTheme(QColor(240, 240, 240), Qt::black, 10);
        QCOMPARE(widget.plot()->canvasBackground().color(), QColor(240, 240, 240).darker(103));
        QCOMPARE(widget.plot()->axisFont(QwtPlot::yLeft).pointSize(), 10);
    }
};

DORVANE_GUI_TEST_MAIN(PlotWidgetQtTest)
#include "PlotWidgetQtTest.moc"
