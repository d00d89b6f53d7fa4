// The figures of a run and of its sample list count the list's entries as
// the list shows them, a point listed twice being two: whether every point
// of a run failed.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/shell/ApplicationGUI.h"

#include <QAction>
#include <QDir>

#include <memory>
#include <string>
#include <vector>

using dorvane::ApplicationGUI;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

namespace {

constexpr int kBoundMs = 120000;

const std::string kA = kDemoSamples[0];
const std::string kB = kDemoSamples[1];

std::vector<std::string> namesOf(const QStringList& entries) {
    std::vector<std::string> names;
    for (const QString& entry : entries) names.push_back(entry.toStdString());
    return names;
}

}  // namespace

class ApplicationGUIRunCountsQtTest : public QObject {
    Q_OBJECT

private slots:
    // Every fit fails (the simulator throws): the run says so, with its box,
    // and its export is told as a failed run's, however often the list names
    // a point.
    void aRunWhoseEveryFitFailedSaysSoWhenItListsAPointTwice_data() {
        QTest::addColumn<QStringList>("entries");
        const QString a = QString::fromStdString(kA);
        const QString b = QString::fromStdString(kB);
        QTest::newRow("[A, A]") << QStringList{a, a};
        QTest::newRow("[A, B, A]") << QStringList{a, b, a};
    }
    void aRunWhoseEveryFitFailedSaysSoWhenItListsAPointTwice() {
        QFETCH(QStringList, entries);
        ProjectOptions options;
        options.exportDorv = true;
        options.samples = namesOf(entries);
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        QCOMPARE(listedSamples(*window), entries);
        BatchHold failingSimulator(BatchHold::Released::Fails);
        failingSimulator.release();

        ModalDriver driver;
        action(*window, "actionRun_Analysis")->trigger();
        // The export's notice is the last box of a run's end.
        const auto exportNoticeSeen = [&driver] {
            for (const ModalRecord& box : boxes(driver)) {
                if (box.text.contains(QStringLiteral(" saved in:\n"))) return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(exportNoticeSeen(), kBoundMs);

        QCOMPARE(statusDots(*window, "Error"), entries.size());
        QCOMPARE(statusDots(*window, "Finished"), 0);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Error"));
        const QString failure =
            QStringLiteral("Analysis failed: every one of the %1 sample points ended in Error.").arg(entries.size());
        QCOMPARE(statusLine(*window), failure);
        const QDir results(projects.firstFolder() + "/results");
        const QStringList written = results.entryList({"Result_*.dorv"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QCOMPARE(RunsProbe::boxTexts(driver),
                 (QStringList{"Analysis failed: " + failure + "\nThe console shows the reason for each point.",
                              "Analysis failed: " + failure + " The run is saved in:\n" +
                                  results.filePath(written.front())}));
        QVERIFY(action(*window, "actionRun_Analysis")->isEnabled());
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIRunCountsQtTest)
#include "ApplicationGUIRunCountsQtTest.moc"
