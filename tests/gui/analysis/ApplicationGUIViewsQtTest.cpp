/*
 * GUI tests of the main window's views, each one building a window loaded with the example map
 * through the probe. A test stores results or spectra, selects a sample or a viewer mode, and then
 * checks what is drawn: Qwt curves, legend entries, pie slices, table cells, axis labels and
 * canvas pixels. Dialogs are answered and recorded by a ModalDriver, so tests can script replies
 * and read the title and text of each box. Helpers look up curves by title, turn plot coordinates
 * into canvas pixels, and describe the pie as one comparable string.
 */
#include "config/InputConfig.h"
#include "core/LayerModel.h"
#include "core/ResultRepository.h"
#include "gui/analysis/PieItem.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ApplicationGUI.h"
#include "tests/gui/analysis/ApplicationGUIViewsProbe.h"
#include "tests/gui/GuiTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text_label.h>

#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::guitest::ModalDriver;


using Probe = dorvane::ApplicationGUIViewsProbe;

namespace {

// The window is shown and sized before the example loads, so its plots have real geometry; if it
// is not exposed in time, a warning is printed and the test still runs.
std::unique_ptr<ApplicationGUI> exampleWindow(bool darkMode = true) {
    ApplicationSettings settings;
    settings.darkMode = darkMode;
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), settings, nullptr);
    window->show();
    window->resize(1400, 900);
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("The main window was not exposed.");
    Probe::loadExample(*window);
    return window;
}

QList<QwtPlotCurve*> curves(QwtPlot* plot) {
    QList<QwtPlotCurve*> found;
    // itemList filtered by Rtti_PlotCurve holds only curves, which is why the static_cast holds.
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) found << static_cast<QwtPlotCurve*>(item);
    return found;
}

QStringList curveTitles(QwtPlot* plot) {
    QStringList titles;
    // Titles come in the plot's item order, which is the order tests compare against.
    for (QwtPlotCurve* curve : curves(plot)) titles << curve->title().text();
    return titles;
}

QwtPlotCurve* curveTitled(QwtPlot* plot, const QString& title) {
    for (QwtPlotCurve* curve : curves(plot)) {
        // Returns the first curve with that title, or nullptr; tests that dereference the result
        // take the curve's presence for granted.
        if (curve->title().text() == title) return curve;
    }
    return nullptr;
}

int legendEntries(QwtPlot* plot) {
    int count = 0;
    // Counts the items marked for the legend, whether or not the legend has laid them out yet.
    for (QwtPlotItem* item : plot->itemList()) count += item->testItemAttribute(QwtPlotItem::Legend) ? 1 : 0;
    return count;
}

// The pie as the user sees it: the title over it, and each slice's label
// in the colour of its text.
QString pieView(QwtPlot* pie) {
    QStringList slices;
    for (QwtPlotItem* item : pie->itemList()) {
        const auto* drawn = dynamic_cast<const dorvane::PieItem*>(item);
        if (!drawn) {
            // Any item that is not a pie is named in the text, so an extra item makes two pies
            // compare unequal.
            slices << "(other item)";
            continue;
        }
        for (const dorvane::PieItem::Slice& slice : drawn->slices()) {
            slices << slice.label + " in " + drawn->textColor().name();
        }
    }
    // A hidden title label counts as no title, matching what the user sees.
    const QString title = pie->titleLabel()->isVisibleTo(pie) ? pie->titleLabel()->text().text() : QString();
    return QString("title \"%1\", slices %2").arg(title, slices.join(", "));
}

QPoint canvasPoint(QwtPlot* plot, double x, double y) {
    // Uses the scales of the last layout, so it is only valid after a replot.
    return {qRound(plot->canvasMap(QwtPlot::xBottom).transform(x)), qRound(plot->canvasMap(QwtPlot::yLeft).transform(y))};
}

bool hasColourNear(const QImage& image, const QPoint& at, const QColor& colour) {
    // Searches a 5 by 5 pixel square around the point, skipping pixels off the image, so lines
    // drawn a pixel or two off the computed point still match.
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            const QPoint pixel = at + QPoint(dx, dy);
            if (image.rect().contains(pixel) && image.pixelColor(pixel).rgb() == colour.rgb()) return true;
        }
    }
    return false;
}

// The example sample that tests give results; it has no result until addResult or addStatus stores
// one.
const QString kFitted = QStringLiteral("Map_1000_X_0_Y");

}  // namespace

class ApplicationGUIViewsQtTest : public QObject {
    Q_OBJECT
private slots:
    void theDeleteKeyRemovesTheSelectedSamplesAfterAsking() {
        auto window = exampleWindow();
        QListWidget* samples = window->findChild<QListWidget*>("listWidget_samples");
        QVERIFY(samples);
        const int before = samples->count();
        samples->setCurrentRow(1);
        const QString chosen = samples->currentItem()->text();
        ModalDriver driver;
        // The first Delete is answered No and must leave the count alone; the second is answered
        // Yes and removes exactly one item.
        driver.pressNext(QMessageBox::No);
        QTest::keyClick(samples, Qt::Key_Delete);
        QCOMPARE(samples->count(), before);
        driver.pressNext(QMessageBox::Yes);
        QTest::keyClick(samples, Qt::Key_Delete);
        QCOMPARE(samples->count(), before - 1);
        QVERIFY(samples->findItems(chosen, Qt::MatchExactly).isEmpty());
        QCOMPARE(driver.seen().size(), std::size_t(2));
        // The second box seen is the one answered Yes, and it names the chosen sample in quotes.
        QCOMPARE(driver.seen()[1].text, "Delete sample \"" + chosen + "\"?");
    }

    void spectrumBeforeAnyFitShowsOnlyTheData() {
        auto window = exampleWindow();
        // With no result stored, ticking the element box adds nothing, so Data is the only curve
        // and the only legend entry.
        Probe::elementSpectraBox(*window)->setChecked(true);
        Probe::select(*window, kFitted);
        QwtPlot* plot = Probe::spectrumPlot(*window)->plot();
        QCOMPARE(curveTitles(plot), QStringList({"Data"}));
        QCOMPARE(legendEntries(plot), 1);
        QVERIFY(curveTitled(plot, "Data")->dataSize() > 100);
    }

    void spectrumOfAFittedPointShowsSimulationAndElements() {
        // Each theme needs a fresh window, because the data and element colours differ between
        // dark and light while the simulated green is the same in both.
        for (const bool dark : {true, false}) {
            auto window = exampleWindow(dark);
            Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished);
            Probe::elementSpectraBox(*window)->setChecked(true);
            Probe::select(*window, kFitted);
            QwtPlot* plot = Probe::spectrumPlot(*window)->plot();
            QCOMPARE(curveTitles(plot), QStringList({"Data", "Simulated", "Au", "Si"}));
            QCOMPARE(curveTitled(plot, "Data")->pen().color(), QColor(dark ? "#ffffff" : "#000000"));
            QCOMPARE(curveTitled(plot, "Simulated")->pen().color(), QColor("#00ff00"));
            QCOMPARE(curveTitled(plot, "Au")->pen().color(), QColor(dark ? "#ff4040" : "#c00000"));
            QCOMPARE(curveTitled(plot, "Si")->pen().color(), QColor(dark ? "#00e5ff" : "#007a9a"));
            // Element curves are dashed, 6 on and 4 off, which sets them apart from the solid data
            // and simulation.
            QCOMPARE(curveTitled(plot, "Au")->pen().dashPattern(), QVector<qreal>({6, 4}));
            QCOMPARE(int(Probe::spectrumLegend(*window)->maxColumns()), 1);
        }
    }

    void aNaNInTheSimulationRemovesTheSimulatedCurve() {
        auto window = exampleWindow();
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished);
        Probe::select(*window, kFitted);
        QVERIFY(curveTitled(Probe::spectrumPlot(*window)->plot(), "Simulated"));
        std::vector<double> broken(512, 50.0);
        broken[7] = qQNaN();
        // The second addResult replaces the cached spectra with ones holding a NaN at channel 7;
        // the redraw drops the simulation but keeps the data.
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished, broken);
        Probe::select(*window, kFitted);
        QVERIFY(!curveTitled(Probe::spectrumPlot(*window)->plot(), "Simulated"));
        QVERIFY(curveTitled(Probe::spectrumPlot(*window)->plot(), "Data"));
    }

    void legendClicksToggleCurves() {
        auto window = exampleWindow();
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished);
        Probe::select(*window, kFitted);
        QwtPlot* plot = Probe::spectrumPlot(*window)->plot();
        // The legend lays its entries out when the canvas paints.
        plot->canvas()->repaint();
        QwtPlotCurve* simulated = curveTitled(plot, "Simulated");
        // Exactly one legend rectangle belongs to the simulated curve; its centre is what the
        // press targets.
        const QList<QRect> entries = Probe::spectrumLegend(*window)->legendGeometries(simulated);
        QCOMPARE(entries.size(), 1);
        QTest::mousePress(plot->canvas(), Qt::LeftButton, Qt::NoModifier, entries.first().center());
        // A press hides the curve and greys its legend title to 140,140,140; a second press shows
        // it again with a white title in the dark theme.
        QVERIFY(!simulated->isVisible());
        QCOMPARE(simulated->title().color(), QColor(140, 140, 140));
        QTest::mousePress(plot->canvas(), Qt::LeftButton, Qt::NoModifier, entries.first().center());
        QVERIFY(simulated->isVisible());
        QCOMPARE(simulated->title().color(), QColor(Qt::white));
    }

    void missingSpectrumIsReportedOnceAfterTheViewLockIsReleased() {
        auto window = exampleWindow();
        ModalDriver driver;
        bool lockWasFree = false;
        bool redrawn = false;
        // A timer firing inside the warning's event loop, as the result flush
        // would: it must find the view lock free and be able to redraw.
        QTimer::singleShot(0, window.get(), [&] {
            QMutex& lock = Probe::viewMutex(*window);
            // tryLock fails while the view lock is held; the lock is released straight away, so
            // the redraw below can take it again.
            lockWasFree = lock.tryLock();
            if (lockWasFree) lock.unlock();
            if (lockWasFree) {
                Probe::redrawPie(*window);
                redrawn = true;
            }
        });
        Probe::select(*window, "Missing_0_X_0_Y");
        // QTRY_COMPARE keeps the event loop running, so the timer fires while the warning box is
        // up and the driver answers it.
        QTRY_COMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Spectrum Viewer"));
        QVERIFY(driver.seen()[0].text.startsWith("Spectrum file not found:\n"));
        QVERIFY(driver.seen()[0].text.endsWith("Missing_0_X_0_Y_RBS165.txt"));
        QVERIFY(lockWasFree);
        QVERIFY(redrawn);

        // The same missing sample is selected a second time, and the driver's count of boxes must
        // still be one.
        Probe::select(*window, "Missing_0_X_0_Y");
        // A box would be shown, and answered, within this turn of the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(int(driver.seen().size()), 1);
    }

    void depthProfileOfAFittedPoint() {
        auto window = exampleWindow();
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished);
        Probe::setViewerMode(*window, "Point (1D)");
        Probe::select(*window, kFitted);
        PlotWidget* view = Probe::view(*window, "Point (1D)");
        QVERIFY(view->isVisible());
        QwtPlot* plot = view->plot();
        QCOMPARE(curveTitles(plot), QStringList({"Au", "Si"}));
        QwtPlotCurve* gold = curveTitled(plot, "Au");
        QCOMPARE(int(gold->dataSize()), 3);
        // Gold runs at concentration 1 up to 130, its fitted thickness, and is at 0 by the third
        // point at 5130.
        QCOMPARE(gold->sample(1), QPointF(130, 1));
        QCOMPARE(gold->sample(2), QPointF(5130, 0));
        QCOMPARE(gold->pen().color(), QColor("#e6194B"));
        QCOMPARE(curveTitled(plot, "Si")->pen().color(), QColor("#3cb44b"));
        QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), QString("Depth (1e15 at/cm2)"));
        QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(), QString("Concentration"));
        // Each layer is one flat segment at its own concentration: gold's line
        // runs at 1 over the gold layer and at 0 under the silicon, never at 1.
        plot->replot();
        const QImage canvas = plot->canvas()->grab().toImage();
        // 65 is halfway through the gold layer and 2500 lies inside the silicon; the replot above
        // makes the canvas grab match the current scales.
        QVERIFY(hasColourNear(canvas, canvasPoint(plot, 65, 1), QColor("#e6194B")));
        QVERIFY(hasColourNear(canvas, canvasPoint(plot, 2500, 0), QColor("#e6194B")));
        QVERIFY(!hasColourNear(canvas, canvasPoint(plot, 2500, 1), QColor("#e6194B")));
        // Drawing one sample must not move the base values later results start from.
        QCOMPARE(Probe::sharedModel(*window).parameters.at("Thickness_1"), 200.0);

        Probe::setDepthInNm(*window, true);
        // Selecting again redraws the profile in the new unit; the curve is fetched again because
        // the redraw may replace the curve items.
        Probe::select(*window, kFitted);
        QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), QString("Depth (nm)"));
        gold = curveTitled(plot, "Au");
        // Gold at its element density (19.3 g/cm3): 130e15 atoms/cm2 are about 22 nm.
        QVERIFY(gold->sample(1).x() > 20 && gold->sample(1).x() < 24);
        // The range follows the unit: about 1 um of silicon, not 5130.
        const double shownUpper = plot->axisScaleDiv(QwtPlot::xBottom).upperBound();
        QVERIFY2(shownUpper > 900 && shownUpper < 1100, qPrintable(QString::number(shownUpper)));
    }

    void fitStatusMapGroupsSelectsAndHovers() {
        auto window = exampleWindow();
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished);
        // One finished point, one running point, and the example's remaining samples in the queue,
        // 34 of them.
        Probe::addResult(*window, "Map_2000_X_0_Y", 160, dorvane::FitStatus::Running);
        Probe::setViewerMode(*window, "Fit Status");
        PlotWidget* view = Probe::view(*window, "Fit Status");
        QVERIFY(view->isVisible());
        QwtPlot* plot = view->plot();
        QCOMPARE(curveTitles(plot), QStringList({"In Queue", "Running", "Finished"}));
        QCOMPARE(int(curveTitled(plot, "In Queue")->dataSize()), 34);
        // Symbol sizes rank the states: running at 10, finished at 7, queued at 5.
        QCOMPARE(curveTitled(plot, "In Queue")->symbol()->size(), QSize(5, 5));
        QCOMPARE(curveTitled(plot, "Running")->symbol()->size(), QSize(10, 10));
        QCOMPARE(curveTitled(plot, "Finished")->symbol()->size(), QSize(7, 7));
        QCOMPARE(curveTitled(plot, "In Queue")->symbol()->brush().color(), QColor("#7b7b7b"));
        QCOMPARE(curveTitled(plot, "Finished")->symbol()->brush().color(), QColor("#00aa00"));
        QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), QString("X position (\u00b5m)"));
        QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(), QString("Y position (\u00b5m)"));

        plot->replot();
        // Every axis reads positions in the unit the titles name: the map of
        // 5 mm runs to 5000 um, the right and top axes as the left and bottom.
        const auto labels = [plot](int axis) {
            const QwtScaleDiv& scale = plot->axisScaleDiv(axis);
            QStringList texts;
            for (const double tick : scale.ticks(QwtScaleDiv::MajorTick)) {
                // Only ticks inside the shown range are read, so labels past the axis ends do not
                // count.
                if (scale.contains(tick)) texts << plot->axisScaleDraw(axis)->label(tick).text();
            }
            return texts;
        };
        QVERIFY2(labels(QwtPlot::xBottom).contains("5000"), qPrintable(labels(QwtPlot::xBottom).join(", ")));
        QCOMPARE(labels(QwtPlot::xTop), labels(QwtPlot::xBottom));
        QVERIFY2(labels(QwtPlot::yLeft).contains("4000"), qPrintable(labels(QwtPlot::yLeft).join(", ")));
        QCOMPARE(labels(QwtPlot::yRight), labels(QwtPlot::yLeft));
        // Map_3000_X_2000_Y lies at (0.003, 0.002).
        const QPoint target = canvasPoint(plot, 0.003, 0.002);
        QTest::mouseMove(plot->canvas(), target);
        QMouseEvent move(QEvent::MouseMove, target, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The move is also sent straight to the canvas, so the hover check does not depend on the
        // cursor move itself producing an event.
        QCoreApplication::sendEvent(plot->canvas(), &move);
        int hovers = 0;
        // Exactly one marker titled hover must exist, so moving onto a point does not stack hover
        // markers.
        for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotMarker)) hovers += item->title().text() == "hover";
        QCOMPARE(hovers, 1);

        QTest::mousePress(plot->canvas(), Qt::LeftButton, Qt::NoModifier, target);
        // A full press and release over the point makes it the current sample in the list.
        QTest::mouseRelease(plot->canvas(), Qt::LeftButton, Qt::NoModifier, target);
        QCOMPARE(Probe::samples(*window)->currentItem()->text(), QString("Map_3000_X_2000_Y"));
    }

    void pieChartInAtomicAndWeightPercent() {
        auto window = exampleWindow();
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished);
        Probe::redrawPie(*window);
        QwtPlot* pie = Probe::piePlot(*window);
        const QwtPlotItemList items = pie->itemList();
        // One pie item with one slice for the single fitted point, titled in atomic percent by
        // default.
        QCOMPARE(items.size(), 1);
        const auto* slices = dynamic_cast<const dorvane::PieItem*>(items.first());
        QVERIFY(slices);
        QVERIFY(pie->title().text().startsWith("Stoichiometry (at%) at depth: "));
        QCOMPARE(slices->slices().size(), 1);

        // Ticking the weight action redraws the pie by itself; no explicit redraw is called before
        // the title is checked.
        Probe::weightAction(*window)->setChecked(true);
        QVERIFY(Probe::piePlot(*window)->title().text().startsWith("Stoichiometry (wt%)"));
    }

    void clearProjectLeavesThePieAsInAFreshWindow_data() {
        QTest::addColumn<QString>("pieType");
        QTest::addColumn<bool>("inWeight");
        QTest::addColumn<QString>("titled");
        // Each row is one pie kind and unit, with the title its drawn pie must start with before
        // the project is cleared.
        QTest::newRow("slice") << "Pie Chart (Slice)" << false << "Stoichiometry (at%) at depth: ";
        QTest::newRow("slice in weight") << "Pie Chart (Slice)" << true << "Stoichiometry (wt%) at depth: ";
        QTest::newRow("bulk") << "Pie Chart (Bulk)" << false << "Integrated stoichiometry (at%)";
    }

    // Files > Clear project leaves the pie as a window opened without a
    // project shows it: no title of the project that went.
    void clearProjectLeavesThePieAsInAFreshWindow() {
        QFETCH(QString, pieType);
        QFETCH(bool, inWeight);
        QFETCH(QString, titled);
        QString freshPie;
        {
            ApplicationSettings light;
            light.darkMode = false;
            auto fresh = std::make_unique<ApplicationGUI>(QDir::currentPath(), light, nullptr);
            fresh->show();
            fresh->resize(1400, 900);
            QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
            Probe::pieType(*fresh)->setCurrentText(pieType);
            Probe::weightAction(*fresh)->setChecked(inWeight);
            freshPie = pieView(Probe::piePlot(*fresh));
        }
        auto window = exampleWindow(false);
        Probe::pieType(*window)->setCurrentText(pieType);
        Probe::weightAction(*window)->setChecked(inWeight);
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished);
        Probe::redrawPie(*window);
        QwtPlot* pie = Probe::piePlot(*window);
        QVERIFY2(pieView(pie).startsWith("title \"" + titled), qPrintable(pieView(pie)));

        ModalDriver driver;
        // The Clear Project box is answered Yes; allAnswered checks that no scripted reply went
        // unused.
        driver.pressNext(QMessageBox::Yes);
        window->findChild<QAction*>("actionClear_Project")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(driver.seen().front().title, QStringLiteral("Clear Project"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Untitled -- Dorvane"));
        // The same pie plot object is kept and emptied, not replaced by a new one.
        QCOMPARE(Probe::piePlot(*window), pie);
        QCOMPARE(pieView(pie), freshPie);
    }

    void tablesOfAFittedPoint() {
        auto window = exampleWindow(false);
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Finished);
        Probe::select(*window, kFitted);
        QTableWidget* table = Probe::resultsTable(*window);
        // Six rows, with row 0 the χ² of 1.25, row 3 the evaluation count and row 4 the status
        // coloured green when finished.
        QCOMPARE(table->rowCount(), 6);
        QCOMPARE(table->item(0, 0)->text(), QString("χ²"));
        QCOMPARE(table->item(0, 1)->text(), QString("1.25"));
        QCOMPARE(table->item(3, 1)->text(), QString("400"));
        QCOMPARE(table->item(4, 1)->text(), QString("Finished"));
        QCOMPARE(table->item(4, 1)->foreground().color(), QColor("#00aa00"));
        QCOMPARE(Probe::freeParametersButton(*window)->text(), QString("Free Parameters: 1"));

        // A sample without a result shows In Queue in black, the light theme's plain text colour.
        Probe::select(*window, "Map_0_X_0_Y");
        QCOMPARE(table->item(4, 1)->text(), QString("In Queue"));
        QCOMPARE(table->item(4, 1)->foreground().color(), QColor("#000000"));
    }

    void scatterModeHidesEveryDepthView() {
        auto window = exampleWindow();
        Probe::setViewerMode(*window, "Point (1D)");
        QVERIFY(Probe::view(*window, "Point (1D)")->isVisible());
        Probe::setViewerMode(*window, "Scatter (3D)");
        // Scatter mode hides all three depth views named here.
        for (const char* name : {"Point (1D)", "Fit Status", "Cross Section (2D)"}) {
            QVERIFY2(!Probe::view(*window, name)->isVisible(), name);
        }
        Probe::setViewerMode(*window, "Cross Section (2D)");
        // Choosing Cross Section right after Scatter still leaves that view hidden.
        QVERIFY(!Probe::view(*window, "Cross Section (2D)")->isVisible());
    }

    void depthLabelsAndSliderTip() {
        auto window = exampleWindow();
        // Areal depth is printed with the unit 1e15 at/cm2, and the slider's tip reuses the same
        // label for the median.
        QCOMPARE(Probe::depthLabel(*window, 150, 3), QString("150 × 1e15 at/cm2"));
        Probe::updateDepthSliderToolTip(*window, 150);
        QCOMPARE(Probe::depthSlider(*window)->toolTip(), QString("Depth slider (median depth 150 × 1e15 at/cm2)"));
        Probe::setDepthInNm(*window, true);
        QVERIFY(Probe::depthLabel(*window, 150, 3).endsWith(" nm"));
    }

    void randomMethodAlwaysSwitchesBetweenTwo() {
        auto window = exampleWindow();
        Probe::select(*window, kFitted);
        QComboBox* methods = Probe::methodSelector(*window);
        // With only two methods loaded, a switch from index 0 must land on 1 and back; six rounds
        // exercise both directions three times.
        for (int round = 0; round < 6; ++round) {
            const int before = methods->currentIndex();
            Probe::selectRandomMethod(*window);
            QCOMPARE(methods->currentIndex(), 1 - before);
        }
    }

    void aSpectrumRewrittenOnDiskIsReadAgain() {
        QTemporaryDir folder;
        const QString path = folder.filePath("Point_RBS165.txt");
        auto writeCounts = [&path](int channels) {
            QFile file(path);
            // Truncate, so a rewrite with fewer or more channels leaves no old lines behind.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
            file.write("Channel Counts\n");
            for (int channel = 0; channel < channels; ++channel) file.write(QByteArray::number(channel) + " 10\n");
        };
        auto window = exampleWindow();
        Probe::setSpectrumFolder(*window, folder.path());
        writeCounts(100);
        Probe::select(*window, "Point");
        QwtPlot* plot = Probe::spectrumPlot(*window)->plot();
        QCOMPARE(int(curveTitled(plot, "Data")->dataSize()), 100);
        writeCounts(300);
        Probe::select(*window, "Point");
        // The second selection must return 300 points, not the 100 read before, so a spectrum read
        // earlier is not reused once its file has changed on disk.
        QCOMPARE(int(curveTitled(plot, "Data")->dataSize()), 300);
    }

    // The fit refuses these names; the viewer read the file the first leads to.
    void aSampleNameLeavingTheSpectrumFolderIsRefused_data() {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("reason");
        // Each row gives a sample name and the reason the log must give for refusing it.
        QTest::newRow("parent folder") << "../outside/x_0_X_0_Y" << "it contains a path separator";
        QTest::newRow("backslash") << "..\\outside\\x_0_X_0_Y" << "it contains a path separator";
        QTest::newRow("dots") << "x..y_0_X_0_Y" << "it contains \"..\"";
    }
    void aSampleNameLeavingTheSpectrumFolderIsRefused() {
        QFETCH(QString, sample);
        QFETCH(QString, reason);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("spectra"));
        QVERIFY(QDir(root.path()).mkpath("outside"));
        // A readable spectrum waits outside the spectrum folder, so following the name would draw
        // a Data curve.
        QFile outside(root.filePath("outside/x_0_X_0_Y_RBS165.txt"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("Channel Counts\n0 10\n1 20\n2 30\n");
        outside.close();
        auto window = exampleWindow();
        Probe::setSpectrumFolder(*window, root.filePath("spectra"));
        ModalDriver driver;
        Probe::select(*window, sample);
        // Events are processed so that a box, if one were raised, would be seen before the checks.
        QCoreApplication::processEvents();
        QVERIFY(!curveTitled(Probe::spectrumPlot(*window)->plot(), "Data"));
        QVERIFY(driver.seen().empty());
        const QString log = window->findChild<QTextEdit*>("textEdit_status")->toPlainText();
        // The refusal goes to the status log, with no dialog and no Data curve.
        QVERIFY2(log.contains("[Spectrum Viewer] Sample name '" + sample + "' refused: " + reason), qPrintable(log));
    }

    void resultRowsStayWhileTheMethodsStay() {
        auto window = exampleWindow();
        Probe::select(*window, kFitted);
        QTableWidget* table = Probe::resultsTable(*window);
        QTableWidgetItem* label = table->item(1, 0);
        Probe::addResult(*window, kFitted.toStdString(), 130, dorvane::FitStatus::Running);
        Probe::select(*window, kFitted);
        // The label cell at row 1 is the same item after the redraw, so rows are updated in place
        // while the method list is unchanged.
        QCOMPARE(table->item(1, 0), label);
        QCOMPARE(table->item(4, 1)->text(), QString("Running"));
        // Running is shown in yellow, #d4c200.
        QCOMPARE(table->item(4, 1)->foreground().color(), QColor("#d4c200"));
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIViewsQtTest)
#include "ApplicationGUIViewsQtTest.moc"
