// What the window shows of a point whose fit ended in Error, as a user meets
// it: after a run in which the point's spectrum cannot be read, and in a
// project that holds such a result. Point info reads "inf" for the
// chi-square and no number for any method (a 0 would read as a perfect fit);
// the map of a method's chi-square is drawn from the points that have one.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/analysis/PlotWidget.h"
#include "gui/analysis/SampleDotsCurve.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QScrollArea>
#include <QTableWidget>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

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

// The one map of the 2D view, as the user sees it.
QwtPlot* onlyMap(ApplicationGUI& window) {
    auto* area = widget<QWidget>(window, "plot_area_2")->findChild<QScrollArea*>();
    if (!area || !area->isVisible()) return nullptr;
    const QList<PlotWidget*> plots = area->widget()->findChildren<PlotWidget*>();
    return plots.size() == 1 ? plots.front()->plot() : nullptr;
}

bool mapDrawn(ApplicationGUI& window) {
    QwtPlot* map = onlyMap(window);
    return map && !map->itemList(QwtPlotItem::Rtti_PlotSpectrogram).isEmpty();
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
        if (run) {
            QFile spectrum(projects.firstFolder() + "/spectra/" + QString::fromStdString(kFailed) + "_NRA.txt");
            QVERIFY(spectrum.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spectrum.write("no counts in here\n");
        }
        auto window = windowWithProject(projects.first());
        // Meets every box, the one that says the failed point's spectrum
        // cannot be shown included.
        ModalDriver driver;
        if (run) {
            action(*window, "actionRun_Analysis")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(*window) && action(*window, "actionRun_Analysis")->isEnabled(),
                                     kBoundMs);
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
        QTRY_VERIFY_WITH_TIMEOUT(mapDrawn(*window), kBoundMs);
        QwtPlot* map = onlyMap(*window);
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
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIFailedPointQtTest)
#include "ApplicationGUIFailedPointQtTest.moc"
