/*
 * Tests of the main window's heat-map view, run on a window whose example map is already fitted.
 * Each test picks a quantity through the Maps probe, runs the event loop until the gridding task
 * has delivered its maps, and then reads the resulting PlotWidgets through the helpers below:
 * spectrogram, title, notice, colour scale, grid cell and inked edges. Modal dialogs and menus
 * opened during a call are answered by a ModalDriver queued beforehand. Some tests call the
 * window's drawing and completion handlers directly, to check stale and failed results without
 * timing races.
 */
#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/HeatRasterData.h"
#include "gui/analysis/PlotNotice.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIHeatmapProbe.h"
#include "tests/gui/analysis/FittedExampleWindow.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tests/gui/GuiTestSupport.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <qwt_color_map.h>
#include <qwt_plot.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include <cmath>
#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::HeatInterpolation;
using dorvane::HeatResult;
using dorvane::guitest::fittedExampleWindow;
using dorvane::guitest::ModalDriver;

using Views = dorvane::ApplicationGUIViewsProbe;
using Maps = dorvane::ApplicationGUIHeatmapProbe;

namespace {

// A plot with no spectrogram item shows no map, so the tests use a null return to mean "nothing
// drawn". When there are several spectrograms, the first listed is taken.
QwtPlotSpectrogram* spectrogramOf(PlotWidget* plot) {
    const QwtPlotItemList items = plot->plot()->itemList(QwtPlotItem::Rtti_PlotSpectrogram);
    return items.isEmpty() ? nullptr : static_cast<QwtPlotSpectrogram*>(items.first());
}

QString titleOf(PlotWidget* plot) { return plot->plot()->title().text(); }

// The text of the notice that says why the plot shows no map; empty without one.
QString noticeOf(PlotWidget* plot) {
    // Other text labels are skipped by the cast; the first PlotNotice found gives the message.
    for (QwtPlotItem* item : plot->plot()->itemList(QwtPlotItem::Rtti_PlotTextLabel)) {
        if (const auto* notice = dynamic_cast<const PlotNotice*>(item)) return notice->message();
    }
    return QString();
}

// The right axis carries the colour bar, so its scale division bounds are the colour limits the
// map was drawn with.
QwtInterval colourScale(PlotWidget* plot) {
    const QwtScaleDiv& scale = plot->plot()->axisScaleDiv(QwtPlot::yRight);
    return {scale.lowerBound(), scale.upperBound()};
}

// A widget that is not in the grid yields (-1, -1); spans are read but dropped.
QPair<int, int> gridCell(QGridLayout* grid, QWidget* widget) {
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    const int index = grid->indexOf(widget);
    if (index >= 0) grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}

// The edges of a plot's picture (left, right, bottom) that anything but
// the background colour of its corner reaches: there a tick label of the
// axis beside that edge would be cut. The title's edge is left out.
QString inkAtEdges(const QImage& picture) {
    // Converting to RGB32 makes pixel() return comparable ARGB values whatever format the file or
    // grab had.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(0, 0);
    // Scans the inclusive rectangle and stops at the first pixel that differs from the corner
    // colour.
    const auto inked = [&](int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                if (image.pixel(x, y) != background) return true;
            }
        }
        return false;
    };
    QStringList edges;
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    // Each edge is one pixel wide. For a 200x100 picture, left is x=0 for y 0..99, right is x=199,
    // and bottom is y=99 for x 0..199. The top row is never checked.
    if (inked(0, 0, 0, bottom)) edges << "left";
    if (inked(right, 0, right, bottom)) edges << "right";
    if (inked(0, bottom, right, bottom)) edges << "bottom";
    // Joined in the fixed order left, right, bottom; an empty string means no edge is touched.
    return edges.join(", ");
}

// Matches the whole text exactly, so entries with an ellipsis or accelerator need the same
// spelling. Returns null when no action matches.
QAction* actionTexted(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

}  // namespace

class ApplicationGUIHeatmapQtTest : public QObject {
    Q_OBJECT
private slots:
    // The example holds two elements, so "All elements" fills row 0, columns 0 and 1. Column 1
    // gets stretch 1 only while a second map occupies it; the single "Au" map below leaves it at
    // 0.
    void allElementsShowsOneMapPerElementTwoPerRow() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "All elements");
        QVERIFY(Maps::waitForMaps(*window));
        const auto plots = Maps::plots(*window);
        QCOMPARE(plots.size(), 2);
        QCOMPARE(gridCell(Maps::grid(*window), plots[0]), qMakePair(0, 0));
        QCOMPARE(gridCell(Maps::grid(*window), plots[1]), qMakePair(0, 1));
        QCOMPARE(Maps::grid(*window)->columnStretch(1), 1);
        QVERIFY(titleOf(plots[0]).startsWith("Au at depth: "));
        QVERIFY(titleOf(plots[1]).startsWith("Si at depth: "));
        for (PlotWidget* plot : plots) {
            QwtPlotSpectrogram* map = spectrogramOf(plot);
            QVERIFY(map);
            QCOMPARE(map->renderThreadCount(), 1u);
            QVERIFY(plot->plot()->axisEnabled(QwtPlot::yRight));
            QVERIFY(plot->plot()->axisWidget(QwtPlot::yRight)->isColorBarEnabled());
            QCOMPARE(plot->plot()->axisWidget(QwtPlot::yRight)->colorBarWidth(), 14);
        }
        QCOMPARE(Maps::colourBarCount(*window), 2);

        Maps::show(*window, "Au");
        QVERIFY(Maps::waitForMaps(*window));
        QCOMPARE(Maps::plots(*window).size(), 1);
        QCOMPARE(gridCell(Maps::grid(*window), Maps::plots(*window)[0]), qMakePair(0, 0));
        QCOMPARE(Maps::grid(*window)->columnStretch(1), 0);
    }

    void theShowSelectorOffersTheElementsAndTheirCombinations() {
        auto window = fittedExampleWindow();
        const QStringList items = Maps::quantityItems(*window);
        QCOMPARE(items.first(), QString("All elements"));
        // The example has two elements: both are offered, and the pair, but no triple.
        QCOMPARE(items.mid(items.size() - 3).join(","), QString("Au,Si,Two elements"));
        QVERIFY(items.contains("Chi2"));
    }

    // "Save as PNG..." from a map's own menu writes the map with every tick
    // label whole, as the map on screen shows it: no label runs into an edge.
    void aSavedMapHoldsItsWholeTickLabels() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Thickness_1");
        QVERIFY(Maps::waitForMaps(*window));
        PlotWidget* plot = Maps::plots(*window).value(0);
        QVERIFY(plot);
        const QString image = QDir::current().filePath("thickness.png");
        ModalDriver driver;
        // Queued in order: the map's context menu is answered with the save entry, then the file
        // dialog with the path. That makes the two dialogs counted as seen below.
        driver.chooseNextMenuItem(QStringLiteral("Save as PNG..."));
        driver.chooseNextFile(image);
        QWidget* canvas = plot->plot()->canvas();
        const QPoint at = canvas->rect().center();
        // Sending the event to the canvas centre opens the plot's own menu, exactly as a
        // right-click there would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas, &event);
        QVERIFY(driver.allAnswered());
        QCOMPARE(driver.seen().size(), std::size_t(2));

        const QImage saved(image);
        QVERIFY(!saved.isNull());
        // The file and an on-screen grab are both checked, so saving must not crop labels that the
        // screen shows whole.
        QCOMPARE(inkAtEdges(saved), QString());
        QCOMPARE(inkAtEdges(plot->plot()->grab().toImage()), QString());
    }

    void thicknessMapSpansItsValuesInViridis() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Thickness_1");
        QVERIFY(Maps::waitForMaps(*window));
        PlotWidget* plot = Maps::plots(*window).value(0);
        QVERIFY(plot);
        QCOMPARE(titleOf(plot), QString("Thickness_1"));
        const QwtInterval scale = colourScale(plot);
        // Fitted thicknesses are at least 50, and the lower scale bound must match the raster's z
        // minimum, so the bar spans the data itself.
        QVERIFY(scale.minValue() >= 50 && scale.minValue() < scale.maxValue());
        const auto* raster = dynamic_cast<const dorvane::HeatRasterData*>(spectrogramOf(plot)->data());
        QVERIFY(raster);
        QCOMPARE(raster->interval(Qt::ZAxis).minValue(), scale.minValue());
        // The lowest colour of the bar is viridis' dark purple.
        const QwtColorMap* colours = plot->plot()->axisWidget(QwtPlot::yRight)->colorMap();
        // rgb() places a value within the interval; its two ends must give viridis' first and last
        // colours.
        QCOMPARE(QColor(colours->rgb(scale, scale.minValue())), QColor(68, 1, 84));
        QCOMPARE(QColor(colours->rgb(scale, scale.maxValue())), QColor(253, 231, 37));
    }

    // Covers the three dialog outcomes on the Chi2 map: Ok with typed limits, Reset and Cancel.
    // The drawn automatic scale is kept to compare against.
    void colourLimitsDialogSetsAndResetsTheLimits() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Chi2");
        QVERIFY(Maps::waitForMaps(*window));
        PlotWidget* plot = Maps::plots(*window).value(0);
        const QwtInterval drawn = colourScale(plot);

        ModalDriver driver;
        double shownMinimum = qQNaN();
        driver.answerNext([&](QWidget* dialog) {
            auto* minimum = dialog->findChild<QDoubleSpinBox*>("minimum");
            auto* maximum = dialog->findChild<QDoubleSpinBox*>("maximum");
            shownMinimum = minimum->value();
            minimum->setValue(5);
            maximum->setValue(3);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        Maps::editColourLimits(*window);
        QCOMPARE(driver.seen().at(0).title, QString("Set Color Limits"));
        // The dialog opens with the drawn minimum rounded to six decimals. For example, 1.23456789
        // is shown as 1.234568.
        QCOMPARE(shownMinimum, std::round(drawn.minValue() * 1e6) / 1e6);
        // A maximum of 3 below the minimum of 5 is stored as 5 plus double epsilon, and the drawn
        // scale then spans 5 to 5 + 1e-9.
        QCOMPARE(Maps::colourMin(*window), std::optional<double>(5.0));
        QCOMPARE(Maps::colourMax(*window), std::optional<double>(5.0 + 2.220446049250313e-16));
        QVERIFY(Maps::waitForMaps(*window));
        QCOMPARE(colourScale(plot).minValue(), 5.0);
        QCOMPARE(colourScale(plot).maxValue(), 5.0 + 1e-9);

        // Reset leaves both limits unset, whatever the boxes hold.
        driver.answerNext([](QWidget* dialog) {
            dialog->findChild<QDoubleSpinBox*>("minimum")->setValue(-7);
            // The minimum box is set to -7 first, to show that Reset ignores what the boxes hold.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Reset)->click();
        });
        Maps::editColourLimits(*window);
        QVERIFY(!Maps::colourMin(*window) && !Maps::colourMax(*window));
        QVERIFY(Maps::waitForMaps(*window));
        QCOMPARE(colourScale(plot).minValue(), drawn.minValue());

        driver.answerNext([](QWidget* dialog) {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        // Cancel must leave the still-unset limits untouched.
        Maps::editColourLimits(*window);
        QVERIFY(!Maps::colourMin(*window) && !Maps::colourMax(*window));
    }

    void interpolationChoiceIsKeptInThePreferences() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Thickness_1");
        QVERIFY(Maps::waitForMaps(*window));
        QMenu menu;
        Maps::addInterpolationMenu(*window, &menu);
        QMenu* modes = actionTexted(&menu, "Interpolation")->menu();
        QStringList texts;
        for (QAction* action : modes->actions()) texts << action->text();
        // Seven modes appear in this order. Linear is checked by default, and picking Delaunay
        // updates both the window mode and the stored preference string at once.
        QCOMPARE(texts, QStringList({"None", "Linear", "Quadratic", "Cubic", "IDW", "Upsampling",
                                     "Delaunay (tricontourf-like)"}));
        QVERIFY(actionTexted(modes, "Linear")->isChecked());
        actionTexted(modes, "Delaunay (tricontourf-like)")->trigger();
        QCOMPARE(Maps::interpolation(*window), HeatInterpolation::DelaunayLinear);
        QCOMPARE(Maps::preferences(*window).viewer_interpolation, std::string("DelaunayLinear"));
        QVERIFY(Maps::waitForMaps(*window));
        const auto* raster =
            dynamic_cast<const dorvane::HeatRasterData*>(spectrogramOf(Maps::plots(*window)[0])->data());
        QVERIFY(raster);

        Maps::storePreferences(*window);
        QCOMPARE(Maps::preferences(*window).viewer_interpolation, std::string("DelaunayLinear"));
        // A new window built from settings spelled "idw" in lower case starts in IDW mode. Reading
        // the preference therefore accepts this spelling beside the "DelaunayLinear" form written
        // above.
        ApplicationSettings restarted;
        restarted.viewer_interpolation = "idw";
        ApplicationGUI again(QDir::currentPath(), restarted, nullptr);
        QCOMPARE(Maps::interpolation(again), HeatInterpolation::IDW);
    }

    void returningTheSliderDrawsFromTheCacheWithoutATask() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Au");
        QVERIFY(Maps::waitForMaps(*window));
        QSlider* slider = Maps::slider(*window);
        // Depth runs 0..100. Moving from 40 to 41 must change the "at depth" title, which proves
        // the slider reaches the maps.
        QCOMPARE(slider->maximum(), 100);
        slider->setValue(40);
        QVERIFY(Maps::waitForMaps(*window));
        const QString at40 = titleOf(Maps::plots(*window)[0]);
        slider->setValue(41);
        QVERIFY(Maps::waitForMaps(*window));
        QVERIFY(titleOf(Maps::plots(*window)[0]) != at40);

        const auto lastTask = Maps::task(*window);
        const std::size_t cached = Maps::cacheSize(*window);
        // No waitForMaps here: returning to a cached depth draws synchronously. The future stays
        // the one of the last task and the cache does not grow.
        slider->setValue(40);
        // Drawn at once, with no new task and no new cache entry.
        QCOMPARE(titleOf(Maps::plots(*window)[0]), at40);
        QVERIFY(Maps::task(*window) == lastTask);
        QCOMPARE(Maps::cacheSize(*window), cached);
    }

    // Each redraw raises the generation. A result tagged with an older generation must be ignored
    // by the completion handler even when it is a valid map.
    void aStaleResultIsNeverDrawn() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Chi2");
        const int first = Maps::generation(*window);
        // A second redraw at once: the first task is not waited for.
        Maps::show(*window, "Thickness_1");
        QVERIFY(Maps::generation(*window) > first);
        QVERIFY(Maps::waitForMaps(*window));
        PlotWidget* plot = Maps::plots(*window)[0];
        QCOMPARE(titleOf(plot), QString("Thickness_1"));

        // A complete 2x2 map with values 1..4, ok and index 0, so only its old generation can keep
        // it from replacing the Thickness_1 plot.
        HeatResult stale;
        stale.name = "Chi2";
        stale.rows = stale.cols = 2;
        stale.values = std::make_shared<const std::vector<double>>(std::vector<double>{1, 2, 3, 4});
        stale.xmax = stale.ymax = 1;
        stale.zmin = 1;
        stale.zmax = 4;
        stale.ok = true;
        stale.index = 0;
        Maps::deliverStale(*window, first, stale);
        QCOMPARE(titleOf(plot), QString("Thickness_1"));
    }

    void aMapStillComputedWhenTheListEmptiesIsNeverDrawn() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Thickness_1");
        // The task must already be running, so that emptying the list happens between its start
        // and the delivery of its maps.
        QVERIFY(Maps::task(*window).isStarted());
        // Before the task's finished notice is taken, as when a live folder
        // is found empty while a result flush's maps are computed.
        window->removeAllSamples();
        QVERIFY(Maps::waitForMaps(*window));
        const auto plots = Maps::plots(*window);
        QCOMPARE(plots.size(), 1);
        // The finished maps are discarded. The single plot shows no spectrogram, only the
        // empty-list notice.
        QVERIFY(!spectrogramOf(plots[0]));
        QCOMPARE(noticeOf(plots[0]), QString("The sample list is empty"));
    }

    void aFailedMapShowsEmptyWithItsMessageInTheLog() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Thickness_1");
        QVERIFY(Maps::waitForMaps(*window));
        PlotWidget* plot = Maps::plots(*window)[0];
        QVERIFY(spectrogramOf(plot));

        HeatResult failed;
        failed.name = "Thickness_1";
        failed.index = 0;
        // A result carrying an error text clears the plot's map instead of drawing one.
        failed.error = "std::bad_alloc";
        Maps::draw(*window, {failed});
        QVERIFY(!spectrogramOf(plot));
        // Pending events run before the log is read; the message is then expected in the status
        // text box.
        QCoreApplication::processEvents();
        auto* log = window->findChild<QTextEdit*>("textEdit_status");
        QVERIFY(log->toPlainText().contains("Heat map \"Thickness_1\" could not be computed: std::bad_alloc"));
    }

    // Picking "Two elements" asks which two; every redraw after it maps them
    // without asking again.
    void onlyThePickAsksForElements() {
        auto window = fittedExampleWindow();
        Maps::show(*window, "Chi2");
        QVERIFY(Maps::waitForMaps(*window));
        auto* quantity = window->findChild<QComboBox*>("comboBox_2");
        ModalDriver driver;
        // Answers for the two element dialogs, taken in order: Element 1 gets Si, Element 2 gets
        // Au.
        driver.fillNextInput("Si");
        driver.fillNextInput("Au");
        bool lockWasFree = false;
        int plotsUnderTheDialog = -1;
        // A timer firing inside the first dialog's event loop, as a result
        // flush would: it finds the view lock free, and its redraw maps the
        // choice made before, asking nothing.
        QTimer::singleShot(0, window.get(), [&] {
            QMutex& lock = Maps::viewMutex(*window);
            lockWasFree = lock.tryLock();
            if (!lockWasFree) return;
            lock.unlock();
            Views::redrawPie(*window);
            Maps::redraw(*window);
            plotsUnderTheDialog = Maps::plots(*window).size();
        });
        dorvane::guitest::pickInSelector(quantity, "Two elements");
        QVERIFY(driver.allAnswered());
        QVERIFY(lockWasFree);
        // No element was chosen before: no element map, one frame that says so.
        QCOMPARE(plotsUnderTheDialog, 1);
        QCOMPARE(int(driver.seen().size()), 2);
        QCOMPARE(driver.seen()[0].title, QString("Select element"));
        QCOMPARE(driver.seen()[0].text, QString("Element 1"));
        QCOMPARE(driver.seen()[1].text, QString("Element 2"));
        QVERIFY(Maps::waitForMaps(*window));
        // Keeps the first word of each title, so "Si at depth: 40" becomes "Si".
        auto titles = [&window] {
            QStringList shown;
            for (PlotWidget* plot : Maps::plots(*window)) shown << titleOf(plot).section(' ', 0, 0);
            return shown;
        };
        QCOMPARE(titles(), QStringList({"Si", "Au"}));

        // After clearing the record, a plain redraw must open no dialog and keep the same pair.
        driver.clearSeen();
        Maps::redraw(*window);
        QVERIFY(Maps::waitForMaps(*window));
        QCOMPARE(int(driver.seen().size()), 0);
        QCOMPARE(titles(), QStringList({"Si", "Au"}));

        // Picking the entry again asks again; cancelling both leaves no
        // element map, and a frame that says to pick the entry again.
        for (int i = 0; i < 2; ++i) driver.answerNext([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        dorvane::guitest::pickInSelector(quantity, "Two elements");
        QVERIFY(driver.allAnswered());
        QCOMPARE(int(driver.seen().size()), 2);
        const auto plots = Maps::plots(*window);
        QCOMPARE(plots.size(), 1);
        QCOMPARE(titleOf(plots[0]), QString("Two elements"));
        QVERIFY(!spectrogramOf(plots[0]));
        // With both picks cancelled, the single frame keeps the entry's name as title and tells
        // the user to pick it again.
        QCOMPARE(noticeOf(plots[0]), QString("Cannot draw a map:\nno element chosen;\npick \"Two elements\" again"));
    }
};

// The moc output is included after this line because the Q_OBJECT test class is declared in this
// .cpp file.
DORVANE_GUI_TEST_MAIN(ApplicationGUIHeatmapQtTest)
#include "ApplicationGUIHeatmapQtTest.moc"
