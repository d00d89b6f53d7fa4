// What the window shows of a point whose fit ended in Error, as a user meets
// it: after a run in which the point's spectrum cannot be read, and in a
// project that holds such a result. Point info shows no chi-square, of the
// fit or of any method, as for a point without a fit (a 0 would read as a
// perfect fit, an "inf" as a value);
// the map of a method's chi-square is drawn from the points that have one.
// No map, pie, search or statistic takes the start values such a point
// holds for its own: where no point is left, each says so.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/MapViewChecks.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/analysis/ExclusionSearch.h"
#include "gui/analysis/HeatMapDrawingRules.h"
#include "gui/analysis/SampleDotsCurve.h"
#include "gui/analysis/ViewerSettingsDialog.h"
#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ProjectFile.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::FitStatus;
using dorvane::ResultEntry;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// Only turns a hang into a failure.
constexpr int kBoundMs = 120000;

// The point that fails: the others, at (0, 0), (500, 0) and (0, 500) um,
// span an area of their own.
const std::string kFailed = "Demo_500_X_500_Y";

// The Finished fit of a point as the window stores it, with the chi-square
// of each of the demo's methods.
ResultEntry finishedFit(double rbs, double nra) {
    ResultEntry entry = finishedEntry();
    entry.breakdown = {{"RBS", rbs}, {"NRA", nra}};
    return entry;
}

// A fit that ended in Error, as a run leaves it: no chi-square, none of any
// method.
ResultEntry failedFit() {
    ResultEntry entry;
    entry.status = FitStatus::Error;
    return entry;
}

// Point info's values of the current point, beside their labels.
QString pointInfo(ApplicationGUI& window) {
    QStringList rows;
    for (const char* label : {"χ²", "χ²-RBS", "χ²-NRA", "Fit Status"}) {
        const QString metric = QString::fromUtf8(label);
        rows << metric + " = \"" + shownResult(window, metric) + "\"";
    }
    return rows.join(", ");
}

// Replaces the point's spectrum of the method by a text that holds no
// counts: the point's fit ends in Error.
void breakSpectrum(const TwoProjects& projects, const std::string& point, const char* method) {
    QFile spectrum(projects.firstFolder() + "/spectra/" + QString::fromStdString(point) + "_" + method + ".txt");
    QVERIFY(spectrum.open(QIODevice::WriteOnly | QIODevice::Truncate));
    spectrum.write("no counts in here\n");
}

// The boxes of the spectrum viewer the driver met, by their text.
QStringList viewerBoxes(const ModalDriver& driver) {
    QStringList texts;
    for (const ModalRecord& box : boxes(driver)) {
        if (box.title == QLatin1String("Spectrum Viewer")) texts << box.text;
    }
    return texts;
}

QwtPlot* spectrumViewer(ApplicationGUI& window) {
    return widget<QWidget>(window, "plot_area_1")->findChild<PlotWidget*>()->plot();
}

// Whether the spectrum viewer draws the measured spectrum.
bool drawsMeasured(ApplicationGUI& window) {
    const QwtPlotItemList curves = spectrumViewer(window)->itemList(QwtPlotItem::Rtti_PlotCurve);
    return std::any_of(curves.begin(), curves.end(), [](const QwtPlotItem* curve) { return curve->title().text() == "Data"; });
}

// How many lines of the Message view hold `text`.
int messageLinesWith(ApplicationGUI& window, const QString& text) {
    const QStringList lines = widget<QTextEdit>(window, "textEdit_status")->toPlainText().split('\n');
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&text](const QString& line) { return line.contains(text); }));
}

// Gives the point's spectrum of the method back as the demo has it.
void repairSpectrum(const TwoProjects& projects, const std::string& point, const char* method) {
    const QString name = QString::fromStdString(point) + "_" + method + ".txt";
    const QString spectrum = projects.firstFolder() + "/spectra/" + name;
    QFile::remove(spectrum);
    QVERIFY(QFile::copy(RunsProbe::demoPath() + "/spectra/" + name, spectrum));
}

void showMode(ApplicationGUI& window, const QString& mode) { widget<QComboBox>(window, "comboBox")->setCurrentText(mode); }

// What the views of the current point show that the values of a fit would
// change: every row of the parameter table, the profiles of Point (1D) and
// the spectrum viewer's curves other than the measured one.
QStringList valuesShown(ApplicationGUI& window) {
    QStringList shown;
    const auto* parameters = widget<QTableWidget>(window, "tableWidget");
    for (int row = 0; row < parameters->rowCount(); ++row) shown << "parameter " + rowShown(parameters, row).join(' ');
    for (PlotWidget* view : widget<QWidget>(window, "plot_area_2")->findChildren<PlotWidget*>()) {
        if (!view->plot()->axisTitle(QwtPlot::xBottom).text().startsWith("Depth (")) continue;
        for (QwtPlotItem* item : view->plot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            const auto* curve = static_cast<const QwtPlotCurve*>(item);
            QStringList points;
            for (std::size_t i = 0; i < curve->dataSize(); ++i) {
                points << QString("(%1, %2)").arg(curve->sample(i).x()).arg(curve->sample(i).y());
            }
            shown << "profile of " + curve->title().text() + ": " + points.join(' ');
        }
    }
    for (QwtPlotItem* item : spectrumViewer(window)->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        if (item->title().text() != "Data") shown << "spectrum curve " + item->title().text();
    }
    return shown;
}

// Fit This Sample from the point's menu in the sample list, with the
// settings as they are ("Fit"), to the run's end.
void fitThisSample(ApplicationGUI& window, ModalDriver& driver, const std::string& point) {
    clickPoint(window, point);
    QListWidget* list = widget<QListWidget>(window, "listWidget_samples");
    driver.chooseNextMenuItem(QStringLiteral("Fit This Sample"));
    driver.pressNextButtonText(QStringLiteral("Fit"));
    const QPoint at = list->visualItemRect(list->currentItem()).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &rightClick);
    QTRY_VERIFY_WITH_TIMEOUT(driver.allAnswered(), kBoundMs);
    QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(window) && action(window, "actionRun_Analysis")->isEnabled(),
                             kBoundMs);
}

// Every result row of a project file as "sample status chi-square", in file order.
QStringList resultRowsIn(const QString& path) {
    dorvane::ProjectResults file = dorvane::readProjectFile(path.toStdString());
    QStringList rows;
    for (const dorvane::ResultRow& row : dorvane::projectResults(file)) {
        rows << QString("%1 %2 %3")
                    .arg(QString::fromStdString(row.first), dorvane::fitStatusText(row.second.status))
                    .arg(row.second.chi2, 0, 'g', 17);
    }
    return rows;
}

// What steps the point whose fit does not finish goes through.
enum UnfinishedSteps { kThreeRuns, kFitThisSampleAfterARun, kResumeAfterAnAbort, kAbortedInItsFirstFit };

// Run Analysis, to its end; the driver meets every box.
void runToTheEnd(ApplicationGUI& window) {
    action(window, "actionRun_Analysis")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(window) && action(window, "actionRun_Analysis")->isEnabled(),
                             kBoundMs);
}

// Picks what the 2D view shows and waits until every gridding it started
// has been drawn.
void showIn2D(ApplicationGUI& window, const QString& quantity) {
    widget<QComboBox>(window, "comboBox")->setCurrentText("Cross Section (2D)");
    pickInSelector(widget<QComboBox>(window, "comboBox_2"), quantity);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kBoundMs));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// One search of the Exclude points dialog (Tools > Viewer Settings) as the
// user makes it: the variable, the method, the threshold, "Search and add".
struct Search {
    QString method;
    double threshold;
};

// What each search lists, one text per found point, in the order searched;
// the dialog is cleared between searches and cancelled at the end, so the
// views stay as they are. The boxes the searches open are met by `driver`:
// the searches run once its answer has returned, so that it is free to.
QList<QStringList> searchesOf(ApplicationGUI& window, ModalDriver& driver, const QString& variable,
                              const std::vector<Search>& searches) {
    QList<QStringList> found;
    const auto search = [&](dorvane::ViewerSettingsDialog* dialog) {
        const QList<QComboBox*> selectors = dialog->findChildren<QComboBox*>();
        if (selectors.size() != 2) {
            dialog->close();
            return;
        }
        selectors[0]->setCurrentIndex(selectors[0]->findText(variable));
        for (const Search& search : searches) {
            selectors[1]->setCurrentIndex(selectors[1]->findData(search.method));
            dialog->findChild<QDoubleSpinBox*>()->setValue(search.threshold);
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == "Search and add") QTest::mouseClick(button, Qt::LeftButton);
            }
            QStringList listed;
            auto* list = dialog->findChild<QListWidget*>();
            for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
            found << listed;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == "Clear all excluded points") QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    };
    driver.answerNext([&](QWidget* widget) {
        auto* dialog = qobject_cast<dorvane::ViewerSettingsDialog*>(widget);
        if (!dialog) {
            widget->close();
            return;
        }
        QTimer::singleShot(0, dialog, [&search, dialog] { search(dialog); });
    });
    action(window, "actionViewer_Settings")->trigger();
    return found;
}

// What the dialog lists for a point found with its value.
QString listedWithValue(const std::string& point, double value) {
    return QString("%1  (%2)").arg(QString::fromStdString(point)).arg(value, 0, 'g', 6);
}

}  // namespace

class ApplicationGUIFailedPointQtTest : public QObject {
    Q_OBJECT

private slots:
    void aFailedPointShowsNoChiSquareOfAnyMethod_data() {
        QTest::addColumn<bool>("run");
        QTest::newRow("a run in which its spectrum cannot be read") << true;
        QTest::newRow("a project that holds its failed fit") << false;
    }

    void aFailedPointShowsNoChiSquareOfAnyMethod() {
        QFETCH(bool, run);
        ProjectOptions options;
        if (!run) {
            options.stored = {{kDemoSamples[0], finishedFit(1.0, 4.0)},
                              {kDemoSamples[1], finishedFit(2.0, 5.0)},
                              {kDemoSamples[2], finishedFit(3.0, 6.0)},
                              {kFailed, failedFit()}};
        }
        TwoProjects projects(options);
        if (run) breakSpectrum(projects, kFailed, "NRA");
        auto window = windowWithProject(projects.first());
        // Meets every box, the one that says the failed point's spectrum
        // cannot be shown included.
        ModalDriver driver;
        if (run) {
            runToTheEnd(*window);
            QCOMPARE(statusDots(*window, "Error"), 1);
            QCOMPARE(statusDots(*window, "Finished"), 3);
        }

        clickPoint(*window, kFailed);
        QCOMPARE(pointInfo(*window), QStringLiteral("χ² = \"\", χ²-RBS = \"\", χ²-NRA = \"\", Fit Status = \"Error\""));
        // A point that has values shows them.
        clickPoint(*window, kDemoSamples[0]);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        for (const char* method : {"χ²-RBS", "χ²-NRA"}) {
            bool number = false;
            shownResult(*window, QString::fromUtf8(method)).toDouble(&number);
            QVERIFY2(number, method);
        }

        // The map of the methods' chi-square takes no value of the failed
        // point: its colours span the values of the others.
        widget<QComboBox>(*window, "comboBox")->setCurrentText("Cross Section (2D)");
        pickInSelector(widget<QComboBox>(*window, "comboBox_2"), "Chi2-RBS");
        QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 1), kBoundMs);
        QwtPlot* map = maps(*window).front();
        QCOMPARE(map->title().text(), QStringLiteral("Chi2-RBS"));
        const dorvane::SampleDotsCurve* dots = dorvane::SampleDotsCurve::of(*map);
        QVERIFY(dots);
        QCOMPARE(static_cast<int>(dots->dataSize()), 4);
        const QwtScaleDiv& colours = map->axisScaleDiv(QwtPlot::yRight);
        double lowest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < 3; ++i) {
            const auto entry = RunsProbe::entry(*window, kDemoSamples[i]);
            QVERIFY(entry);
            lowest = std::min(lowest, entry->breakdown.at("RBS"));
        }
        QVERIFY2(lowest > 0.0, qPrintable(QString::number(lowest)));
        QCOMPARE(colours.lowerBound(), lowest);
    }

    // A point whose fit did not finish shows the project's start values, as
    // it did before any fit, in the parameter table and in Point (1D), and
    // no simulated curve; it holds no values of its own, so Calculate
    // Spectrum and Export states compute from the start values too. Never
    // the values of another point's fit, however many runs, aborts and Fit
    // This Sample runs went before.
    void aPointWhoseFitDidNotFinishShowsTheStartValues_data() {
        QTest::addColumn<int>("steps");
        QTest::newRow("its fit fails in three runs") << int(kThreeRuns);
        QTest::newRow("its fit fails in Fit This Sample after a run") << int(kFitThisSampleAfterARun);
        QTest::newRow("two fits fail in a Resume run after an abort") << int(kResumeAfterAnAbort);
        QTest::newRow("its first fit is aborted") << int(kAbortedInItsFirstFit);
    }
    void aPointWhoseFitDidNotFinishShowsTheStartValues() {
        QFETCH(int, steps);
        ProjectOptions options;
        options.restartMode = steps == kResumeAfterAnAbort ? "Resume" : "New";
        // Fitted on one worker in list order: points fitted after the one
        // that does not finish leave their values in the window's model.
        options.samples = {kDemoSamples[0], kFailed, kDemoSamples[1], kDemoSamples[2]};
        TwoProjects projects(options);
        std::vector<std::string> unfinished{kFailed};
        if (steps == kResumeAfterAnAbort) unfinished.push_back(kDemoSamples[2]);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        showMode(*window, "Point (1D)");
        std::map<std::string, QStringList> startValues;
        for (const std::string& point : unfinished) {
            clickPoint(*window, point);
            startValues[point] = valuesShown(*window);
        }
        if (steps != kAbortedInItsFirstFit) {
            for (const std::string& point : unfinished) breakSpectrum(projects, point, "RBS");
        }

        const auto verifyStartValues = [&](const QString& status) {
            for (const std::string& point : unfinished) {
                clickPoint(*window, point);
                QCOMPARE(pointInfo(*window),
                         QString("χ² = \"\", χ²-RBS = \"\", χ²-NRA = \"\", Fit Status = \"%1\"").arg(status));
                QCOMPARE(valuesShown(*window), startValues.at(point));
                QCOMPARE(RunsProbe::entry(*window, point)->parameters.size(), std::size_t(0));
            }
        };
        switch (steps) {
            case kThreeRuns:
                for (int run = 0; run < 3 && !QTest::currentTestFailed(); ++run) {
                    runToTheEnd(*window);
                    verifyStartValues("Error");
                }
                break;
            case kFitThisSampleAfterARun:
                runToTheEnd(*window);
                clickPoint(*window, kDemoSamples[1]);
                fitThisSample(*window, driver, kFailed);
                verifyStartValues("Error");
                break;
            case kResumeAfterAnAbort: {
                BatchHold batches;
                std::optional<ReportHold> reports;
                runHeldAfter(*window, batches, reports, {{kDemoSamples[0], FitStatus::Finished}});
                if (QTest::currentTestFailed()) return;
                abortHeldReport(*window, *reports);
                if (QTest::currentTestFailed()) return;
                // Resume fits the three points the abort left.
                runToTheEnd(*window);
                verifyStartValues("Error");
                break;
            }
            case kAbortedInItsFirstFit: {
                BatchHold batches;
                std::optional<ReportHold> reports;
                runHeldAfter(*window, batches, reports, {{kFailed, FitStatus::Running}});
                if (QTest::currentTestFailed()) return;
                abortHeldReport(*window, *reports);
                if (QTest::currentTestFailed()) return;
                verifyStartValues("Aborted");
                break;
            }
        }
    }

    // A point listed first and last, the other three between: one of its
    // fits ends in Error, its spectrum broken or mended between them. The
    // point keeps the run's finished fit in every view, in the export and in
    // what Save writes, and the run's end counts the one fit that failed.
    void aPointListedTwiceKeepsTheRunsFinishedFit_data() {
        QTest::addColumn<bool>("laterFitFails");
        QTest::addColumn<std::vector<std::string>>("samples");
        const std::string twice = kDemoSamples[0];
        QTest::newRow("its later fit fails")
            << true << std::vector<std::string>{twice, kDemoSamples[1], kDemoSamples[2], kDemoSamples[3], twice};
        // The run is held at the first point's fit: the earlier fit of the
        // point listed twice comes second.
        QTest::newRow("its earlier fit fails")
            << false << std::vector<std::string>{kDemoSamples[1], twice, kDemoSamples[2], kDemoSamples[3], twice};
    }
    void aPointListedTwiceKeepsTheRunsFinishedFit() {
        QFETCH(bool, laterFitFails);
        QFETCH(std::vector<std::string>, samples);
        const std::string twice = kDemoSamples[0];
        ProjectOptions options;
        options.exportDorv = true;
        options.samples = samples;
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        if (!laterFitFails) breakSpectrum(projects, twice, "RBS");
        BatchHold batches;
        std::optional<ReportHold> reports;
        runHeldAfter(*window, batches, reports, {{twice, laterFitFails ? FitStatus::Finished : FitStatus::Error}});
        if (QTest::currentTestFailed()) return;
        if (laterFitFails) {
            breakSpectrum(projects, twice, "RBS");
        } else {
            repairSpectrum(projects, twice, "RBS");
        }
        reports->release();
        const auto exportNoticeSeen = [&driver] {
            for (const ModalRecord& box : boxes(driver)) {
                if (box.text.contains(QStringLiteral(" saved in:\n"))) return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(exportNoticeSeen() && action(*window, "actionRun_Analysis")->isEnabled(), kBoundMs);
        const double fitted = reports->chi2(twice, FitStatus::Finished);
        QVERIFY(std::isfinite(fitted));

        const QString end("Analysis finished: 1 of 5 sample points ended in Error.");
        QCOMPARE(statusLine(*window), end);
        QCOMPARE(statusDots(*window, "Finished"), 5);
        QCOMPARE(statusDots(*window, "Error"), 0);
        verifyProgressBar(*window, 100);
        clickPoint(*window, twice);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        QCOMPARE(shownResult(*window, "χ²"), QString::number(fitted, 'g', 6));
        // The reason of the fit that failed is told where the box sends the user.
        const QString messages = widget<QTextEdit>(*window, "textEdit_status")->toPlainText();
        QVERIFY(messages.contains(QString::fromStdString("solver error for sample " + twice + ": ")));

        const QDir results(projects.firstFolder() + "/results");
        const QStringList written = results.entryList({"Result_*.dorv"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QCOMPARE(RunsProbe::boxTexts(driver),
                 QStringList{"Analysis finished: " + end + "\nThe Message view shows the reason for each point." +
                             "\n\nAnalysis finished. Fit results are saved in:\n" + results.filePath(written.front())});
        QStringList finishedRows;
        for (const std::string& point : options.samples) {
            finishedRows << QString("%1 Finished %2")
                                .arg(QString::fromStdString(point))
                                .arg(RunsProbe::entry(*window, point)->chi2, 0, 'g', 17);
        }
        QCOMPARE(RunsProbe::entry(*window, twice)->chi2, fitted);
        QCOMPARE(resultRowsIn(results.filePath(written.front())), finishedRows);
        action(*window, "actionSave")->trigger();
        QCOMPARE(resultRowsIn(projects.first()), finishedRows);
    }

    // The point shown in the spectrum viewer cannot be read while a run or
    // a live session goes on: the viewer's redraws ask nothing. The viewer's
    // frame says why, and so does the Message view, once for the file
    // however often it is redrawn; the box comes when the user clicks the
    // point after the run, once for the file.
    void aSpectrumThatCannotBeReadDuringARunAsksNothing_data() {
        QTest::addColumn<bool>("live");
        QTest::newRow("a run") << false;
        QTest::newRow("a live session") << true;
    }
    void aSpectrumThatCannotBeReadDuringARunAsksNothing() {
        QFETCH(bool, live);
        ProjectOptions options;
        // The run is held at the first point's fit; it goes on after the failing point.
        options.samples = {kDemoSamples[0], kFailed, kDemoSamples[1], kDemoSamples[2]};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        const QString method = widget<QComboBox>(*window, "comboBox_3")->currentText();
        const QString livePoints = projects.scratch() + "/live";
        // As the project names it, from its own folder.
        const QString spectra = live ? livePoints : QStringLiteral("spectra");
        const QString file = spectra + "/" + QString::fromStdString(kFailed) + "_" + method + ".txt";
        const QString told = "Spectrum file could not be read:\n" + file + "\n\n";
        const QString logged = "Spectrum file could not be read: " + file + ": ";
        const auto framed = [&] { return noticeOn(spectrumViewer(*window)).startsWith(told); };
        // The redraw has said why, in a box or in the frame.
        const auto redrawn = [&] { return framed() || !viewerBoxes(driver).isEmpty(); };

        if (live) {
            QVERIFY(QDir().mkpath(livePoints));
            addLivePoint(livePoints, kDemoSamples[0]);
            addLivePoint(livePoints, kFailed);
            QFile broken(file);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write("no counts in here\n");
            broken.close();
            driver.chooseNextFile(livePoints);
            action(*window, "actionLive_Analysis")->trigger();
            QVERIFY(driver.allAnswered());
            QTRY_VERIFY_WITH_TIMEOUT(RunsProbe::status(*window, kFailed) == std::optional<FitStatus>(FitStatus::Error) &&
                                         finished(*window, kDemoSamples[0]) && !RunsProbe::running(*window),
                                     kBoundMs);
            clickPoint(*window, kFailed);
            QTRY_VERIFY_WITH_TIMEOUT(redrawn(), kBoundMs);
            QCOMPARE(viewerBoxes(driver), QStringList());
            QVERIFY(framed());
        } else {
            clickPoint(*window, kFailed);
            QVERIFY(drawsMeasured(*window));
            breakSpectrum(projects, kFailed, "RBS");
            breakSpectrum(projects, kFailed, "NRA");
            BatchHold batches;
            std::optional<ReportHold> reports;
            runHeldAfter(*window, batches, reports, {{kFailed, FitStatus::Error}});
            if (QTest::currentTestFailed()) return;
            // The flush redraws the point: its fit ended.
            RunsProbe::fireFlushTimer(*window);
            QTRY_VERIFY_WITH_TIMEOUT(redrawn(), kBoundMs);
            QCOMPARE(viewerBoxes(driver), QStringList());
            QVERIFY(framed());
            QVERIFY(RunsProbe::running(*window));
            // Each turn of the method redraws the point.
            auto* methods = widget<QComboBox>(*window, "comboBox_3");
            for (int turn = 0; turn < 2 * methods->count(); ++turn) {
                methods->setCurrentIndex((methods->currentIndex() + 1) % methods->count());
            }
            QCOMPARE(methods->currentText(), method);
            QVERIFY(framed());
            reports->release();
            QTRY_VERIFY_WITH_TIMEOUT(action(*window, "actionRun_Analysis")->isEnabled(), kBoundMs);
        }
        QCOMPARE(viewerBoxes(driver), QStringList());
        QVERIFY(!drawsMeasured(*window));
        QTRY_VERIFY_WITH_TIMEOUT(messageLinesWith(*window, logged) > 0, kBoundMs);
        QCOMPARE(messageLinesWith(*window, logged), 1);

        if (live) {
            action(*window, "actionAbort_Analysis")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::liveMode(*window) && !RunsProbe::running(*window), kBoundMs);
        }
        // Once nothing runs, the user's click asks, once for the file.
        for (int click = 0; click < 2; ++click) {
            clickPoint(*window, kDemoSamples[0]);
            QVERIFY(drawsMeasured(*window));
            QCOMPARE(noticeOn(spectrumViewer(*window)), QString());
            clickPoint(*window, kFailed);
            QTRY_COMPARE_WITH_TIMEOUT(viewerBoxes(driver).size(), 1, kBoundMs);
            QVERIFY(framed());
        }
        QVERIFY2(viewerBoxes(driver).front().startsWith(told), qPrintable(viewerBoxes(driver).front()));
    }

    void failedPointsHaveNoValueInAnyMapPieSearchOrStatistic_data() {
        QTest::addColumn<int>("failed");
        QTest::newRow("the last of the four points") << 1;
        QTest::newRow("every point") << 4;
    }

    // The failed points' RBS spectra hold no counts; the run fits the
    // others. The failed points hold the project's start values (Thickness_1
    // 1000, Ti 0.3 ...): no view shows them as theirs.
    void failedPointsHaveNoValueInAnyMapPieSearchOrStatistic() {
        QFETCH(int, failed);
        TwoProjects projects;
        const std::vector<std::string> fitted(kDemoSamples.begin(), kDemoSamples.end() - failed);
        for (auto point = kDemoSamples.end() - failed; point != kDemoSamples.end(); ++point) {
            breakSpectrum(projects, *point, "RBS");
        }
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        runToTheEnd(*window);
        QCOMPARE(statusDots(*window, "Error"), failed);
        QCOMPARE(statusDots(*window, "Finished"), 4 - failed);
        std::vector<std::pair<std::string, double>> thickness;
        double thinnest = std::numeric_limits<double>::infinity();
        double thickest = -thinnest;
        for (const std::string& point : fitted) {
            const auto entry = RunsProbe::entry(*window, point);
            QVERIFY(entry && entry->status == FitStatus::Finished);
            thickness.emplace_back(point, entry->parameters.at("Thickness_1"));
            thinnest = std::min(thinnest, thickness.back().second);
            thickest = std::max(thickest, thickness.back().second);
        }

        const QString noValue("No sample point has a value");
        // The map of the fitted thickness spans the fitted values alone.
        showIn2D(*window, "Thickness_1");
        if (fitted.empty()) {
            QCOMPARE(mapViews(*window), QStringList{"\"Thickness_1\", no map, notice \"" + noValue + "\", 4 dots, 1 rings"});
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 1), kBoundMs);
            const QPair<double, double> colours = colourRange(maps(*window)[0]);
            // The fit starts from random points: its values may all come out
            // alike, and a flat map's bar spans 10 % to either side of them.
            auto [lowest, highest] = dorvane::heatmapColourRange(thinnest, thickest, std::nullopt, std::nullopt);
            const double slack = 1e-9 * std::max(std::fabs(lowest), std::fabs(highest));
            lowest -= slack;
            highest += slack;
            QVERIFY2(lowest <= colours.first && colours.second <= highest,
                     qPrintable(QString("%1..%2 of values %3..%4")
                                    .arg(colours.first)
                                    .arg(colours.second)
                                    .arg(thinnest)
                                    .arg(thickest)));
        }
        // So do the maps of the elements, from the fitted layers alone.
        showIn2D(*window, "All elements");
        QTRY_COMPARE_WITH_TIMEOUT(maps(*window).size(), 3, kBoundMs);
        if (fitted.empty()) {
            for (const QString& shown : mapViews(*window)) {
                QVERIFY2(shown.endsWith("no map, notice \"" + noValue + "\", 4 dots, 1 rings"), qPrintable(shown));
            }
            // Nothing to share out: the pie reads N/A, as before any run.
            QCOMPARE(pieSlices(*window), QStringList{"N/A 1"});
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(allMapsDrawn(*window, 3), kBoundMs);
            const QStringList slices = pieSlices(*window);
            QVERIFY2(!slices.isEmpty() && !slices.front().startsWith("N/A"), qPrintable(slices.join("; ")));
        }

        // The search and its statistics look at the fitted points alone.
        const std::vector<Search> searches = {{"min", -1e12}, {"mean_z", 1.0}, {"median_z", 1.0}};
        const QList<QStringList> found = searchesOf(*window, driver, "Thickness_1", searches);
        QVERIFY(driver.allAnswered());
        QCOMPARE(found.size(), static_cast<int>(searches.size()));
        for (std::size_t i = 0; i < searches.size(); ++i) {
            QStringList expected;
            for (const auto& hit : dorvane::findExclusionCandidates(thickness, searches[i].method.toStdString(),
                                                                     searches[i].threshold, {})) {
                expected << listedWithValue(hit.name, hit.value);
            }
            QCOMPARE(found[static_cast<int>(i)], expected);
        }
        // Where no point has a value, the search says so rather than blaming its filter.
        QStringList told;
        for (const ModalRecord& box : boxes(driver)) {
            if (box.title == "No matches") told << box.text;
        }
        if (fitted.empty()) {
            const QString why("No sample point has a value of Thickness_1.");
            QCOMPARE(told, QStringList({why, why, why}));
        } else {
            QVERIFY2(!told.contains("No sample point has a value of Thickness_1."), qPrintable(told.join("; ")));
        }
    }

    // A project whose file holds values for a fit that failed or was cut off
    // (another program wrote them, or an edit): the point has no value, as
    // after the window's own runs. Point info, the parameter table and
    // Point (1D) show what the point shows once its result is cleared, and
    // it holds no values for Calculate Spectrum or Export states. Saved
    // while untouched, the row is written as the file has it.
    void aStoredFitThatDidNotFinishGivesItsPointNoValue_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("Error") << int(FitStatus::Error);
        QTest::newRow("Aborted") << int(FitStatus::Aborted);
    }
    void aStoredFitThatDidNotFinishGivesItsPointNoValue() {
        QFETCH(int, status);
        const auto ended = static_cast<FitStatus>(status);
        const QString endedText = ended == FitStatus::Error ? QStringLiteral("Error") : QStringLiteral("Aborted");
        ResultEntry stored = finishedFit(20.0, 40.0);
        stored.status = ended;
        stored.chi2 = 60.0;
        stored.evalCount = 77;
        stored.parameters = {{"Thickness_1", 9999.0}, {"RBS_particlesSr", 1.9e11}};
        ProjectOptions options;
        options.stored = {{kDemoSamples[0], finishedFit(1.0, 4.0)}, {kFailed, stored}};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        showMode(*window, "Point (1D)");
        clickPoint(*window, kFailed);

        QCOMPARE(pointInfo(*window),
                 QString("χ² = \"\", χ²-RBS = \"\", χ²-NRA = \"\", Fit Status = \"%1\"").arg(endedText));
        QCOMPARE(shownResult(*window, "Evaluations"), QStringLiteral("77"));
        const auto* parameters = widget<QTableWidget>(*window, "tableWidget");
        QCOMPARE(rowShown(parameters, rowNamed(parameters, "Thickness_1")),
                 QStringList({"Thickness_1", "free", "1000"}));
        QCOMPARE(RunsProbe::entry(*window, kFailed)->parameters.size(), std::size_t(0));
        const QStringList shown = valuesShown(*window);

        // Untouched, the point's row is saved as the file has it.
        action(*window, "actionSave")->trigger();
        dorvane::ProjectResults saved = dorvane::readProjectFile(projects.first().toStdString());
        const std::vector<dorvane::ResultRow> rows = dorvane::projectResults(saved);
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [](const dorvane::ResultRow& written) { return written.first == kFailed; });
        QVERIFY(row != rows.end());
        QCOMPARE(row->second.status, ended);
        QCOMPARE(row->second.chi2, 60.0);
        QCOMPARE(row->second.evalCount, std::uint64_t(77));
        QCOMPARE(row->second.parameters, stored.parameters);
        QCOMPARE(row->second.breakdown, stored.breakdown);

        // What the point shows without any result.
        driver.pressNext(QMessageBox::Yes);
        action(*window, "actionClear_Old_Results")->trigger();
        QVERIFY(driver.allAnswered());
        clickPoint(*window, kDemoSamples[0]);
        clickPoint(*window, kFailed);
        QCOMPARE(valuesShown(*window), shown);
    }

    // A point whose fit failed or was cut off is saved as it ended, and the
    // project opened again shows it so: not as a point waiting in the queue.
    void aSavedProjectReopensItsPointsAsTheirFitsEnded_data() {
        QTest::addColumn<bool>("aborted");
        QTest::newRow("its fit fails") << false;
        QTest::newRow("its fit is cut off") << true;
    }
    void aSavedProjectReopensItsPointsAsTheirFitsEnded() {
        QFETCH(bool, aborted);
        const QString endedText = aborted ? QStringLiteral("Aborted") : QStringLiteral("Error");
        ProjectOptions options;
        // Fitted in order on one worker: the abort leaves the last two unfitted.
        options.samples = {kDemoSamples[0], kFailed, kDemoSamples[1], kDemoSamples[2]};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        if (aborted) {
            BatchHold batches;
            std::optional<ReportHold> reports;
            runHeldAfter(*window, batches, reports, {{kFailed, FitStatus::Running}});
            if (QTest::currentTestFailed()) return;
            abortHeldReport(*window, *reports);
            if (QTest::currentTestFailed()) return;
        } else {
            breakSpectrum(projects, kFailed, "RBS");
            runToTheEnd(*window);
        }
        const auto verifyEnds = [&] {
            QCOMPARE(statusDots(*window, qPrintable(endedText)), 1);
            QCOMPARE(statusDots(*window, "Finished"), aborted ? 1 : 3);
            QCOMPARE(statusDots(*window, "In Queue"), aborted ? 2 : 0);
            clickPoint(*window, kFailed);
            QCOMPARE(pointInfo(*window),
                     QString("χ² = \"\", χ²-RBS = \"\", χ²-NRA = \"\", Fit Status = \"%1\"").arg(endedText));
        };
        verifyEnds();
        if (QTest::currentTestFailed()) return;

        action(*window, "actionSave")->trigger();
        driver.chooseNextFile(projects.first());
        action(*window, "actionOpen_File")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(statusLine(*window), QStringLiteral("Ready."));
        verifyEnds();
    }

    // A sample whose name is too long for the file system: the viewer says
    // so, naming the sample shortened, rather than that its spectrum file
    // is missing.
    void aSampleNameTooLongForTheFileSystemIsSaidSo() {
        const std::string tooLong = std::string(99992, 'L') + "_0_X_0_Y";
        ProjectOptions options;
        options.samples = {kDemoSamples[0], tooLong};
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        const QString method = widget<QComboBox>(*window, "comboBox_3")->currentText();
        clickPoint(*window, tooLong);
        QTRY_COMPARE_WITH_TIMEOUT(viewerBoxes(driver).size(), 1, kBoundMs);
        const QString shortened = QString(40, 'L') + QChar(0x2026) + "LLLLLLLL_0_X_0_Y (100000 characters)";
        const QString told = "Spectrum file name too long:\nthe name of the sample \"" + shortened +
                             "\" is too long for the file system, so its " + method +
                             " spectrum file cannot be opened.";
        QCOMPARE(viewerBoxes(driver), QStringList{told});
        QCOMPARE(noticeOn(spectrumViewer(*window)), told);
        QCOMPARE(messageLinesWith(*window, "Spectrum file name too long: the name of the sample \"" + shortened), 1);
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIFailedPointQtTest)
#include "ApplicationGUIFailedPointQtTest.moc"
