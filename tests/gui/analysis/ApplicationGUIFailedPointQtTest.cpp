// What the window shows of a point whose fit ended in Error, as a user meets
// it: after a run in which the point's spectrum cannot be read, and in a
// project that holds such a result. Point info reads "inf" for the
// chi-square and no number for any method (a 0 would read as a perfect fit);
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

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

// Clicks the point in the sample list, as a user selects it.
void clickPoint(ApplicationGUI& window, const std::string& point) {
    QListWidget* list = widget<QListWidget>(window, "listWidget_samples");
    const QList<QListWidgetItem*> items = list->findItems(QString::fromStdString(point), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(items.front()).center());
    QCOMPARE(list->currentItem(), items.front());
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
        QCOMPARE(pointInfo(*window), QStringLiteral("χ² = \"inf\", χ²-RBS = \"\", χ²-NRA = \"\", Fit Status = \"Error\""));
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
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIFailedPointQtTest)
#include "ApplicationGUIFailedPointQtTest.moc"
