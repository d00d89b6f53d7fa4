// A box that lists findings or names fits on the screen, whatever the
// project: it shows the first ones that fit, says how many more there are
// and holds every one behind Show Details, names in the order a reader
// counts them. Each case opens a project file of 2,000 layers in the window
// and takes a user's step (the opening itself, Run, the settings dialog's
// Save or Refresh from Config); the box is read as the recording helper met
// it.
#include "config/InputConfig.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/shell/ListingBoxChecks.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::BoxListing;
using dorvane::ListingBox;
using dorvane::SettingsDialog;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using dorvane::guitest::boxes;
using dorvane::guitest::fileText;
using dorvane::guitest::tomlList;
using dorvane::guitest::withLayerSection;

Q_DECLARE_METATYPE(dorvane::ListingBox)

namespace {

constexpr int kLayers = 2000;

// The names `prefix`<from>`suffix` to `prefix`<to>`suffix`, counted up.
QStringList counted(const QString& prefix, int from, int to, const QString& suffix = QString()) {
    QStringList names;
    for (int number = from; number <= to; ++number) names << prefix + QString::number(number) + suffix;
    return names;
}

}  // namespace

class ApplicationGUIListingBoxesQtTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    // The demo project with 2,000 layers, the first two its own and each
    // further one of gold. "missing": its parameters name the first two
    // layers only; "out of bounds": every thickness is a parameter whose
    // value lies below its bounds; "unknown": beside a row for every
    // parameter of the model, twelve parameters name thicknesses of layers
    // the project does not have; "linked": a link holds 300 of them.
    QString project(const QString& kind) {
        const QString folder = m_folder.path() + "/" + QString(kind).replace(' ', '_');
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + "/spectra");
        const QString demo = dorvane::ApplicationGUIRunsProbe::demoPath();
        for (const QString& name : QDir(demo + "/spectra").entryList(QDir::Files)) {
            QFile::copy(demo + "/spectra/" + name, folder + "/spectra/" + name);
        }
        QFile::copy(demo + "/dummy_reference.txt", folder + "/dummy_reference.txt");
        QStringList thickness{"1000", "5000"};
        QStringList species{"\"Ti:0.3,O:0.6\"", "\"Si:1\""};
        for (int layer = 3; layer <= kLayers; ++layer) {
            thickness << QString::number(1000 + layer);
            species << "\"Au:1\"";
        }
        const auto same = [](const QString& entry) {
            QStringList entries;
            for (int layer = 1; layer <= kLayers; ++layer) entries << entry;
            return tomlList(entries);
        };
        QString text = withLayerSection(fileText(demo + "/demo.toml"), {{"NumberOfLayers", QString::number(kLayers)},
                                                                        {"Density", "-1.0"},
                                                                        {"MassDensity", "-1.0"},
                                                                        {"ThicknessPerLayer", tomlList(thickness)},
                                                                        {"ElementsPerLayer", tomlList(species)},
                                                                        {"N_sublayers", same("1")},
                                                                        {"Discretization_scaling", same("\"Linear\"")},
                                                                        {"Parameterization", same("\"Constant\"")},
                                                                        {"Parameterization_Degree", same("0")},
                                                                        {"UseLayerRoughness", same("false")},
                                                                        {"UseLayerPorosity", same("false")}});
        if (kind == "out of bounds") {
            QStringList entries;
            for (int layer = 3; layer <= kLayers; ++layer) {
                entries << QString("    [\"Thickness_%1\", 1.0, 100.0, 1.0e6, \"FIXED\"],").arg(layer);
                entries << QString("    [\"Cons_%1_Au\", 1.0, 0.0, 1.0, \"FIXED\"],").arg(layer);
            }
            text.replace("    [\"Thickness_2\", 5000.0, 500.0, 10000.0, \"FIXED\"],\n",
                         "    [\"Thickness_2\", 5000.0, 500.0, 10000.0, \"FIXED\"],\n" + entries.join('\n') + "\n");
        }
        if (kind == "unknown") {
            QStringList entries;
            for (int layer = kLayers + 1; layer <= kLayers + 12; ++layer) {
                entries << QString("    [\"Thickness_%1\", 5000.0, 500.0, 10000.0, \"FIXED\"],").arg(layer);
            }
            text.replace("    [\"Thickness_2\", 5000.0, 500.0, 10000.0, \"FIXED\"],\n",
                         "    [\"Thickness_2\", 5000.0, 500.0, 10000.0, \"FIXED\"],\n" + entries.join('\n') + "\n");
            // Every parameter of the model has its row: the names are all that is wrong.
            text = dorvane::guitest::withEveryParameterRow(text);
        }
        if (kind == "linked") {
            const QStringList members = counted("\"Thickness_", kLayers + 1, kLayers + 300, "\"");
            const QString ratios = QString("1.0, ").repeated(members.size() - 1) + "1.0";
            text.replace("Parameter_constraints = [\n",
                         "Parameter_constraints = [\n    [\"Far\", [" + members.join(", ") + "], [" + ratios +
                             "], 0.5, \"FIXED\", 0.0, 1.0e6],\n");
        }
        QFile file(folder + "/demo.toml");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
        return folder + "/demo.toml";
    }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QVERIFY(dorvane::guitest::installParserDefinition(dorvane::ApplicationGUIRunsProbe::demoPath() + "/parsers/demo-two-column.toml"));
    }

    void aBoxThatListsFindingsOrNamesFitsOnTheScreen_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("step");
        QTest::addColumn<ListingBox>("box");  // everything the box holds, as its details give it

        const BoxListing mismatch{QString(),
                                  {"Analysis.Parameters does not match the current model.\n"
                                   "Please open Settings > Dorvane Settings, Fit, and click \"Refresh from Config\"."},
                                  false};
        // Counted as a reader counts: Cons_3_Au, ..., Cons_2000_Au, Thickness_3, ...
        // Each named as every door names it.
        QStringList missing;
        for (const QString& name : counted("Cons_", 3, kLayers, "_Au") + counted("Thickness_", 3, kLayers)) {
            missing << "[Error] Analysis.Parameters: Missing parameter '" + name +
                           "': the model has this parameter, and neither a row of Parameters nor a link gives its "
                           "value.";
        }
        QTest::newRow("Run refused for the names it misses")
            << "missing" << "run" << ListingBox{"Invalid config", {mismatch, {QString(), missing, false}}, "\n"};

        QStringList outOfBounds;
        for (int layer = 3; layer <= kLayers; ++layer) {
            outOfBounds << QString("Analysis.Parameters: Value out of bounds for Thickness_%1").arg(layer);
        }
        // A section warns of a value outside its bounds; every door refuses it as an error.
        QStringList warnings;
        QStringList errors;
        for (const QString& line : outOfBounds) {
            warnings << "[Warning] " + line;
            errors << "[Error] " + line;
        }
        const QString count = QString("%1 problems were found:").arg(outOfBounds.size());
        QTest::newRow("a project opened with its findings")
            << "out of bounds" << "open" << ListingBox{"Validation", {{count, warnings, false}}};
        QTest::newRow("Run refused for its findings")
            << "out of bounds" << "run" << ListingBox{"Validation", {{count, errors, false}}, "\n"};
        QTest::newRow("the settings dialog's Save refused for its findings")
            << "out of bounds" << "save" << ListingBox{"Validation", {{count, errors, false}}};

        // Each of these findings names the 2,000 thicknesses the model has:
        // taller than any screen on its own.
        const QString known = counted("Thickness_", 1, kLayers).join(", ");
        QStringList unknown;
        for (int layer = kLayers + 1; layer <= kLayers + 12; ++layer) {
            unknown << QString("Unknown parameter 'Thickness_%1': the model has no parameter of this name; known "
                               "names of this kind: %2.")
                           .arg(layer)
                           .arg(known);
        }
        // Every door lists them as errors of their key.
        QStringList unknownAtSave;
        for (const QString& finding : unknown) unknownAtSave << "[Error] Analysis.Parameters: " + finding;
        // Save says what mends them as Run says it.
        QTest::newRow("the settings dialog's Save refused for names as long as the model")
            << "unknown" << "save"
            << ListingBox{"Validation", {mismatch, {"12 problems were found:", unknownAtSave, false}}};
        // The link is named as Run names it: a link to change, each name it
        // holds that the model lacks a finding of its own.
        QStringList linkFindings;
        for (const QString& name : counted("Thickness_", kLayers + 1, kLayers + 300)) {
            linkFindings << "[Error] Analysis.Parameter_constraints: Constraint Far: Unknown parameter '" + name +
                                "': the model has no parameter of this name; known names of this kind: " + known + ".";
        }
        QTest::newRow("the names a link holds that the model lacks, at Refresh from Config")
            << "linked" << "refresh"
            << ListingBox{"Parameter Constraints",
                          {{QString(),
                            {"Analysis.Parameter_constraints: the link Far cannot be fitted as it is, and \"Refresh "
                             "from Config\" leaves links as they are.",
                             "Please change it in the Parameter Links table (Settings > Dorvane Settings, Fit)."},
                            false},
                           {QString(), linkFindings, false}},
                          "\n"};
        QTest::newRow("Run refused for names as long as the model")
            << "unknown" << "run"
            << ListingBox{"Invalid config", {mismatch, {QString(), unknownAtSave, false}}, "\n"};
    }
    void aBoxThatListsFindingsOrNamesFitsOnTheScreen() {
        QFETCH(QString, kind);
        QFETCH(QString, step);
        QFETCH(ListingBox, box);
        ApplicationGUI window(m_folder.path(), ApplicationSettings{});
        window.show();
        ModalDriver driver;
        QVERIFY(window.openProject(project(kind)));
        if (step != "open") driver.clearSeen();
        if (step == "run") window.findChild<QAction*>("actionRun_Analysis")->trigger();
        if (step == "save" || step == "refresh") {
            window.findChild<QAction*>("actionDorvane_Settings")->trigger();
            auto* dialog = window.findChild<SettingsDialog*>();
            QVERIFY(dialog && dialog->isVisible());
            if (step == "save") {
                dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
            } else {
                dorvane::guitest::clickTab(dialog->findChild<QTabWidget*>("settingsTabs"), "Fit");
                dialog->findChild<QPushButton*>("refreshFromConfigButton")->click();
            }
            dialog->reject();
        }
        QCOMPARE(int(boxes(driver).size()), 1);
        const ModalRecord met = boxes(driver).front();
        QCOMPARE(met.title, box.title);
        QVERIFY2(met.frame.height() <= met.screen.height(),
                 qPrintable(QString("%1 pixels tall on a screen of %2").arg(met.frame.height()).arg(met.screen.height())));
        QVERIFY(!met.detailedText.isEmpty());
        dorvane::guitest::verifyListingText(met.text, met.detailedText, box);
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIListingBoxesQtTest)
#include "ApplicationGUIListingBoxesQtTest.moc"
