// A project opened in the window with the results its file stores, as a
// user meets them: a row is a result only with its values, every other row
// opens without values and is saved back as it was read, a Resume fits what
// has no result and says so plainly when nothing is left, and a fitted
// point reopened shows its simulated spectrum and says that the file keeps
// no fitting time. The window keeps the least size its layout needs.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/shell/DemoProjectFiles.h"

#include "gui/analysis/PlotWidget.h"
#include "gui/shell/ProjectFile.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::FitStatus;
using namespace dorvane::guitest;
using RunsProbe = dorvane::ApplicationGUIRunsProbe;

namespace {

// Only turns a hang into a failure.
constexpr int kBoundMs = 120000;

// A row as another program or an edit leaves it: the keys given, nothing more.
QString fileRow(const std::string& sample, const QString& keys) {
    return "\n[[BatchResults]]\nSample = \"" + QString::fromStdString(sample) + "\"\n" + keys + "\n";
}

// Adds rows at the end of a project file, after those it has.
void appendRows(const QString& project, const QString& rows) {
    QFile file(project);
    QVERIFY(file.open(QIODevice::Append));
    file.write(rows.toUtf8());
}

// The rows of a project file's text, from its first row on.
QString rowsText(const QString& project) {
    const QString text = fileText(project);
    const int first = text.indexOf(QStringLiteral("[[BatchResults]]"));
    return first < 0 ? QString() : text.mid(first);
}

// Rewrites a project file as the program's own writer lays it out, which a
// Save keeps for rows it writes as read; gives its rows' text.
QString rewrittenAsTheWriterLaysItOut(const QString& project) {
    const toml::table root = toml::parse_file(project.toStdString());
    QFile rewritten(project);
    if (!rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    std::ostringstream text;
    text << toml::toml_formatter{root} << "\n";
    rewritten.write(QByteArray::fromStdString(text.str()));
    rewritten.close();
    return rowsText(project);
}

// Turns every FREE parameter and link of a project FIXED, as the settings would.
void fixEveryParameter(const QString& project) {
    const QString text = fileText(project);
    QVERIFY(text.contains("'FREE'"));
    QFile file(project);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QString(text).replace("'FREE'", "'FIXED'").toUtf8());
}

QwtPlotCurve* spectrumCurve(ApplicationGUI& window, const char* title) {
    QwtPlot* plot = widget<QWidget>(window, "plot_area_1")->findChild<PlotWidget*>()->plot();
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        if (item->title().text() == QLatin1String(title)) return static_cast<QwtPlotCurve*>(item);
    }
    return nullptr;
}

// What the parameter table shows as the value of the parameter.
QString parameterShown(ApplicationGUI& window, const char* name) {
    const auto* table = widget<QTableWidget>(window, "tableWidget");
    const int row = rowNamed(table, QString::fromLatin1(name));
    return row < 0 ? QStringLiteral("(no row)") : rowShown(table, row).value(2);
}

QString messages(ApplicationGUI& window) { return widget<QTextEdit>(window, "textEdit_status")->toPlainText(); }

// Run Analysis, as the user starts it, to the end of the run.
void runToTheEnd(ApplicationGUI& window) {
    action(window, "actionRun_Analysis")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!RunsProbe::running(window) && action(window, "actionRun_Analysis")->isEnabled(),
                             kBoundMs);
}

}  // namespace

class ApplicationGUIStoredResultsQtTest : public QObject {
    Q_OBJECT

private slots:
    // The demo's four points: one result with its values, one marked
    // Finished with a chi-square of nan and no tables, one marked Finished
    // without the value of the link TiO2 (which the demo fits), one of a
    // Status the program does not know; and rows of points the list does not
    // name, of other Status texts or none, without tables. Only the first is
    // a result in any view; Save without a change writes every row as it was
    // read; a Resume fits the three others and leaves the result alone.
    void onlyARowWithItsValuesIsAResult() {
        ProjectOptions options;
        options.restartMode = "Resume";
        options.stored = {{kDemoSamples[0], finishedEntry()}};
        TwoProjects projects(options);
        appendRows(projects.first(),
                   fileRow(kDemoSamples[1], "Status = \"Finished\"\nChi2 = nan\nEvalCount = 40") +
                       fileRow(kDemoSamples[2], "Status = \"Finished\"\nChi2 = 2.5\nEvalCount = 40\n"
                                                "Parameters = { NRA_particlesSr = 1.2e11, RBS_particlesSr = 1.2e11, "
                                                "Thickness_1 = 200.0 }\nBreakdown = { RBS = 1.0, NRA = 1.5 }") +
                       fileRow(kDemoSamples[3], "Status = \"Weird\"\nChi2 = 3.0\nParameters = { Thickness_1 = 300.0 }") +
                       fileRow("Other_1_X_1_Y", "Status = \"finished\"\nChi2 = 1.0") +
                       fileRow("Other_2_X_2_Y", "Status = \"In Queue\"") + fileRow("Other_3_X_3_Y", "Chi2 = 4"));
        // The rows as the program's own writer lays them out, which Save keeps.
        {
            const toml::table root = toml::parse_file(projects.first().toStdString());
            QFile rewritten(projects.first());
            QVERIFY(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
            std::ostringstream text;
            text << toml::toml_formatter{root} << "\n";
            rewritten.write(QByteArray::fromStdString(text.str()));
        }
        const QString asWritten = rowsText(projects.first());
        QVERIFY2(asWritten.contains("Status = 'Weird'"), qPrintable(asWritten));

        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        struct Shown {
            std::string point;
            QString status;
            QString chi2;
        };
        // A row that is no result shows no chi-square, as a point without a row.
        const std::vector<Shown> shown{{kDemoSamples[0], "Finished", "1.5"},
                                       {kDemoSamples[1], "In Queue", ""},
                                       {kDemoSamples[2], "In Queue", ""},
                                       {kDemoSamples[3], "Running", ""}};
        for (const Shown& point : shown) {
            clickPoint(*window, point.point);
            if (QTest::currentTestFailed()) return;
            const QByteArray context = QByteArray::fromStdString(point.point);
            QVERIFY2(shownResult(*window, "Fit Status") == point.status, context);
            QVERIFY2(shownResult(*window, QString::fromUtf8("χ²")) == point.chi2, context);
            QVERIFY2(shownResult(*window, QString::fromUtf8("χ²-RBS")).isEmpty(), context);
            // The project's start value, never a value of the row.
            QVERIFY2(parameterShown(*window, "Thickness_1") == "1000", context);
            if (point.point != kDemoSamples[0]) QVERIFY2(!spectrumCurve(*window, "Simulated"), context);
        }
        QCOMPARE(statusDots(*window, "Finished"), 1);
        QCOMPARE(statusDots(*window, "In Queue"), 2);
        QCOMPARE(statusDots(*window, "Running"), 1);
        verifyProgressBar(*window, 25);
        QTRY_VERIFY2_WITH_TIMEOUT(
            messages(*window).contains(
                "[openProject] 2 result rows are marked Finished without a finite Chi2, a value for every "
                "FREE parameter and finite parameter values; opened as not fitted (Resume fits them): "
                "Demo_500_X_0_Y, Demo_0_X_500_Y"),
            qPrintable(messages(*window)), kBoundMs);

        action(*window, "actionSave")->trigger();
        QCOMPARE(rowsText(projects.first()), asWritten);

        runToTheEnd(*window);
        for (const std::string& point : kDemoSamples) QVERIFY2(finished(*window, point), point.c_str());
        // The result was not fitted again; the others were.
        QCOMPARE(RunsProbe::entry(*window, kDemoSamples[0])->evalCount, std::uint64_t(40));
        QCOMPARE(RunsProbe::entry(*window, kDemoSamples[0])->chi2, 1.5);
        for (const std::string& point : {kDemoSamples[1], kDemoSamples[2], kDemoSamples[3]}) {
            QVERIFY2(std::isfinite(RunsProbe::entry(*window, point)->chi2), point.c_str());
            QVERIFY2(RunsProbe::entry(*window, point)->parameters.count("TiO2") == 1, point.c_str());
        }
        verifyProgressBar(*window, 100);
        QVERIFY(boxes(driver).empty());
    }

    // A project that fits no parameter: a row marked Finished with a
    // chi-square and no Parameters table is a result, and holds no values
    // but those it was written with: Save writes no start values into it.
    // A row with a parameter of nan or -inf is no result, whichever
    // parameter it is: it opens without values and is saved as read.
    void aRowHoldsTheValuesItWasWrittenWith() {
        ProjectOptions options;
        options.stored = {{kDemoSamples[0], finishedEntry()}};
        TwoProjects projects(options);
        fixEveryParameter(projects.first());
        if (QTest::currentTestFailed()) return;
        appendRows(projects.first(),
                   fileRow(kDemoSamples[1], "Status = \"Finished\"\nChi2 = 1.2") +
                       fileRow(kDemoSamples[2], "Status = \"Finished\"\nChi2 = 1.2\nParameters = { Thickness_1 = nan }") +
                       fileRow(kDemoSamples[3], "Status = \"Finished\"\nChi2 = 1.2\nParameters = { Thickness_1 = -inf }"));
        const QString asWritten = rewrittenAsTheWriterLaysItOut(projects.first());
        QVERIFY(!asWritten.isEmpty());

        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        clickPoint(*window, kDemoSamples[1]);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        QCOMPARE(shownResult(*window, QString::fromUtf8("χ²")), QStringLiteral("1.2"));
        for (const std::string& point : {kDemoSamples[2], kDemoSamples[3]}) {
            clickPoint(*window, point);
            if (QTest::currentTestFailed()) return;
            const QByteArray context = QByteArray::fromStdString(point);
            QVERIFY2(shownResult(*window, "Fit Status") == "In Queue", context);
            QVERIFY2(shownResult(*window, QString::fromUtf8("χ²")).isEmpty(), context);
            QVERIFY2(parameterShown(*window, "Thickness_1") == "1000", context);
        }
        QCOMPARE(statusDots(*window, "Finished"), 2);

        action(*window, "actionSave")->trigger();
        QCOMPARE(rowsText(projects.first()), asWritten);
        QVERIFY(boxes(driver).empty());
    }

    // A plain Save writes a row nobody refitted back whole: a result's
    // fields the program does not know (a Comment, a FitTime, an Extra
    // table, a Note among the parameters, a text among the chi-squares) or
    // reads as another type (EvalCount = 3.7, integers), and a row without
    // a Sample, which follows the points' rows.
    void aPlainSaveWritesBackEveryRowNobodyRefitted() {
        ProjectOptions options;
        options.stored = {{kDemoSamples[0], finishedEntry()}};
        TwoProjects projects(options);
        appendRows(projects.first(),
                   fileRow(kDemoSamples[1],
                           "Status = \"Finished\"\nChi2 = 1.5\nEvalCount = 3.7\nComment = \"checked by hand\"\n"
                           "FitTime = 12.5\nParameters = { NRA_particlesSr = 1.0e11, RBS_particlesSr = 1.0e11, "
                           "Thickness_1 = 900.0, TiO2 = 0.3, Note = \"x\" }\n"
                           "Breakdown = { RBS = 1.0, NRA = 0.5, RBS165 = \"high\" }\n"
                           "[BatchResults.Extra]\nOperator = \"A\"") +
                       fileRow(kDemoSamples[2], "Status = \"Finished\"\nChi2 = 2\nEvalCount = 40\n"
                                                "Parameters = { NRA_particlesSr = 1.0e11, RBS_particlesSr = 1.0e11, "
                                                "Thickness_1 = 800, TiO2 = 0.3 }\nBreakdown = { RBS = 1.5, NRA = 0.5 }") +
                       "\n[[BatchResults]]\nStatus = \"Finished\"\nChi2 = 1.0\n");
        const QString asWritten = rewrittenAsTheWriterLaysItOut(projects.first());
        QVERIFY2(asWritten.contains("Operator = 'A'") && asWritten.contains("EvalCount = 3.7"), qPrintable(asWritten));

        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        for (const std::string& point : {kDemoSamples[1], kDemoSamples[2]}) {
            clickPoint(*window, point);
            if (QTest::currentTestFailed()) return;
            QVERIFY2(shownResult(*window, "Fit Status") == "Finished", point.c_str());
        }
        QCOMPARE(parameterShown(*window, "Thickness_1"), QStringLiteral("800"));
        QCOMPARE(statusDots(*window, "Finished"), 3);

        action(*window, "actionSave")->trigger();
        QCOMPARE(rowsText(projects.first()), asWritten);
        QVERIFY(boxes(driver).empty());
    }

    // A run that refits a point read from the file is aborted in that fit:
    // the point holds its row's result again, and Save writes the row as it
    // was read, its fields the program does not know included.
    void aRowWhoseRefitWasAbortedIsSavedAsRead() {
        ProjectOptions options;
        options.stored = {{kDemoSamples[3], finishedEntry()}};
        TwoProjects projects(options);
        appendRows(projects.first(),
                   fileRow(kDemoSamples[0],
                           "Status = \"Finished\"\nChi2 = 1.5\nEvalCount = 3.7\nComment = \"checked by hand\"\n"
                           "Parameters = { NRA_particlesSr = 1.0e11, RBS_particlesSr = 1.0e11, "
                           "Thickness_1 = 900.0, TiO2 = 0.3 }\nBreakdown = { RBS = 1.0, NRA = 0.5 }"));
        const QString asWritten = rewrittenAsTheWriterLaysItOut(projects.first());
        const QString row = asWritten.mid(asWritten.indexOf("[[BatchResults]]", 1)).trimmed();
        QVERIFY2(row.contains("Comment = 'checked by hand'"), qPrintable(row));

        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        {
            BatchHold batches;
            std::optional<ReportHold> reports;
            runHeldAfter(*window, batches, reports, {{kDemoSamples[0], FitStatus::Running}});
            if (QTest::currentTestFailed()) return;
            abortHeldReport(*window, *reports);
            if (QTest::currentTestFailed()) return;
        }
        QVERIFY(finished(*window, kDemoSamples[0]));
        action(*window, "actionSave")->trigger();
        QVERIFY2(rowsText(projects.first()).contains(row), qPrintable(rowsText(projects.first())));
    }

    // Resume on a map whose every point is fitted has nothing to do: the
    // status line and the Message view say so, and no box asks to be closed.
    void resumeOfAFittedMapSaysSoWithoutABox() {
        ProjectOptions options;
        options.fitted = true;
        options.restartMode = "Resume";
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        action(*window, "actionRun_Analysis")->trigger();
        QCoreApplication::processEvents();
        QVERIFY(boxes(driver).empty());
        const QString told = "Nothing to fit: every sample point is Finished. Restart mode \"New\" fits them again.";
        QCOMPARE(statusLine(*window), told);
        QTRY_VERIFY2_WITH_TIMEOUT(messages(*window).contains("[run_analysis] " + told), qPrintable(messages(*window)),
                                  kBoundMs);
        QVERIFY(!RunsProbe::running(*window));
        QVERIFY(action(*window, "actionRun_Analysis")->isEnabled());
        verifyProgressBar(*window, 100);
    }

    // A fitted project opened again: its file keeps no simulated spectra and
    // no fitting time. The selected point's simulated spectrum comes by
    // itself, without F10, and leaves the result as it is; Point info says
    // that the time is not in the file instead of a 0.
    void aReopenedFittedPointShowsItsSpectrumAndWhatItsFileKeeps() {
        ProjectOptions options;
        options.fitted = true;
        TwoProjects projects(options);
        auto window = windowWithProject(projects.first());
        ModalDriver driver;
        QCOMPARE(widget<QListWidget>(*window, "listWidget_samples")->currentItem()->text(),
                 QString::fromStdString(kDemoSamples[0]));
        QCOMPARE(shownResult(*window, "Time Elapsed (s)"), QStringLiteral("not in file"));
        QCOMPARE(shownResult(*window, "Evaluations"), QStringLiteral("40"));
        QTRY_VERIFY2_WITH_TIMEOUT(spectrumCurve(*window, "Simulated") != nullptr, qPrintable(messages(*window)),
                                  kBoundMs);
        QVERIFY(spectrumCurve(*window, "Data") != nullptr);

        clickPoint(*window, kDemoSamples[2]);
        QTRY_VERIFY_WITH_TIMEOUT(spectrumCurve(*window, "Simulated") != nullptr, kBoundMs);
        QCOMPARE(shownResult(*window, "Fit Status"), QStringLiteral("Finished"));
        QCOMPARE(shownResult(*window, QString::fromUtf8("χ²")), QStringLiteral("1.5"));
        QCOMPARE(RunsProbe::entry(*window, kDemoSamples[2])->evalCount, std::uint64_t(40));
        QVERIFY(boxes(driver).empty());
        QVERIFY(!statusLine(*window).startsWith("Spectrum of"));
    }

    // The window is never made smaller than its layout needs, however it is
    // asked: its columns would lie over each other.
    void theWindowKeepsTheLeastSizeItsLayoutNeeds() {
        auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings(), nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QSize least = window->minimumSizeHint().boundedTo(window->screen()->availableGeometry().size());
        QVERIFY2(least.width() > 400 && least.height() > 300,
                 qPrintable(QString("%1 x %2").arg(least.width()).arg(least.height())));
        QCOMPARE(window->minimumSize(), least);
        window->resize(100, 100);
        QCOMPARE(window->size(), least);
        window->resize(least.width() + 50, least.height() + 40);
        QCOMPARE(window->size(), QSize(least.width() + 50, least.height() + 40));
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIStoredResultsQtTest)
#include "ApplicationGUIStoredResultsQtTest.moc"
