// One table of project files through the four doors that take a project to
// a fit: the settings dialog's Save and the window's Run, each on the file
// opened through Files > Open, and both batch programs on the same file.
// Every door gives the same verdict and names the same entries with the same
// words: an error stops every door and is called one ("[Error] "), a warning
// stops none. What the file gives that cannot be read (whenRead) is named
// by the window's box when the project opens, with what stands in its place,
// and refused at every door until it is changed; what the check refuses of
// what was read (whenChecked) is refused at every door too. Save Project,
// after the dialog's Save without an edit, writes a file that gets the
// verdict and the findings of the original: nothing the file said is lost.
//
// A finding written "[Warning] ..." is a warning; any other is an error.
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/analysis/ApplicationGUIRunsProbe.h"
#include "tests/gui/analysis/BatchHold.h"
#include "tests/core/ProfileCases.h"

#include "config/InputConfig.h"
#include "core/ProjectCheck.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QFileInfo>
#include <QGroupBox>
#include <QTemporaryDir>

#include <toml++/toml.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::ApplicationGUIRunsProbe;
using dorvane::ApplicationSettings;
using dorvane::SettingsDialog;
using dorvane::guitest::BatchHold;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
namespace profiles = dorvane::testing::profiles;

// The lines of a project changed by a row: the first line that starts with
// `from` becomes `to` (removed when `to` is empty).
using LineEdits = std::vector<std::pair<QString, QString>>;
Q_DECLARE_METATYPE(LineEdits)

namespace {

// What a door said, whether it went on to save or to fit, and how it
// failed to behave as a door does (a program that did not end, a run that
// never reached its simulator): empty when it behaved.
struct DoorOutcome {
    QString said;
    bool wentOn = false;
    QString trouble;
    QString opened;  // the window's boxes when the project opened
};

QString saidBy(const std::vector<ModalRecord>& boxes) {
    QString said;
    for (const ModalRecord& box : boxes) said += box.title + ": " + box.text + "\n" + box.detailedText + "\n";
    return said;
}

const QString kWarning = QStringLiteral("[Warning] ");

bool isWarning(const QString& finding) { return finding.startsWith(kWarning); }

// A finding as the doors list it, with its level.
QString withLevel(const QString& finding) { return isWarning(finding) ? finding : "[Error] " + finding; }

QString lineOf(const dorvane::Diagnostic& finding) {
    return QString::fromStdString((finding.level == 1 ? "[Error] " : "[Warning] ") + finding.section + "." +
                                  finding.key + ": " + finding.message);
}

// What the libraries say of a project file: what reading it finds, and what
// the check every door makes finds. Its relative paths mean its own folder.
struct FileVerdict {
    std::set<QString> read;
    std::set<QString> all;
    bool refused = false;
};

FileVerdict verdictOf(const QString& project) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QFileInfo(project).absolutePath());
    FileVerdict verdict;
    dorvane::InputConfig config;
    for (const dorvane::Diagnostic& finding : config.loadConfig(project.toStdString()).diagnostics) {
        verdict.read.insert(lineOf(finding));
    }
    verdict.all = verdict.read;
    const dorvane::ProjectCheck check = dorvane::checkProjectBeforeFit(config);
    for (const dorvane::Diagnostic& finding : check.findings()) verdict.all.insert(lineOf(finding));
    verdict.refused = check.refuses();
    QDir::setCurrent(previous);
    return verdict;
}

// A value as its reading means it: a number the same whether the file
// writes it as an integer or with a decimal point (a channel of a ROI).
std::string meaning(const toml::node& node) {
    if (const toml::array* list = node.as_array()) {
        std::string text = "[";
        for (const toml::node& element : *list) text += (text.size() > 1 ? ", " : "") + meaning(element);
        return text + "]";
    }
    std::ostringstream text;
    if (const auto number = node.value<double>(); number && (node.is_integer() || node.is_floating_point())) {
        text.precision(17);
        text << *number;
    } else {
        node.visit([&text](const auto& value) { text << value; });
    }
    return text.str();
}

// Every value of a TOML file by where it stands: "Config.Analysis.Parameters
// = [...]".
void collectValues(const toml::table& table, const std::string& path, std::map<std::string, std::string>& values) {
    for (const auto& [key, node] : table) {
        const std::string at = path.empty() ? std::string(key.str()) : path + "." + std::string(key.str());
        if (const toml::table* inner = node.as_table()) {
            collectValues(*inner, at, values);
            continue;
        }
        values[at] = meaning(node);
    }
}

// Each key of `original` that `saved` does not hold where the original has
// it, or holds with another value.
QStringList keysNotKept(const QString& original, const QString& saved) {
    std::map<std::string, std::string> was;
    std::map<std::string, std::string> now;
    collectValues(toml::parse_file(original.toStdString()), std::string(), was);
    collectValues(toml::parse_file(saved.toStdString()), std::string(), now);
    QStringList lost;
    for (const auto& [at, value] : was) {
        const auto kept = now.find(at);
        if (kept == now.end()) {
            lost << QString::fromStdString(at + " = " + value + " is gone");
        } else if (kept->second != value) {
            lost << QString::fromStdString(at + " = " + value + " became " + kept->second);
        }
    }
    return lost;
}

QString joined(const std::set<QString>& lines) {
    QStringList list(lines.begin(), lines.end());
    return list.join('\n');
}

// Every key of a TOML document by its place, as "Config.IBA.Methods.RBS.Colour":
// where the file has it. The results are no key of the project.
void addKeyPlaces(const toml::table& table, const QString& place, std::set<QString>& places) {
    for (const auto& [key, node] : table) {
        const QString here = place.isEmpty() ? QString::fromStdString(std::string(key.str()))
                                             : place + "." + QString::fromStdString(std::string(key.str()));
        if (here == "BatchResults") continue;
        places.insert(here);
        if (const toml::table* inner = node.as_table()) addKeyPlaces(*inner, here, places);
    }
}

std::set<QString> keyPlacesOf(const QString& project) {
    std::set<QString> places;
    try {
        addKeyPlaces(toml::parse_file(project.toStdString()), QString(), places);
    } catch (const toml::parse_error& error) {
        places.insert("(the file does not parse: " + QString::fromStdString(std::string(error.description())) + ")");
    }
    return places;
}

// The demo as a user keeps it, made cheap to fit: one point, small limits,
// one solver; no result files.
QString baseProject() {
    QString text = dorvane::guitest::fileText(ApplicationGUIRunsProbe::demoPath() + "/demo.toml");
    const LineEdits base{
        {"MaxEvals", "MaxEvals = [40, 10]"},
        {"Nparallels", "Nparallels = 1"},
        {"Nthreads", "Nthreads = 1"},
        {"Export_dorv", "Export_dorv = false"},
        {"Number_of_samples", "Number_of_samples = 1"},
        {"Sample_list", "Sample_list = [\"Demo_0_X_0_Y\"]"},
    };
    QStringList lines = text.split('\n');
    for (const auto& [from, to] : base) {
        for (QString& line : lines) {
            if (line.startsWith(from)) {
                line = to;
                break;
            }
        }
    }
    return lines.join('\n');
}

}  // namespace

class ApplicationGUIProjectVerdictsQtTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_startFolder;
    int m_projects = 0;

    // The row's project in a folder of its own with what it names: spectra,
    // the reference file, its spectrum format among the folder's formats,
    // and the truth table the map program compares a fitted thickness with.
    // The map program reads the project of its folder by the map's name.
    QString writeProject(const LineEdits& edits) {
        const QString demo = ApplicationGUIRunsProbe::demoPath();
        const QString folder = m_work.path() + "/" + QString::number(++m_projects);
        QDir().mkpath(folder + "/spectra");
        QDir().mkpath(folder + "/formats");
        for (const QString& name : QDir(demo + "/spectra").entryList(QDir::Files)) {
            QFile::copy(demo + "/spectra/" + name, folder + "/spectra/" + name);
        }
        QFile::copy(demo + "/dummy_reference.txt", folder + "/dummy_reference.txt");
        QFile::copy(demo + "/parsers/demo-two-column.toml", folder + "/formats/demo-two-column.toml");
        QFile truth(folder + "/truth.csv");
        truth.open(QIODevice::WriteOnly);
        truth.write("sample,thickness\nDemo_0_X_0_Y,1000\n");
        truth.close();
        QStringList lines = baseProject().split('\n');
        for (const auto& edit : edits) {
            const QString& from = edit.first;
            const auto at = std::find_if(lines.begin(), lines.end(), [&from](const QString& line) {
                return line.startsWith(from);
            });
            if (at == lines.end()) {
                QTest::qFail(qPrintable("The project has no line " + from), __FILE__, __LINE__);
                return QString();
            }
            if (edit.second.isEmpty()) {
                lines.erase(at);
            } else {
                *at = edit.second;
            }
        }
        QFile project(folder + "/simnra_map.toml");
        project.open(QIODevice::WriteOnly);
        project.write(lines.join('\n').toUtf8());
        return project.fileName();
    }

    // A window a user starts, the project opened through Files > Open; the
    // boxes the opening showed go into `said`.
    std::unique_ptr<ApplicationGUI> openedWindow(const QString& project, QString& said) {
        auto window = std::make_unique<ApplicationGUI>(m_startFolder, ApplicationSettings(), nullptr);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qWarning("The main window was not exposed.");
        ModalDriver driver;
        driver.chooseNextFile(project);
        window->findChild<QAction*>("actionOpen_File")->trigger();
        said += saidBy(dorvane::guitest::boxes(driver));
        return window;
    }

    DoorOutcome batchProgram(const char* program, const QString& argument) {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QString::fromUtf8(program), {argument});
        DoorOutcome outcome;
        if (!run.waitForFinished(300000) || run.exitStatus() != QProcess::NormalExit) {
            outcome.trouble = "the program did not end of itself";
        }
        outcome.said = QString::fromUtf8(run.readAll());
        // What each program says of the points it fitted.
        outcome.wentOn = outcome.said.contains(" fitted in ");
        // Stopped before a fit, it says so with exit status 1.
        if (!outcome.wentOn && run.exitCode() != 1) outcome.trouble = "exit status " + QString::number(run.exitCode());
        return outcome;
    }

    // The settings dialog's Save, pressed without an edit; then the
    // project's Save, whose boxes go into `saving`.
    DoorOutcome settingsSave(const QString& project, QString& saving, bool refreshFirst = false,
                             const std::pair<QString, QString>& edit = {}) {
        DoorOutcome outcome;
        std::unique_ptr<ApplicationGUI> window = openedWindow(project, outcome.opened);
        window->findChild<QAction*>("actionDorvane_Settings")->trigger();
        auto* dialog = window->findChild<SettingsDialog*>();
        if (dialog == nullptr || !dialog->isVisible()) {
            outcome.trouble = "no settings dialog";
            return outcome;
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>("settingsButtons");
        if (!edit.first.isEmpty()) {
            // Typed into its field on its page, as a user does.
            auto* field = dialog->findChild<QLineEdit*>(edit.first);
            if (field == nullptr) {
                outcome.trouble = "no field " + edit.first;
                return outcome;
            }
            dorvane::guitest::clickTab(dialog->findChild<QTabWidget*>("settingsTabs"), edit.first.section('.', 0, 0));
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, edit.second);
        }
        if (refreshFirst) {
            ModalDriver driver;
            dorvane::guitest::clickTab(dialog->findChild<QTabWidget*>("settingsTabs"), "Fit");
            dialog->findChild<QPushButton*>("refreshFromConfigButton")->click();
            outcome.said += saidBy(dorvane::guitest::boxes(driver));
        }
        {
            ModalDriver driver;
            buttons->button(QDialogButtonBox::Save)->click();
            outcome.said += saidBy(dorvane::guitest::boxes(driver));
            // Saved, the dialog closes; a warning is said once it has.
            outcome.wentOn = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
        }
        if (dialog->isVisible()) {
            // What a refused Save leaves of the refresh is dropped.
            ModalDriver driver;
            if (refreshFirst) driver.pressNext(QMessageBox::Discard);
            buttons->button(QDialogButtonBox::Close)->click();
        }
        {
            ModalDriver driver;
            window->findChild<QAction*>("actionSave")->trigger();
            saving += saidBy(dorvane::guitest::boxes(driver));
        }
        return outcome;
    }

    // The window's Run: a run that starts is let fail at its first batch, or
    // fit, and followed to its end, whose status line it said too.
    DoorOutcome windowRun(const QString& project, BatchHold::Released released = BatchHold::Released::Fails) {
        DoorOutcome outcome;
        std::unique_ptr<ApplicationGUI> window = openedWindow(project, outcome.opened);
        BatchHold batches(released);
        {
            ModalDriver driver;
            window->findChild<QAction*>("actionRun_Analysis")->trigger();
            outcome.said += saidBy(dorvane::guitest::boxes(driver));
            outcome.wentOn = ApplicationGUIRunsProbe::running(*window);
            if (!outcome.wentOn) return outcome;
            if (!QTest::qWaitFor([&batches] { return batches.entered() > 0; }, 120000)) {
                outcome.trouble = "the run never simulated";
            }
            batches.release();
            if (!ApplicationGUIRunsProbe::waitForRunEnd(*window)) outcome.trouble += " the run did not end";
            outcome.said += saidBy(dorvane::guitest::boxes(driver));
            outcome.said += "Status: " + window->findChild<QLabel*>("statusText")->text() + "\n";
        }
        return outcome;
    }

    // What a row asks of the doors besides its verdict.
    struct DoorPlan {
        // The settings dialog's "Refresh from Config" before its Save, which
        // then names the row as the table shows it (refreshedSave) instead of
        // what reading the file found.
        bool refreshFirst = false;
        QString refreshedSave;
        // What takes the result folder's name before each door: "nothing"
        // (no folder; a door that goes on makes it), "a file", or "" (as
        // the doors before left it).
        QString resultFolder;
        // What each door that goes on says of the run's end (the window's
        // Run lets its fit end instead of failing it).
        QStringList batchEnd;
        QStringList windowEnd;
        // A field of the settings dialog (its object name) and what is typed
        // into it before its Save; the project then holds the edit, and
        // keeps every key of the file where the file had it.
        std::pair<QString, QString> editBeforeSave;
    };

    void throughTheFourDoors(const LineEdits& edits, const QStringList& whenRead, const QStringList& whenChecked,
                             const DoorPlan& plan) {
        const QString project = writeProject(edits);
        QVERIFY(!project.isEmpty());
        const QString folder = QFileInfo(project).absolutePath();
        const QString results = folder + "/results";
        const auto placeResultFolder = [&] {
            QDir(results).removeRecursively();
            QFile::remove(results);
            if (plan.resultFolder == "a file") {
                QFile inTheWay(results);
                inTheWay.open(QIODevice::WriteOnly);
                inTheWay.write("not a folder\n");
            }
        };
        if (!plan.resultFolder.isEmpty()) placeResultFolder();
        const FileVerdict original = verdictOf(project);
        const std::set<QString> originalKeys = keyPlacesOf(project);
        const bool refused = !whenChecked.isEmpty() ||
                             std::any_of(whenRead.begin(), whenRead.end(), [](const QString& f) { return !isWarning(f); });
        QVERIFY2(original.refused == refused, qPrintable("The check finds:\n" + joined(original.all)));

        QString saving;
        const bool fits = !plan.windowEnd.isEmpty();
        std::vector<std::pair<const char*, DoorOutcome>> doors;
        const auto through = [&](const char* door, const std::function<DoorOutcome()>& open) {
            if (!plan.resultFolder.isEmpty()) placeResultFolder();
            doors.emplace_back(door, open());
            // A door that fits made the folder its state files go to; one
            // that refused made nothing in its place.
            if (plan.resultFolder == "nothing" && QString(door) != "the settings dialog's Save") {
                QVERIFY2(QFileInfo(results).isDir() == doors.back().second.wentOn, door);
            }
            if (plan.resultFolder == "a file") QVERIFY2(QFileInfo(results).isFile(), door);
        };
        through("dorvane_example", [&] { return batchProgram(DORVANE_EXAMPLE_PROGRAM, project); });
        through("simnra_fit_map", [&] { return batchProgram(DORVANE_FIT_MAP_PROGRAM, folder); });
        through("the window's Run", [&] {
            return windowRun(project, fits ? BatchHold::Released::Simulates : BatchHold::Released::Fails);
        });
        through("the settings dialog's Save",
                [&] { return settingsSave(project, saving, plan.refreshFirst, plan.editBeforeSave); });
        for (const auto& [door, outcome] : doors) {
            const bool batch = QString(door).contains('_');
            const QString context = QStringLiteral("%1 said:\n%2\nwhen the project opened:\n%3")
                                        .arg(door, outcome.said, outcome.opened);
            QVERIFY2(outcome.trouble.isEmpty(), qPrintable(outcome.trouble + "\n" + context));
            QVERIFY2(outcome.wentOn != refused, qPrintable(context));
            // What reading the file finds is named as the project opens,
            // and by every door it stops.
            const bool refreshed = plan.refreshFirst && QString(door) == "the settings dialog's Save";
            for (const QString& finding : whenRead) {
                const QString expected = withLevel(finding);
                if (!batch) QVERIFY2(outcome.opened.contains(expected), qPrintable(expected + "\n" + context));
                if ((batch || !isWarning(finding)) && !refreshed) {
                    QVERIFY2(outcome.said.contains(expected), qPrintable(expected + "\n" + context));
                }
            }
            if (refreshed) {
                const QString expected = withLevel(plan.refreshedSave);
                QVERIFY2(outcome.said.contains(expected), qPrintable(expected + "\n" + context));
            }
            // Every door names what the check finds with its words.
            for (const QString& finding : whenChecked) {
                const QString expected = withLevel(finding);
                QVERIFY2(outcome.said.contains(expected), qPrintable(expected + "\n" + context));
            }
            const QStringList& end = batch ? plan.batchEnd : QString(door) == "the window's Run" ? plan.windowEnd
                                                                                                : QStringList();
            for (const QString& said : end) QVERIFY2(outcome.said.contains(said), qPrintable(said + "\n" + context));
        }
        QVERIFY2(saving.isEmpty(), qPrintable("Save Project said:\n" + saving));
        // Saved without an edit, the project is what the file was, every key
        // where the file had it.
        const FileVerdict written = verdictOf(project);
        QVERIFY2(written.all == original.all && written.refused == original.refused,
                 qPrintable("The original's findings:\n" + joined(original.all) + "\nThe written project's:\n" +
                            joined(written.all)));
        std::set<QString> lost;
        const std::set<QString> writtenKeys = keyPlacesOf(project);
        std::set_difference(originalKeys.begin(), originalKeys.end(), writtenKeys.begin(), writtenKeys.end(),
                            std::inserter(lost, lost.end()));
        QVERIFY2(lost.empty(), qPrintable("Not where the file had them after a save:\n" + joined(lost)));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_work.isValid());
        m_startFolder = QDir::currentPath();
        QVERIFY(dorvane::guitest::installParserDefinition(ApplicationGUIRunsProbe::demoPath() +
                                                          "/parsers/demo-two-column.toml"));
    }

    void cleanup() { QDir::setCurrent(m_startFolder); }

    void everyDoorGivesOneVerdictNamingTheEntry_data() {
        QTest::addColumn<LineEdits>("edits");
        QTest::addColumn<QStringList>("whenRead");
        QTest::addColumn<QStringList>("whenChecked");

        const QString missingFwhm = "Analysis.Parameters: Missing parameter 'RBS_fwhm': the model has this "
                                    "parameter, and neither a row of Parameters nor a link gives its value.";
        const QString entryIs = "a layer's entry is a species or a formula with its amount, as Si:1, C-12:0.5 or "
                                "GaN:1.";
        const QString defaultComposition = "\"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2\"";
        const QString tio2 = "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], 0.3, \"FREE\", 0.1, 0.45],";

        const QString fwhm = "    [\"RBS_fwhm\"";
        const QString inPlace = " Until it is changed, the settings show ";

        QTest::newRow("the project as it is") << LineEdits{} << QStringList{} << QStringList{};

        // Lists of one entry per layer.
        QTest::newRow("a negative layer thickness")
            << LineEdits{{"ThicknessPerLayer", "ThicknessPerLayer = [1000, -5000]"}}
            << QStringList{"Layers.ThicknessPerLayer: Entry 2, -5000, cannot be used: List element out of range. "
                           "Layer 2 takes the default, 5000."}
            << QStringList{};
        QTest::newRow("every thickness below 0")
            << LineEdits{{"ThicknessPerLayer", "ThicknessPerLayer = [-1, -5]"}}
            << QStringList{"Layers.ThicknessPerLayer: Entry 1, -1, cannot be used: List element out of range. Layer "
                           "1 takes the default, 5000.",
                           "Layers.ThicknessPerLayer: Entry 2, -5, cannot be used: List element out of range. Layer "
                           "2 takes the default, 5000."}
            << QStringList{};
        QTest::newRow("a composition without its amount")
            << LineEdits{{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"GaN\"]"}}
            << QStringList{"Layers.ElementsPerLayer: Entry 2, \"GaN\", cannot be used: Layer 2: 'GaN' has no amount; " +
                           entryIs + " Layer 2 takes the default, " + defaultComposition + "."}
            << QStringList{};
        QTest::newRow("every composition without its amount")
            << LineEdits{{"ElementsPerLayer", "ElementsPerLayer = [\"Ti\", \"Si\"]"}}
            << QStringList{"Layers.ElementsPerLayer: Entry 1, \"Ti\", cannot be used: Layer 1: 'Ti' has no amount; " +
                               entryIs + " Layer 1 takes the default, " + defaultComposition + ".",
                           "Layers.ElementsPerLayer: Entry 2, \"Si\", cannot be used: Layer 2: 'Si' has no amount; " +
                               entryIs + " Layer 2 takes the default, " + defaultComposition + "."}
            << QStringList{};
        QTest::newRow("a layer without species")
            << LineEdits{{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \" \"]"}}
            << QStringList{"Layers.ElementsPerLayer: Entry 2, \" \", cannot be used: Layer 2 has no species; " +
                           entryIs + " Layer 2 takes the default, " + defaultComposition + "."}
            << QStringList{};
        // A composition as a person writes it: blanks around names and
        // amounts are no part of them, so the rows keep the names the model
        // gives ("Ti:0.3, O:0.6" names O); rows named after an entry with its
        // blank name what they would name without it.
        QTest::newRow("a composition with blanks around its names and amounts")
            << LineEdits{{"ElementsPerLayer", "ElementsPerLayer = [\"Ti: 0.3, O :0.6\", \" Si : 1 \"]"}}
            << QStringList{} << QStringList{};
        const QString blankO = "Unknown parameter 'Cons_1_ O': the model has no parameter of this name; a layer's "
                               "entry is named without the blanks around it: it names 'Cons_1_O'.";
        const auto withBlankBeforeO = [](const QString& line, const QString& edited) {
            return LineEdits{{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3, O:0.6\", \"Si:1\"]"}, {line, edited}};
        };
        QTest::newRow("a row named after an entry with its blank")
            << withBlankBeforeO("    [\"Cons_1_O\"", "    [\"Cons_1_ O\", 0.6, 0.0, 1.0, \"FIXED\"],")
            << QStringList{} << QStringList{"Analysis.Parameters: " + blankO};
        QTest::newRow("a link member named after an entry with its blank")
            << withBlankBeforeO("    [\"TiO2\"", "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_ O\"], [1.0, 2.0], 0.3, "
                                                "\"FREE\", 0.1, 0.45],")
            << QStringList{} << QStringList{"Analysis.Parameter_constraints: Constraint TiO2: " + blankO};
        QTest::newRow("three thicknesses for two layers")
            << LineEdits{{"ThicknessPerLayer", "ThicknessPerLayer = [1000, 5000, 7000]"}}
            << QStringList{"Layers.ThicknessPerLayer: Length must match NumberOfLayers. Every layer takes the default, "
                           "5000."}
            << QStringList{};
        QTest::newRow("one count of sublayers for two layers")
            << LineEdits{{"N_sublayers", "N_sublayers = [3]"}}
            << QStringList{"Layers.N_sublayers: Length must match NumberOfLayers. Every layer takes the default, 1."}
            << QStringList{};
        QTest::newRow("three roughness switches for two layers")
            << LineEdits{{"UseLayerRoughness", "UseLayerRoughness = [false, false, true]"}}
            << QStringList{"Layers.UseLayerRoughness: Length must match NumberOfLayers. Every layer takes the default, "
                           "false."}
            << QStringList{};
        QTest::newRow("no thickness for two layers")
            << LineEdits{{"ThicknessPerLayer", "ThicknessPerLayer = []"}}
            << QStringList{"Layers.ThicknessPerLayer: Length must match NumberOfLayers. Every layer takes the default, "
                           "5000."}
            << QStringList{};

        // The pipeline and its limits.
        QTest::newRow("a stage misspelt")
            << LineEdits{{"Pipeline", "Pipeline = [\"ARRDE\", \"LBFGSB\"]"}}
            << QStringList{"Fit.Pipeline: Entry 2, \"LBFGSB\", is left out: List contains invalid choice. Its "
                           "MaxEvals, 10, is left out with it."}
            << QStringList{};
        QTest::newRow("every stage misspelt")
            << LineEdits{{"Pipeline", "Pipeline = [\"X1\", \"X2\"]"}}
            << QStringList{"Fit.Pipeline: Entry 1, \"X1\", is left out: List contains invalid choice. Its MaxEvals, "
                           "40, is left out with it.",
                           "Fit.Pipeline: Entry 2, \"X2\", is left out: List contains invalid choice. Its MaxEvals, "
                           "10, is left out with it."}
            << QStringList{};
        QTest::newRow("a limit below 0")
            << LineEdits{{"MaxEvals", "MaxEvals = [-1, 10]"}}
            << QStringList{"Fit.MaxEvals: Entry 1, -1, cannot be used: List element out of range. Stage 1 takes the "
                           "default, 4000."}
            << QStringList{};
        QTest::newRow("every limit below 0")
            << LineEdits{{"MaxEvals", "MaxEvals = [-1, -2]"}}
            << QStringList{"Fit.MaxEvals: Entry 1, -1, cannot be used: List element out of range. Stage 1 takes the "
                           "default, 4000.",
                           "Fit.MaxEvals: Entry 2, -2, cannot be used: List element out of range. Stage 2 takes the "
                           "default, 4000."}
            << QStringList{};
        QTest::newRow("a limit written as text")
            << LineEdits{{"MaxEvals", "MaxEvals = [\"40\", 10]"}}
            << QStringList{"Fit.MaxEvals: Entry 1, \"40\", cannot be used: Expected int list for key 'MaxEvals'. "
                           "Stage 1 takes the default, 4000."}
            << QStringList{};
        QTest::newRow("a stage misspelt whose limit is below 0")
            << LineEdits{{"Pipeline", "Pipeline = [\"ARRDE\", \"LBFGSB\"]"}, {"MaxEvals", "MaxEvals = [40, -1]"}}
            << QStringList{"Fit.MaxEvals: Entry 2, -1, cannot be used: List element out of range. Stage 2 takes the "
                           "default, 4000.",
                           "Fit.Pipeline: Entry 2, \"LBFGSB\", is left out: List contains invalid choice. Its MaxEvals, "
                           "-1, is left out with it."}
            << QStringList{};
        QTest::newRow("two stages with one limit")
            << LineEdits{{"MaxEvals", "MaxEvals = [40]"}}
            << QStringList{"Fit.Pipeline: Pipeline and MaxEvals must have the same length." + inPlace +
                               "Pipeline = [\"ARRDE\", \"L-BFGS-B\"] in its place.",
                           "Fit.MaxEvals: Pipeline and MaxEvals must have the same length." + inPlace +
                               "MaxEvals = [4000, 2000] in its place."}
            << QStringList{};
        QTest::newRow("a stage misspelt in a pipeline longer than its limits")
            << LineEdits{{"Pipeline", "Pipeline = [\"ARRDE\", \"LBFGSB\", \"CMAES\"]"},
                         {"MaxEvals", "MaxEvals = [40, 20]"}}
            << QStringList{"Fit.Pipeline: Entry 2, \"LBFGSB\", cannot be used: List contains invalid choice.",
                           "Fit.Pipeline: Pipeline and MaxEvals must have the same length." + inPlace +
                               "Pipeline = [\"ARRDE\", \"L-BFGS-B\"] in its place.",
                           "Fit.MaxEvals: Pipeline and MaxEvals must have the same length." + inPlace +
                               "MaxEvals = [4000, 2000] in its place."}
            << QStringList{};

        // Links.
        QTest::newRow("the only link, its value text")
            << LineEdits{{tio2, "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], \"abc\", \"FREE\", 0.1, 0.45],"}}
            << QStringList{"Analysis.Parameter_constraints: Entry 1, [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, "
                           "2.0], \"abc\", \"FREE\", 0.1, 0.45], is left out: Expected parameter constraint list for "
                           "key 'Parameter_constraints'."}
            << QStringList{};
        QTest::newRow("a link whose value is nan")
            << LineEdits{{tio2, tio2 + "\n    [\"Thick\", [\"Thickness_1\"], [1.0], nan, \"FREE\", 0.0, 1.0],"}}
            << QStringList{"Analysis.Parameter_constraints: Entry 2, [\"Thick\", [\"Thickness_1\"], [1.0], nan, "
                           "\"FREE\", 0.0, 1.0], is left out: Constraint Thick values must be numbers, not NaN."}
            << QStringList{};
        QTest::newRow("a link with its bounds reversed")
            << LineEdits{{tio2, "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], 0.3, \"FREE\", 0.45, 0.1],"}}
            << QStringList{"Analysis.Parameter_constraints: Entry 1, [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, "
                           "2.0], 0.3, \"FREE\", 0.45, 0.1], is left out: Constraint TiO2 lower > upper."}
            << QStringList{};
        QTest::newRow("a link listed twice")
            << LineEdits{{tio2, tio2 + "\n    [\"TiO2\", [\"Thickness_2\"], [1.0], 5000.0, \"FIXED\", 500.0, 10000.0],"}}
            << QStringList{"Analysis.Parameter_constraints: Entry 2, [\"TiO2\", [\"Thickness_2\"], [1.0], 5000.0, "
                           "\"FIXED\", 500.0, 10000.0], is left out: Duplicate constraint name: TiO2"}
            << QStringList{};
        QTest::newRow("a link with fewer ratios than parameters")
            << LineEdits{{tio2, "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0], 0.3, \"FREE\", 0.1, 0.45],"}}
            << QStringList{"Analysis.Parameter_constraints: Entry 1, [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0], "
                           "0.3, \"FREE\", 0.1, 0.45], is left out: Constraint TiO2 parameters/ratios size mismatch."}
            << QStringList{};

        // Selection rules and the sample list.
        QTest::newRow("a selection rule whose method is Middle")
            << LineEdits{{"    [\"Chi2-RBS\"", "    [\"Chi2-RBS\", \"Middle\", 2000.0],"}}
            << QStringList{"Analysis.Sample_selection_method: Entry 2, [\"Chi2-RBS\", \"Middle\", 2000.0], is left "
                           "out: Selection method must be Minimum or Maximum."}
            << QStringList{};
        QTest::newRow("a selection rule without its threshold")
            << LineEdits{{"    [\"Chi2-RBS\"", "    [\"Chi2-RBS\", \"Maximum\"],"}}
            << QStringList{"Analysis.Sample_selection_method: Entry 2, [\"Chi2-RBS\", \"Maximum\"], is left out: "
                           "Expected selection method list for key 'Sample_selection_method'."}
            << QStringList{};
        QTest::newRow("a number among the sample names")
            << LineEdits{{"Number_of_samples", "Number_of_samples = 2"},
                         {"Sample_list", "Sample_list = [\"Demo_0_X_0_Y\", 3]"}}
            << QStringList{"Analysis.Sample_list: Entry 2, 3, is left out: A sample name is written in quotes, as "
                           "\"3\"."}
            << QStringList{};
        // A warning: the count stays as the file gives it, and the point is fitted.
        QTest::newRow("a sample count above its list")
            << LineEdits{{"Number_of_samples", "Number_of_samples = 5"}}
            << QStringList{"[Warning] Analysis.Sample_list: Sample_list size does not match Number_of_samples."}
            << QStringList{};

        // Single values of every kind.
        QTest::newRow("a switch written as text")
            << LineEdits{{"Export_xlsx", "Export_xlsx = \"yes\""}}
            << QStringList{"Analysis.Export_xlsx: Expected bool for key 'Export_xlsx'." + inPlace +
                           "Export_xlsx = false in its place."}
            << QStringList{};
        QTest::newRow("a count written as text")
            << LineEdits{{"Nthreads", "Nthreads = \"1\""}}
            << QStringList{"Fit.Nthreads: Expected int for key 'Nthreads'." + inPlace + "Nthreads = 10 in its place."}
            << QStringList{};
        QTest::newRow("a count of 0 parallel solvers")
            << LineEdits{{"Nparallels", "Nparallels = 0"}}
            << QStringList{"Fit.Nparallels: Value out of range [1, 100000]." + inPlace + "Nparallels = 4 in its place."}
            << QStringList{};
        QTest::newRow("a density written as text")
            << LineEdits{{"Density", "Density = \"2.5\""}}
            << QStringList{"Layers.Density: Expected float for key 'Density'." + inPlace +
                           "Density = -1.0 in its place."}
            << QStringList{};
        QTest::newRow("an unknown source of start values")
            << LineEdits{{"InitialValues", "InitialValues = \"Guess\""}}
            << QStringList{"Fit.InitialValues: Value must be one of: Last Fit, Current Config, Machine Learning, Best "
                           "Fit, Combined." + inPlace + "InitialValues = \"Combined\" in its place."}
            << QStringList{};

        // A table of settings: an optimiser's.
        QTest::newRow("an optimiser population too large to hold")
            << LineEdits{{"population_size", "population_size = 100000000"}}
            << QStringList{"Optimizer.ARRDE: Methods.ARRDE.population_size: 100000000 is above 100000, the largest "
                           "population a fit holds in memory."}
            << QStringList{};

        // Rows of Parameters.
        QTest::newRow("a row the model needs left out as the file is read")
            << LineEdits{{fwhm, "    [\"RBS_fwhm\", 25.0, 10.0, 40.0, \"Free-ish\"],"}}
            << QStringList{"Analysis.Parameters: Entry 12, [\"RBS_fwhm\", 25.0, 10.0, 40.0, \"Free-ish\"], is left "
                           "out: Parameter RBS_fwhm status must be FIXED or FREE."}
            << QStringList{};
        QTest::newRow("a fixed row with its bounds reversed")
            << LineEdits{{fwhm, "    [\"RBS_fwhm\", 25.0, 40.0, 10.0, \"FIXED\"],"}}
            << QStringList{"Analysis.Parameters: Entry 12, [\"RBS_fwhm\", 25.0, 40.0, 10.0, \"FIXED\"], is left out: "
                           "Parameter RBS_fwhm lower > upper."}
            << QStringList{};
        QTest::newRow("a row without its status")
            << LineEdits{{fwhm, "    [\"RBS_fwhm\", 25.0, 10.0, 40.0],"}}
            << QStringList{"Analysis.Parameters: Entry 12, [\"RBS_fwhm\", 25.0, 10.0, 40.0], is left out: Expected "
                           "parameter list for key 'Parameters'."}
            << QStringList{};
        QTest::newRow("a row with a sixth field")
            << LineEdits{{fwhm, "    [\"RBS_fwhm\", 25.0, 10.0, 40.0, \"FIXED\", \"measured 2019\"],"}}
            << QStringList{"[Warning] Analysis.Parameters: Entry 12, [\"RBS_fwhm\", 25.0, 10.0, 40.0, \"FIXED\", "
                           "\"measured 2019\"], has fields after the 5 that are read; they are not used, and a save "
                           "keeps the entry as the file has it."}
            << QStringList{};

        // Keys and sections the project does not know.
        QTest::newRow("an unknown key and an unknown section")
            << LineEdits{{"Verbose", "Verbose = true\nColour = \"blue\""},
                         {"[Config.Analysis]", "[Config.Notes]\nowner = \"lab\"\n\n[Config.Analysis]"}}
            << QStringList{"[Warning] Fit.Colour: Unknown key; will be ignored.",
                           "[Warning] InputConfig.Notes: Unknown section; will be ignored."}
            << QStringList{};

        // What the check refuses of what was read.
        QTest::newRow("a fixed value outside its bounds")
            << LineEdits{{fwhm, "    [\"RBS_fwhm\", 50.0, 10.0, 40.0, \"FIXED\"],"}} << QStringList{}
            << QStringList{"Analysis.Parameters: Value out of bounds for RBS_fwhm"};
        QTest::newRow("a row the model needs left out of the file")
            << LineEdits{{fwhm, QString()}} << QStringList{} << QStringList{missingFwhm};
        QTest::newRow("a row named like no parameter of the model")
            << LineEdits{{fwhm, "    [\"RBS_fwhmm\", 25.0, 10.0, 40.0, \"FIXED\"],"}} << QStringList{}
            << QStringList{"Analysis.Parameters: Unknown parameter 'RBS_fwhmm': the model has no parameter of this "
                           "name; known names of this kind: ",
                           missingFwhm};
        QTest::newRow("a link named like a parameter")
            << LineEdits{{tio2, tio2 + "\n    [\"Thickness_2\", [\"Cons_2_Si\"], [1.0], 1.0, \"FIXED\", 0.0, 1.0],"}}
            << QStringList{}
            << QStringList{"Analysis.Parameter_constraints: Constraint Thickness_2: the link has the name of the "
                           "parameter 'Thickness_2'; a link needs a name of its own."};

        // What every point failed on after its budget.
        QTest::newRow("an infinite fixed value")
            << LineEdits{{fwhm, "    [\"RBS_fwhm\", inf, 10.0, inf, \"FIXED\"],"}} << QStringList{}
            << QStringList{"Analysis.Parameters: Parameter RBS_fwhm: its value must be a finite number."};
        QTest::newRow("a link whose ratio makes a thickness infinite")
            << LineEdits{{tio2, tio2 + "\n    [\"Substrate\", [\"Thickness_2\"], [inf], 5000.0, \"FIXED\", 500.0, "
                                       "10000.0],"}}
            << QStringList{}
            << QStringList{"Analysis.Parameter_constraints: Constraint Substrate: the layer thickness Thickness_2 "
                           "(the link's value times its ratio) must be finite."};
        QTest::newRow("a layer whose only concentration is 0")
            << LineEdits{{"    [\"Cons_2_Si\"", "    [\"Cons_2_Si\", 0.0, 0.0, 1.0, \"FIXED\"],"}} << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2 has no species to simulate: no concentration of it can be "
                           "above 0 (Cons_2_Si, FIXED at 0). Give at least one of them a value above 0."};
        QTest::newRow("a layer whose only concentration a link of ratio 0 sets")
            << LineEdits{{tio2, tio2 + "\n    [\"Si\", [\"Cons_2_Si\"], [0.0], 1.0, \"FIXED\", 0.0, 1.0],"}}
            << QStringList{}
            << QStringList{"Analysis.Parameter_constraints: Layer 2 has no species to simulate: no concentration of "
                           "it can be above 0 (Cons_2_Si, which the link Si sets to its value times 0). Give at least "
                           "one of them a value above 0."};
    }
    void everyDoorGivesOneVerdictNamingTheEntry() {
        QFETCH(LineEdits, edits);
        QFETCH(QStringList, whenRead);
        QFETCH(QStringList, whenChecked);
        throughTheFourDoors(edits, whenRead, whenChecked, DoorPlan{});
    }

    // What a door does not know or cannot read is kept where the file had
    // it, through a Refresh from Config too; the state files a fit writes go
    // into the folder every door makes, or every door refuses before a fit,
    // and every run's end says how many were written.
    void everyDoorKeepsWhatItCannotReadAndSumsUpStateFiles_data() {
        QTest::addColumn<LineEdits>("edits");
        QTest::addColumn<QStringList>("whenRead");
        QTest::addColumn<QStringList>("whenChecked");
        QTest::addColumn<bool>("refreshFirst");
        QTest::addColumn<QString>("refreshedSave");
        QTest::addColumn<QString>("resultFolder");
        QTest::addColumn<QStringList>("batchEnd");
        QTest::addColumn<QStringList>("windowEnd");

        const auto row = [](const char* name, const LineEdits& edits, const QStringList& whenRead,
                            const QStringList& whenChecked = {}) {
            QTest::newRow(name) << edits << whenRead << whenChecked << false << QString() << QString() << QStringList()
                                << QStringList();
        };
        const QString unknownKey = ": Unknown key; will be ignored.";
        const QString unknownTable = ": Unknown section; will be ignored.";
        const QString top = "# Dorvane demo project";

        // Keys no table knows, in every table and at the root.
        row("an unknown key in a method's table", {{"Chi2_form = \"Neyman\"", "Chi2_form = \"Neyman\"\nColour = \"red\""}},
            {"[Warning] IBA.Methods.RBS.Colour" + unknownKey});
        row("an unknown key in the table of the methods", {{"[Config.IBA.Methods.RBS]", "[Config.IBA]\nColour = \"red\"\n\n"
                                                                                    "[Config.IBA.Methods.RBS]"}},
            {"[Warning] IBA.Colour" + unknownKey});
        row("an unknown key in an optimiser's table", {{"population_size", "population_size = 20\ncolour = \"red\""}},
            {});
        row("an unknown key in the table of the optimisers",
            {{"[Config.Optimizer.Methods.ARRDE]", "[Config.Optimizer]\nColour = \"red\"\n\n[Config.Optimizer.Methods.ARRDE]"}},
            {"[Warning] Optimizer.Colour" + unknownKey});
        row("an unknown key in the layers", {{"Density", "Density = -1.0\nColour = \"red\""}},
            {"[Warning] Layers.Colour" + unknownKey});
        row("an unknown key in the analysis", {{"Export_log", "Export_log = true\nColour = \"red\""}},
            {"[Warning] Analysis.Colour" + unknownKey});
        row("an unknown key in Config", {{top, "[Config]\nowner = \"lab\"\n"}},
            {"[Warning] InputConfig.owner" + unknownTable});
        row("an unknown key at the root", {{top, "owner = \"lab\"\n"}}, {"[Warning] InputConfig.owner" + unknownTable});
        row("an unknown table at the root", {{top, "[Other]\nbar = \"x\"\n"}},
            {"[Warning] InputConfig.Other" + unknownTable});
        row("a known section at the root beside Config", {{top, "[Layers]\nNumberOfLayers = 7\n"}},
            {"[Warning] InputConfig.Layers: Section beside Config, whose Layers is read; will be ignored."});
        row("one unknown table at the root and in Config",
            {{top, "[Notes]\nwho = \"root\"\n"}, {"[Config.Analysis]", "[Config.Notes]\nwho = \"config\"\n\n[Config.Analysis]"}},
            {"[Warning] InputConfig.Notes" + unknownTable, "[Warning] InputConfig.Notes" + unknownTable});
        row("unknown tables at the root and in Config",
            {{top, "[Other]\nbar = \"x\"\n"}, {"[Config.Analysis]", "[Config.Notes]\nowner = \"lab\"\n\n[Config.Analysis]"}},
            {"[Warning] InputConfig.Other" + unknownTable, "[Warning] InputConfig.Notes" + unknownTable});

        // Rows no number can be read from, through Refresh from Config:
        // refused until changed, and kept as the file wrote them.
        const auto refreshed = [](const char* name, const QString& from, const QString& to, const QString& finding,
                                  const QString& atSave) {
            QTest::newRow(name) << LineEdits{{from, to}} << QStringList{finding} << QStringList() << true
                                << "Analysis.Parameters: " + atSave << QString() << QStringList() << QStringList();
        };
        const QString leftOut = "Analysis.Parameters: Entry %1, %2, is left out: Expected parameter list for key "
                                "'Parameters'.";
        const QString offset = "[\"RBS_calibrationOffset\", \"30\", -50.0, 50.0, \"FIXED\"]";
        refreshed("a fixed value written as text, refreshed", "    [\"RBS_calibrationOffset\"", "    " + offset + ",",
                  leftOut.arg(9).arg(offset), "Value of RBS_calibrationOffset is not a number: '\"30\"'.");
        const QString fwhm = "[\"RBS_fwhm\", 25.0, \"10\", 40.0, \"FIXED\"]";
        refreshed("a lower bound written as text, refreshed", "    [\"RBS_fwhm\"", "    " + fwhm + ",",
                  leftOut.arg(12).arg(fwhm), "Lower bound of RBS_fwhm is not a number: '\"10\"'.");
        const QString thickness = "[\"Thickness_2\", \"5000\", 500.0, 10000.0, \"FIXED\"]";
        refreshed("a layer thickness written as text, refreshed", "    [\"Thickness_2\"", "    " + thickness + ",",
                  leftOut.arg(19).arg(thickness), "Value of Thickness_2 is not a number: '\"5000\"'.");

        // State files.
        const std::pair<QString, QString> statesOn{"Export_states", "Export_states = true"};
        QTest::newRow("state files asked for and no result folder yet")
            << LineEdits{statesOn} << QStringList() << QStringList() << false << QString() << "nothing"
            << QStringList{"State files not written: 2 of 2 (the reasons are above)."}
            << QStringList{"Status: Analysis finished. State files not written: 2 of 2 (the Message view names each).",
                           "State files not written: State files not written: 2 of 2",
                           "Demo_0_X_0_Y, NRA: the Dummy simulator writes no state files",
                           "Demo_0_X_0_Y, RBS: the Dummy simulator writes no state files"};
        QTest::newRow("state files asked for and a file where the result folder goes")
            << LineEdits{statesOn} << QStringList()
            << QStringList{"Analysis.Result_dir: Cannot create the result folder results: a file of that name is in "
                           "the way; the state files Export_states asks for are written there."}
            << false << QString() << "a file" << QStringList() << QStringList();
        QTest::newRow("no state files and a file where the result folder goes")
            << LineEdits{} << QStringList() << QStringList() << false << QString() << "a file" << QStringList()
            << QStringList();
    }
    void everyDoorKeepsWhatItCannotReadAndSumsUpStateFiles() {
        QFETCH(LineEdits, edits);
        QFETCH(QStringList, whenRead);
        QFETCH(QStringList, whenChecked);
        DoorPlan plan;
        QFETCH(bool, refreshFirst);
        QFETCH(QString, refreshedSave);
        QFETCH(QString, resultFolder);
        QFETCH(QStringList, batchEnd);
        QFETCH(QStringList, windowEnd);
        plan.refreshFirst = refreshFirst;
        plan.refreshedSave = refreshedSave;
        plan.resultFolder = resultFolder;
        plan.batchEnd = batchEnd;
        plan.windowEnd = windowEnd;
        throughTheFourDoors(edits, whenRead, whenChecked, plan);
    }

    // A depth profile is judged by what a fit sets together, and no more: a
    // link over a profile's level and shape with the values the link gives
    // every member at once, fitted shape coefficients with the values the
    // fit starts from. Bounds that merely allow a negative profile somewhere
    // are wide, as a lab writes them, and pass every door (the fit takes no
    // candidate whose profile is negative); what every fit starts negative
    // from is refused by every door with the values that make it so. Saved
    // without an edit, every key stays where the file had it.
    void everyDoorJudgesAProfileByWhatTheFitSetsTogether_data() {
        QTest::addColumn<LineEdits>("edits");
        QTest::addColumn<QStringList>("whenRead");
        QTest::addColumn<QStringList>("whenChecked");

        const QString tio2 = "    [\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], 0.3, \"FREE\", 0.1, 0.45],";
        const QString silicon = "    [\"Cons_2_Si\"";
        const QString mustNot = ": a concentration must not be negative anywhere in its layer.";
        // Layer 2 a polynomial of degree 1 whose rows of Parameters are `rows`
        // (its constant's row removed when empty), its links `links`.
        const auto linearSilicon = [&](const QString& rows, const QString& links) {
            LineEdits edits{{"Parameterization =", "Parameterization = [\"Constant\", \"Polynomial\"]"},
                            {"Parameterization_Degree", "Parameterization_Degree = [0, 1]"},
                            {silicon, rows}};
            if (!links.isEmpty()) edits.emplace_back(tio2, tio2 + "\n" + links);
            return edits;
        };
        const auto shapeLink = [](const QString& ratios, const QString& status) {
            return "    [\"SiShape\", [\"Poly_2_Si_0\", \"Poly_2_Si_1\"], " + ratios + ", 1.0, \"" + status +
                   "\", 0.1, 1.5],";
        };

        QTest::newRow("a link over a polynomial's level and slope that keeps it above 0")
            << linearSilicon(QString(), shapeLink("[1.0, -0.5]", "FREE")) << QStringList{} << QStringList{};
        QTest::newRow("a link over a polynomial's level and slope that takes it below 0")
            << linearSilicon(QString(), shapeLink("[1.0, -1.5]", "FREE")) << QStringList{}
            << QStringList{"Analysis.Parameter_constraints: Layer 2: the Polynomial profile of Si would be -0.5 at the "
                           "bottom of the layer where the fit starts (Poly_2_Si_0 and Poly_2_Si_1 set by the link "
                           "SiShape to 1 and -1.5, 1 and -1.5 times its value 1, where its fit from 0.1 to 1.5 "
                           "starts)" + mustNot};
        QTest::newRow("a fixed link over a polynomial's level and slope that takes it below 0")
            << linearSilicon(QString(), shapeLink("[1.0, -1.5]", "FIXED")) << QStringList{}
            << QStringList{"Analysis.Parameter_constraints: Layer 2: the Polynomial profile of Si would be -0.5 at the "
                           "bottom of the layer (Poly_2_Si_0 and Poly_2_Si_1 set by the link SiShape to 1 and -1.5, 1 "
                           "and -1.5 times its value 1)" + mustNot};
        QTest::newRow("a level FIXED at 1 and a slope fitted from -2 to 2")
            << linearSilicon("    [\"Poly_2_Si_0\", 1.0, 0.0, 1.0, \"FIXED\"],\n"
                             "    [\"Poly_2_Si_1\", 0.0, -2.0, 2.0, \"FREE\"],",
                             QString())
            << QStringList{} << QStringList{};
        QTest::newRow("a slope fitted from -2 to 2 that starts where the profile is below 0")
            << linearSilicon("    [\"Poly_2_Si_0\", 1.0, 0.0, 1.0, \"FIXED\"],\n"
                             "    [\"Poly_2_Si_1\", -1.5, -2.0, 2.0, \"FREE\"],",
                             QString())
            << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -0.5 at the bottom of "
                           "the layer where the fit starts (Poly_2_Si_0 FIXED at 1; Poly_2_Si_1 at -1.5, where its fit "
                           "from -2 to 2 starts)" + mustNot};
        QTest::newRow("an erf step height fitted from -3 to 3")
            << LineEdits{{"Parameterization =", "Parameterization = [\"Constant\", \"Erf-polynomial\"]"},
                         {silicon, "    [\"Erf_2_Si_A\", 1.0, 0.0, 1.0, \"FREE\"],\n"
                                   "    [\"Erf_2_Si_a\", 0.0, -3.0, 3.0, \"FREE\"],\n"
                                   "    [\"Erf_2_Si_b\", 0.5, -2.0, 2.0, \"FIXED\"],\n"
                                   "    [\"Erf_2_Si_c\", 0.2, 0.0, 1.0, \"FIXED\"],"}}
            << QStringList{} << QStringList{};
        QTest::newRow("a constant fitted from below 0")
            << LineEdits{{silicon, "    [\"Cons_2_Si\", 1.0, -0.5, 1.0, \"FREE\"],"}} << QStringList{}
            << QStringList{};
    }
    void everyDoorJudgesAProfileByWhatTheFitSetsTogether() {
        QFETCH(LineEdits, edits);
        everyDoorGivesOneVerdictNamingTheEntry();
        if (QTest::currentTestFailed()) return;
        const QString saved = m_work.path() + "/" + QString::number(m_projects) + "/simnra_map.toml";
        const QString original = writeProject(edits);
        const QStringList moved = keysNotKept(original, saved);
        QVERIFY2(moved.isEmpty(), qPrintable("Saved without an edit:\n" + moved.join('\n')));
    }

    // A depth profile is judged by its least value over its whole layer,
    // however narrow the dip that makes it negative and wherever it lies,
    // next to the layer's edges too, at a high degree's turning point as
    // well; what is rounding is the value's own, that of the coefficients
    // that make it up at its depth and of its evaluation, so that large
    // coefficients elsewhere excuse nothing, nor do large terms that add up
    // to a clearly negative value. Every door refuses such a profile with
    // one message, naming where it is least and its coefficients with every
    // digit; a profile that is 0 up to the rounding of its coefficients
    // passes every door. A profile whose terms add up beyond a double's
    // range is refused by every door.
    void everyDoorJudgesAProfileByItsLeastValueInItsLayer_data() {
        QTest::addColumn<LineEdits>("edits");
        QTest::addColumn<QStringList>("whenRead");
        QTest::addColumn<QStringList>("whenChecked");

        const QString mustNot = ": a concentration must not be negative anywhere in its layer.";
        // Layer 2 a polynomial of degree `degree` whose rows of Parameters
        // are `rows`.
        const auto polynomialSilicon = [](int degree, const QString& rows) {
            return LineEdits{{"Parameterization =", "Parameterization = [\"Constant\", \"Polynomial\"]"},
                             {"Parameterization_Degree", QString("Parameterization_Degree = [0, %1]").arg(degree)},
                             {"    [\"Cons_2_Si\"", rows}};
        };
        const auto fixedRows = [](const QStringList& values) {
            QString rows;
            for (int k = 0; k < values.size(); ++k) {
                rows += QString("%1    [\"Poly_2_Si_%2\", %3, -1.7e308, 1.7e308, \"FIXED\"],")
                            .arg(k == 0 ? "" : "\n")
                            .arg(k)
                            .arg(values[k]);
            }
            return rows;
        };

        // (t - 512.5 / 1024)^2 - 0.8 (1 / 2048)^2: below 0 only between two
        // depths of a grid of 1,024 steps, above 0 at the sublayer's centre.
        QTest::newRow("a fixed polynomial below 0 only between two judged depths")
            << polynomialSilicon(2, fixedRows({"0.2504883289337158", "-1.0009765625", "1.0"})) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -1.90735e-07 at "
                           "0.500488 of the layer's depth (Poly_2_Si_0 FIXED at 0.2504883289337158; Poly_2_Si_1 "
                           "FIXED at -1.0009765625; Poly_2_Si_2 FIXED at 1)" + mustNot};
        QTest::newRow("the same fixed polynomial 10,000 times")
            << polynomialSilicon(2, fixedRows({"2504.883289337158", "-10009.765625", "10000.0"})) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -0.00190735 at "
                           "0.500488 of the layer's depth (Poly_2_Si_0 FIXED at 2504.883289337158; Poly_2_Si_1 "
                           "FIXED at -10009.765625; Poly_2_Si_2 FIXED at 10000)" + mustNot};
        QTest::newRow("a fitted polynomial that starts below 0 only between two judged depths")
            << polynomialSilicon(2, "    [\"Poly_2_Si_0\", 0.2504883289337158, 0.0, 1.0, \"FREE\"],\n"
                                    "    [\"Poly_2_Si_1\", -1.0009765625, -2.0, 2.0, \"FIXED\"],\n"
                                    "    [\"Poly_2_Si_2\", 1.0, -2.0, 2.0, \"FIXED\"],")
            << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -1.90735e-07 at "
                           "0.500488 of the layer's depth where the fit starts (Poly_2_Si_0 at 0.2504883289337158, "
                           "where its fit from 0 to 1 starts; Poly_2_Si_1 FIXED at -1.0009765625; Poly_2_Si_2 FIXED "
                           "at 1)" + mustNot};
        // (t - (1 - q))^2 - q^2 / 2, q = 0.25 / 1024: below 0 only between the
        // layer's bottom and the last step of a grid of 1,024 above it.
        QTest::newRow("a fixed polynomial below 0 only next to the layer's bottom")
            << polynomialSilicon(2, fixedRows({"0.9995117485523224", "-1.99951171875", "1.0"})) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -2.98023e-08 at "
                           "0.999756 of the layer's depth (Poly_2_Si_0 FIXED at 0.9995117485523224; Poly_2_Si_1 "
                           "FIXED at -1.99951171875; Poly_2_Si_2 FIXED at 1)" + mustNot};
        QTest::newRow("a fixed polynomial below 0 at the layer's top under a large slope")
            << polynomialSilicon(1, fixedRows({"-0.001", "1.0e10"})) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -0.001 at the top of "
                           "the layer (Poly_2_Si_0 FIXED at -0.001; Poly_2_Si_1 FIXED at 1e+10)" + mustNot};
        QTest::newRow("a fixed polynomial 0 up to the rounding of its coefficients")
            << polynomialSilicon(2, fixedRows({"0.1111111111111111", "-0.6666666666666666", "1.0"})) << QStringList{}
            << QStringList{};
        QTest::newRow("the same fixed polynomial 1e10 times")
            << polynomialSilicon(2, fixedRows({"1111111111.111111", "-6666666666.666666", "1.0e10"}))
            << QStringList{} << QStringList{};

        // Terms that add up in doubles with a rounding far beyond the
        // value's own: the shifted Chebyshev polynomial of degree 16 or 20
        // plus 1 - t^n / 2, and plus 1, which touches 0; a square below 0
        // within the rounding of its coefficients; a high degree's turning
        // point where its lower derivatives' values underflow, and the
        // same touching 0; terms that add up beyond a double's range, and
        // terms whose sizes do while they cancel. A long profile is named
        // by its degree, the coefficients at 0 counted, the list cut after
        // twelve.
        const auto wholePolynomial = [&](const std::vector<double>& coefficients) {
            QStringList values;
            for (double value : coefficients) values << QString::fromStdString(profiles::tomlNumber(value));
            return polynomialSilicon(static_cast<int>(coefficients.size()) - 1, fixedRows(values));
        };
        QTest::newRow("a fixed ill-conditioned polynomial whose terms of up to 2e11 add up to -0.43")
            << wholePolynomial(profiles::liftedChebyshev(profiles::kChebyshev16, true)) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -0.429321 at 0.990646 "
                           "of the layer's depth (degree 16: Poly_2_Si_0 FIXED at 2; Poly_2_Si_1 FIXED at -512; "
                           "Poly_2_Si_2 FIXED at 43520; Poly_2_Si_3 FIXED at -1462272; Poly_2_Si_4 FIXED at "
                           "25798656; Poly_2_Si_5 FIXED at -275185664; Poly_2_Si_6 FIXED at 1926299648; Poly_2_Si_7 "
                           "FIXED at -9313976320; Poly_2_Si_8 FIXED at 32133218304; Poly_2_Si_9 FIXED at "
                           "-80648077312; Poly_2_Si_10 FIXED at 148562247680; Poly_2_Si_11 FIXED at -200655503360; 5 "
                           "coefficients more not named here)" + mustNot};
        QTest::newRow("the same of degree 20, its terms of up to 2e14")
            << wholePolynomial(profiles::liftedChebyshev(profiles::kChebyshev20, true)) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -0.442512 at 0.993978 "
                           "of the layer's depth (degree 20: Poly_2_Si_0 FIXED at 2; Poly_2_Si_1 FIXED at -800; "
                           "Poly_2_Si_2 FIXED at 106400; Poly_2_Si_3 FIXED at -5617920; Poly_2_Si_4 FIXED at "
                           "156900480; Poly_2_Si_5 FIXED at -2677768192; Poly_2_Si_6 FIXED at 30429184000; "
                           "Poly_2_Si_7 FIXED at -243433472000; Poly_2_Si_8 FIXED at 1424085811200; Poly_2_Si_9 "
                           "FIXED at -6254808268800; Poly_2_Si_10 FIXED at 21002987765760; Poly_2_Si_11 FIXED at "
                           "-54553214976000; 9 coefficients more not named here)" + mustNot};
        QTest::newRow("the ill-conditioned polynomial of degree 16 touching 0")
            << wholePolynomial(profiles::liftedChebyshev(profiles::kChebyshev16, false)) << QStringList{}
            << QStringList{};
        LineEdits square = wholePolynomial(profiles::kSquareOfNineRoots);
        square.emplace_back("N_sublayers", "N_sublayers = [1, 2]");  // no sublayer's centre at a root
        QTest::newRow("the square of a polynomial with nine roots below 0 within its rounding")
            << square << QStringList{} << QStringList{};
        QTest::newRow("a fixed polynomial of degree 2500 below 0 at its turning point")
            << wholePolynomial(profiles::highDegreeTurn(7.36e-05)) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -7.35812e-05 at "
                           "0.9996 of the layer's depth (degree 2500: Poly_2_Si_0 FIXED at 7.36e-05; "
                           "Poly_2_Si_2499 FIXED at -1; Poly_2_Si_2500 FIXED at 1; the other 2498 coefficients FIXED "
                           "at 0)" + mustNot};
        QTest::newRow("the same touching 0 there")
            << wholePolynomial(profiles::highDegreeTurn(-profiles::kHighDegreeLeast)) << QStringList{}
            << QStringList{};
        QTest::newRow("a fixed polynomial whose terms add up beyond the range of a double")
            << wholePolynomial(profiles::kOverflowing) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be no finite number at "
                           "the bottom of the layer (Poly_2_Si_0 FIXED at 1e+308; Poly_2_Si_1 FIXED at 1e+308; "
                           "Poly_2_Si_2 FIXED at -1e+308; Poly_2_Si_3 FIXED at -1e+308; Poly_2_Si_4 FIXED at "
                           "-1e+308): a concentration must be a finite number anywhere in its layer."};
        QTest::newRow("a fixed polynomial whose terms' sizes add up beyond it, 0 at the bottom")
            << wholePolynomial({1e308, -1e308}) << QStringList{} << QStringList{};

        // Terms that cancel beyond what a double holds, their rounding as
        // large as the profile's largest value: no digit of it is known. The
        // shifted Chebyshev polynomial of degree 100 plus 1 in doubles, and
        // the square of a polynomial with fifteen roots; that with thirteen,
        // known to a digit, passes. A dip of 1e-14 beyond the rounding
        // there is refused, one within it passes.
        const QString mustBeKnown = "; a concentration must be known to at least one digit anywhere in its layer.";
        QTest::newRow("the shifted Chebyshev polynomial of degree 100 plus 1 in doubles")
            << wholePolynomial(profiles::liftedChebyshev(profiles::kChebyshev100, false)) << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be known to no digit at "
                           "the bottom of the layer (degree 100: Poly_2_Si_0 FIXED at 2; Poly_2_Si_1 FIXED at -20000; "
                           "Poly_2_Si_2 FIXED at 66660000; Poly_2_Si_3 FIXED at -88844448000; Poly_2_Si_4 FIXED at "
                           "63403205712000; Poly_2_Si_5 FIXED at -28134115814604800; Poly_2_Si_6 FIXED at "
                           "8504175916687360000; Poly_2_Si_7 FIXED at -1.862321073271931e+21; Poly_2_Si_8 FIXED at "
                           "3.088659500021497e+23; Poly_2_Si_9 FIXED at -4.011623632969097e+25; Poly_2_Si_10 FIXED "
                           "at 4.1885573489916295e+27; Poly_2_Si_11 FIXED at -3.590192013421397e+29; 89 coefficients "
                           "more not named here): its terms cancel there beyond what a double holds, their rounding, "
                           "1.99305e+60, being no smaller than the largest size of its values in the layer, "
                           "4.37813e+59" + mustBeKnown};
        LineEdits fifteen = wholePolynomial(profiles::kSquareOfFifteenRoots);
        fifteen.emplace_back("N_sublayers", "N_sublayers = [1, 2]");
        QTest::newRow("the square of a polynomial with fifteen roots")
            << fifteen << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be known to no digit at "
                           "the bottom of the layer (degree 30: Poly_2_Si_0 FIXED at 1.2864702354650818e-12; "
                           "Poly_2_Si_1 FIXED at -1.3660169069588366e-10; Poly_2_Si_2 FIXED at "
                           "6.731914567261901e-09; Poly_2_Si_3 FIXED at -2.0564242600750852e-07; Poly_2_Si_4 FIXED "
                           "at 4.38719199411791e-06; Poly_2_Si_5 FIXED at -6.980809986002919e-05; Poly_2_Si_6 FIXED "
                           "at 0.0008636875755145849; Poly_2_Si_7 FIXED at -0.008550080850931114; Poly_2_Si_8 FIXED "
                           "at 0.06914175184460446; Poly_2_Si_9 FIXED at -0.46386552315727836; Poly_2_Si_10 FIXED at "
                           "2.612488276827279; Poly_2_Si_11 FIXED at -12.464453959929207; 19 coefficients more not "
                           "named here): its terms cancel there beyond what a double holds, their rounding, "
                           "1.29008e-11, being no smaller than the largest size of its values in the layer, "
                           "2.10055e-12" + mustBeKnown};
        LineEdits thirteen = wholePolynomial(profiles::kSquareOfThirteenRoots);
        thirteen.emplace_back("N_sublayers", "N_sublayers = [1, 2]");  // no sublayer's centre at a root
        QTest::newRow("the square of a polynomial with thirteen roots, known to a digit")
            << thirteen << QStringList{} << QStringList{};
        LineEdits loweredSquare = wholePolynomial(profiles::lowered(profiles::kSquareOfNineRoots, 1e-14));
        loweredSquare.emplace_back("N_sublayers", "N_sublayers = [1, 2]");
        QTest::newRow("the square of a polynomial with nine roots lowered by 1e-14, beyond its rounding at 0.8")
            << loweredSquare << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -1.0787e-14 at "
                           "0.800002 of the layer's depth (degree 18: Poly_2_Si_0 FIXED at 1.3168188439999998e-07; "
                           "Poly_2_Si_1 FIXED at -7.4504779776e-06; Poly_2_Si_2 FIXED at 0.0001904957035776; "
                           "Poly_2_Si_3 FIXED at -0.0029329493472; Poly_2_Si_4 FIXED at 0.0305651564136; Poly_2_Si_5 "
                           "FIXED at -0.229620524688; Poly_2_Si_6 FIXED at 1.292155115896; Poly_2_Si_7 FIXED at "
                           "-5.582444238; Poly_2_Si_8 FIXED at 18.8097696345; Poly_2_Si_9 FIXED at -49.89316905; "
                           "Poly_2_Si_10 FIXED at 104.60514381; Poly_2_Si_11 FIXED at -173.19618; 7 coefficients "
                           "more not named here)" + mustNot};
        QTest::newRow("a square of terms of about 100 lowered by 1e-14, within their rounding")
            << wholePolynomial({80.99999999999999, -180.0, 100.0}) << QStringList{} << QStringList{};
    }
    void everyDoorJudgesAProfileByItsLeastValueInItsLayer() { everyDoorGivesOneVerdictNamingTheEntry(); }

    // Values every point of a fit would fail on, or that no beam can mean,
    // are named by every door before the first fit: a depth profile of any
    // form below 0 or leaving its layer no species, and setup values. What
    // can be right passes every door.
    void everyDoorRefusesWhatEveryPointFailsOn_data() {
        QTest::addColumn<LineEdits>("edits");
        QTest::addColumn<QStringList>("whenRead");
        QTest::addColumn<QStringList>("whenChecked");

        const LineEdits polynomialSubstrate{{"Parameterization =", "Parameterization = [\"Constant\", \"Polynomial\"]"}};
        const auto with = [](LineEdits edits, const LineEdits& more) {
            edits.insert(edits.end(), more.begin(), more.end());
            return edits;
        };
        const std::pair<QString, QString> simnraRbs{"Simulator = \"Dummy\"", "Simulator = \"SIMNRA\""};

        QTest::newRow("a polynomial concentration below 0")
            << with(polynomialSubstrate,
                    {{"ElementsPerLayer", "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"Au:1,Si:1\"]"},
                     {"    [\"Cons_2_Si\"", "    [\"Poly_2_Au_0\", 1.0, 0.0, 1.0, \"FIXED\"],\n"
                                            "    [\"Poly_2_Si_0\", -0.5, -1.0, 1.0, \"FIXED\"],"}})
            << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2: the Polynomial profile of Si would be -0.5 at the top of "
                           "the layer (Poly_2_Si_0 FIXED at -0.5): a concentration must not be negative anywhere in "
                           "its layer."};
        QTest::newRow("a polynomial layer whose every coefficient is 0")
            << with(polynomialSubstrate,
                    {{"Parameterization_Degree", "Parameterization_Degree = [0, 1]"},
                     {"    [\"Cons_2_Si\"", "    [\"Poly_2_Si_0\", 0.0, 0.0, 1.0, \"FIXED\"],\n"
                                            "    [\"Poly_2_Si_1\", 0.0, -1.0, 1.0, \"FIXED\"],"}})
            << QStringList{}
            << QStringList{"Analysis.Parameters: Layer 2 has no species to simulate: no concentration of it can be "
                           "above 0 (Poly_2_Si_0, FIXED at 0; Poly_2_Si_1, FIXED at 0). Give at least one of them a "
                           "value above 0."};
        QTest::newRow("a polynomial layer as the settings dialog makes it")
            << with(polynomialSubstrate,
                    {{"Parameterization_Degree", "Parameterization_Degree = [0, 2]"},
                     {"    [\"Cons_2_Si\"", "    [\"Poly_2_Si_0\", 1.0, 0.0, 1.0, \"FREE\"],\n"
                                            "    [\"Poly_2_Si_1\", 0.0, -1.0, 1.0, \"FREE\"],\n"
                                            "    [\"Poly_2_Si_2\", 0.0, -1.0, 1.0, \"FREE\"],"}})
            << QStringList{} << QStringList{};
        QTest::newRow("a fixed resolution below 0 for the SIMNRA simulator")
            << LineEdits{simnraRbs, {"    [\"RBS_fwhm\"", "    [\"RBS_fwhm\", -20.0, -30.0, 40.0, \"FIXED\"],"}}
            << QStringList{}
            << QStringList{"Analysis.Parameters: Parameter RBS_fwhm, the detector resolution of method RBS, is FIXED "
                           "at -20: no detector resolves energies finer than 0 keV."};
        QTest::newRow("a fixed linear calibration of 0 for the SIMNRA simulator")
            << LineEdits{simnraRbs,
                         {"    [\"RBS_calibrationLinear\"", "    [\"RBS_calibrationLinear\", 0.0, 0.0, 3.0, \"FIXED\"],"}}
            << QStringList{}
            << QStringList{"Analysis.Parameters: Parameter RBS_calibrationLinear, the linear calibration term of "
                           "method RBS, is FIXED at 0, and RBS_calibrationQuadratic is FIXED at 0: a calibration "
                           "whose energy does not grow with the channel gives no spectrum; give the linear term a "
                           "value above 0 keV per channel, or 0 with a quadratic term above 0."};
        QTest::newRow("a fixed particles times solid angle below 0")
            << LineEdits{{"    [\"RBS_particlesSr\"", "    [\"RBS_particlesSr\", -2.0e10, -3.0e10, 2.0e11, \"FIXED\"],"}}
            << QStringList{}
            << QStringList{"Analysis.Parameters: Parameter RBS_particlesSr, the particles times solid angle of method "
                           "RBS, is FIXED at -2e+10: no particles make no beam; give it a value above 0."};
        QTest::newRow("a fixed beam energy of 0")
            << LineEdits{{"    [\"RBS_beamEnergy\"", "    [\"RBS_beamEnergy\", 0.0, 0.0, 2500.0, \"FIXED\"],"}}
            << QStringList{}
            << QStringList{"Analysis.Parameters: Parameter RBS_beamEnergy, the beam energy of method RBS, is FIXED at "
                           "0: a beam of no energy is no beam; give it an energy above 0 keV."};
        QTest::newRow("a resolution fitted below 0 only for the SIMNRA simulator")
            << LineEdits{simnraRbs, {"    [\"RBS_fwhm\"", "    [\"RBS_fwhm\", -20.0, -30.0, -10.0, \"FREE\"],"}}
            << QStringList{}
            << QStringList{"Analysis.Parameters: Parameter RBS_fwhm, the detector resolution of method RBS, is fitted "
                           "from -30 to -10: no detector resolves energies finer than 0 keV."};
    }
    void everyDoorRefusesWhatEveryPointFailsOn() { everyDoorGivesOneVerdictNamingTheEntry(); }

    // A key of a method's table that the program does not know is named as
    // a warning by every door, and the settings dialog's Save of an edit of
    // another method, or of the method's own keys, keeps it in its method as
    // the file had it, as a Save without an edit does.
    void everyDoorKeepsAMethodsUnknownKeyThroughAnEdit_data() {
        QTest::addColumn<LineEdits>("edits");
        QTest::addColumn<QStringList>("whenRead");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");

        const QString unknownKey = ": Unknown key; will be ignored.";
        const std::pair<QString, QString> rbsComment{"Chi2_form = \"Neyman\"",
                                                     "Chi2_form = \"Neyman\"\nComment = \"keep me\""};
        const QStringList commented{"[Warning] IBA.Methods.RBS.Comment" + unknownKey};
        QTest::newRow("a text under RBS, NRA's weight edited")
            << LineEdits{rbsComment} << commented << "IBA.Methods.NRA.Chi2Weight" << "2";
        QTest::newRow("a text under RBS, its own weight edited")
            << LineEdits{rbsComment} << commented << "IBA.Methods.RBS.Chi2Weight" << "2";
        QTest::newRow("a table under RBS, NRA's weight edited")
            << LineEdits{{"Chi2_form = \"Neyman\"", "Chi2_form = \"Neyman\"\nNotes = { who = \"lab\", runs = [1, 2] }"}}
            << QStringList{"[Warning] IBA.Methods.RBS.Notes" + unknownKey} << "IBA.Methods.NRA.Chi2Weight" << "2";
        QTest::newRow("keys under both methods, RBS's weight edited")
            << LineEdits{rbsComment, {"Chi2_form = \"Poisson\"", "Chi2_form = \"Poisson\"\nColour = \"red\""}}
            << QStringList{"[Warning] IBA.Methods.RBS.Comment" + unknownKey,
                           "[Warning] IBA.Methods.NRA.Colour" + unknownKey}
            << "IBA.Methods.RBS.Chi2Weight" << "0.25";
    }
    void everyDoorKeepsAMethodsUnknownKeyThroughAnEdit() {
        QFETCH(LineEdits, edits);
        QFETCH(QStringList, whenRead);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        DoorPlan plan;
        plan.editBeforeSave = {field, typed};
        throughTheFourDoors(edits, whenRead, {}, plan);
        if (QTest::currentTestFailed()) return;
        // The project holds the edit.
        const QString saved = m_work.path() + "/" + QString::number(m_projects) + "/simnra_map.toml";
        const toml::table written = toml::parse_file(saved.toStdString());
        const std::string method = field.section('.', 2, 2).toStdString();
        QCOMPARE(written["Config"]["IBA"]["Methods"][method]["Chi2Weight"].value<double>(),
                 std::optional<double>(typed.toDouble()));
    }

    // A method's key the program does not know goes with its method: a
    // method deleted in the settings dialog takes it along, so that a new
    // method given the same name starts without it, and a method renamed
    // keeps it under its new name; the other method's key stays with it.
    void aMethodsUnknownKeyGoesWithItsMethod_data() {
        QTest::addColumn<QStringList>("steps");  // "delete M", "add M", "rename M N"
        QTest::addColumn<QStringList>("commented");  // the methods saved with Comment = "keep me"
        QTest::newRow("RBS deleted, a new RBS added") << QStringList{"delete RBS", "add RBS"} << QStringList{};
        QTest::newRow("RBS deleted") << QStringList{"delete RBS"} << QStringList{};
        QTest::newRow("RBS renamed") << QStringList{"rename RBS XRBS"} << QStringList{"XRBS"};
        QTest::newRow("RBS renamed, a new RBS added")
            << QStringList{"rename RBS XRBS", "add RBS"} << QStringList{"XRBS"};
        QTest::newRow("NRA deleted") << QStringList{"delete NRA"} << QStringList{"RBS"};
    }
    void aMethodsUnknownKeyGoesWithItsMethod() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, commented);
        const QString project = writeProject({{"Chi2_form = \"Neyman\"", "Chi2_form = \"Neyman\"\nComment = \"keep me\""},
                                              {"Chi2_form = \"Poisson\"", "Chi2_form = \"Poisson\"\nColour = \"red\""}});
        QVERIFY(!project.isEmpty());
        QString opened;
        std::unique_ptr<ApplicationGUI> window = openedWindow(project, opened);
        window->findChild<QAction*>("actionDorvane_Settings")->trigger();
        auto* dialog = window->findChild<SettingsDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        auto* tabs = dialog->findChild<QTabWidget*>("settingsTabs");
        dorvane::guitest::clickTab(tabs, "IBA");
        // A method's menu, opened over its group, as a user opens it.
        const auto methodMenu = [dialog](const QString& method) {
            auto* group = dialog->findChild<QGroupBox*>("IBA.Methods." + method);
            QVERIFY2(group, qPrintable(method));
            // A method just added is shown once the event loop has run.
            QTRY_VERIFY2(group->isVisible(), qPrintable(method));
            const QPoint at(5, 5);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, group->mapToGlobal(at));
            QApplication::sendEvent(group, &event);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        for (const QString& step : steps) {
            const QStringList words = step.split(' ');
            ModalDriver driver;
            if (words[0] == "delete") {
                driver.chooseNextMenuItem("Delete This Method");
                driver.pressNext(QMessageBox::Yes);
                methodMenu(words[1]);
            } else if (words[0] == "rename") {
                driver.chooseNextMenuItem("Rename Method");
                driver.fillNextInput(words[2]);
                methodMenu(words[1]);
            } else {
                dialog->findChild<QPushButton*>("addIbaMethodButton")->click();
                driver.chooseNextMenuItem("Rename Method");
                driver.fillNextInput(words[1]);
                methodMenu("IBA");
                // A method needs its reference file, chosen as a user chooses it.
                auto* reference = dialog->findChild<QLineEdit*>("IBA.Methods." + words[1] + ".Reference_file");
                QVERIFY(reference);
                driver.chooseNextFile(QFileInfo(project).absolutePath() + "/dummy_reference.txt");
                QTest::mouseDClick(reference, Qt::LeftButton);
            }
            QVERIFY2(driver.allAnswered(), qPrintable(step));
        }
        {
            // The rows follow the methods, then Save takes the project.
            ModalDriver driver;
            dorvane::guitest::clickTab(tabs, "Fit");
            dialog->findChild<QPushButton*>("refreshFromConfigButton")->click();
            dialog->findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
            const QString said = saidBy(dorvane::guitest::boxes(driver));
            QVERIFY2(said.isEmpty(), qPrintable(said));
            QVERIFY(!dialog->isVisible());
        }
        {
            ModalDriver driver;
            window->findChild<QAction*>("actionSave")->trigger();
            const QString said = saidBy(dorvane::guitest::boxes(driver));
            QVERIFY2(said.isEmpty(), qPrintable(said));
        }
        const toml::table written = toml::parse_file(project.toStdString());
        const toml::table* methods = written["Config"]["IBA"]["Methods"].as_table();
        QVERIFY(methods);
        QStringList withComment;
        for (const auto& [name, method] : *methods) {
            const toml::table* table = method.as_table();
            QVERIFY(table);
            if (table->contains("Comment")) {
                QCOMPARE((*table)["Comment"].value<std::string>(), std::optional<std::string>("keep me"));
                withComment << QString::fromStdString(std::string(name.str()));
            }
        }
        QCOMPARE(withComment, commented);
        // The other method keeps its own key, unless it was deleted.
        const bool nraKept = !steps.contains("delete NRA");
        QCOMPARE(methods->contains("NRA") && (*methods)["NRA"]["Colour"].value<std::string>() == "red", nraKept);
    }

    // A project whose methods read their spectra with a definition that only
    // its own folder's formats hold, saved by Save project as into another
    // folder, opens there in a fresh window and is fitted there by the batch
    // program: the definition goes along into the new folder's formats,
    // under the first free name after its id where a file of the new folder
    // holds its name. A file the new folder holds, or another definition of
    // its id, is never replaced, nothing is written through a link, and a box
    // says what did not go along.
    void saveProjectAsTakesItsParserDefinitionsAlong_data() {
        QTest::addColumn<QString>("newFolder");
        QTest::addColumn<QString>("said");      // %1 the definition, %2 the new folder
        QTest::addColumn<QString>("copiedAs");  // the copy's name in the new folder's formats
        QTest::newRow("an empty folder") << "empty" << QString() << "lab-pairs.toml";
        QTest::newRow("a file of the definition's name there")
            << "a file of that name" << QString() << "lab-pairs-2.toml";
        QTest::newRow("another definition of its id there")
            << "a definition of that id"
            << "The parser definition lab-pairs found from %2 is %2/formats/own.toml, not %1: it is left as it is, "
               "and the project read from there uses it."
            << QString();
        QTest::newRow("formats a link there")
            << "formats a link" << "%2/formats is a link: the parser definition lab-pairs is not written through it."
            << QString();
    }
    void saveProjectAsTakesItsParserDefinitionsAlong() {
        QFETCH(QString, newFolder);
        QFETCH(QString, said);
        QFETCH(QString, copiedAs);
        const QString project = writeProject({{"File_type = \"demo-two-column\"", "File_type = \"lab-pairs\""},
                                              {"File_type = \"demo-two-column\"", "File_type = \"lab-pairs\""}});
        QVERIFY(!project.isEmpty());
        const QString folder = QFileInfo(project).absolutePath();
        // The lab's own definition, in the project's formats alone.
        const QString definition = folder + "/formats/lab-pairs.toml";
        QString text = dorvane::guitest::fileText(folder + "/formats/demo-two-column.toml");
        text.replace("id = \"demo-two-column\"", "id = \"lab-pairs\"");
        QVERIFY(QFile::remove(folder + "/formats/demo-two-column.toml"));
        const auto writeText = [](const QString& path, const QString& content) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        };
        writeText(definition, text);

        const QString elsewhere = m_work.path() + "/elsewhere " + QString::number(m_projects);
        QVERIFY(QDir().mkpath(elsewhere));
        const QString copy = elsewhere + "/formats/lab-pairs.toml";
        QString theirs;
        QTemporaryDir linked;
        if (newFolder == "a file of that name") {
            QVERIFY(QDir().mkpath(elsewhere + "/formats"));
            theirs = "id = \"lab-other\"\n[data]\nlayout = \"count-only\"\n";
            writeText(copy, theirs);
        } else if (newFolder == "a definition of that id") {
            QVERIFY(QDir().mkpath(elsewhere + "/formats"));
            theirs = "id = \"lab-pairs\"\n[data]\nlayout = \"count-only\"\n";
            writeText(elsewhere + "/formats/own.toml", theirs);
        } else if (newFolder == "formats a link") {
            QVERIFY(QFile::link(linked.path(), elsewhere + "/formats"));
        }

        const QString saved = elsewhere + "/moved.dorv";
        QString opened;
        std::unique_ptr<ApplicationGUI> window = openedWindow(project, opened);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        {
            ModalDriver driver;
            driver.chooseNextFile(saved);
            window->findChild<QAction*>("actionSave_project_as")->trigger();
            QVERIFY(driver.allAnswered());
            const QString boxes = saidBy(dorvane::guitest::boxes(driver));
            if (said.isEmpty()) {
                QVERIFY2(boxes.isEmpty(), qPrintable(boxes));
            } else {
                QVERIFY2(boxes.contains(QString(said).replace("%1", definition).replace("%2", elsewhere)), qPrintable(boxes));
            }
        }
        window.reset();
        QVERIFY(QFileInfo(saved).isFile());
        // What the user had there is as it was, and the original untouched.
        QCOMPARE(dorvane::guitest::fileText(definition), text);
        if (newFolder == "a file of that name") QCOMPARE(dorvane::guitest::fileText(copy), theirs);
        if (newFolder == "formats a link") QVERIFY(QDir(linked.path()).isEmpty());
        if (!said.isEmpty()) return;
        QCOMPARE(dorvane::guitest::fileText(elsewhere + "/formats/" + copiedAs), text);

        // Reopened from its new folder in a fresh window, and by the batch program.
        QDir::setCurrent(m_startFolder);
        QString reopened;
        window = openedWindow(saved, reopened);
        QVERIFY2(reopened.isEmpty(), qPrintable(reopened));
        window.reset();
        const DoorOutcome batch = batchProgram(DORVANE_EXAMPLE_PROGRAM, saved);
        QVERIFY2(batch.trouble.isEmpty() && batch.said.contains("\n1 sample(s) fitted in "), qPrintable(batch.said));
    }

    // Two definitions of one file name that the project finds from its
    // folder, formats/x.toml and ../formats/x.toml, each read by a method,
    // both go along into the new folder's formats by Save project as, under
    // names that do not clash: one that names no id keeps its file name,
    // which is its id, and one that names its id takes the first free name
    // after it. The project opens there in a fresh window and is fitted
    // there. No file of the new folder is replaced, and the box never says
    // a file the save wrote is in the way; a definition that names no id
    // and finds its name taken by the user's file is named with why.
    void saveProjectAsTakesTwoDefinitionsOfOneFileName_data() {
        QTest::addColumn<QString>("nearId");     // the id formats/x.toml names
        QTest::addColumn<QString>("fartherId");  // the id ../formats/x.toml names; empty: none, it is x
        QTest::addColumn<bool>("usersFile");     // the new folder's formats holds an x.toml of the user's
        QTest::addColumn<QStringList>("held");   // the new folder's formats after the save: file, its id
        QTest::addColumn<QString>("said");       // %1 the new folder
        QTest::newRow("both name their ids")
            << "one" << "two" << false << QStringList{"two.toml", "two", "x.toml", "one"} << QString();
        QTest::newRow("the farther names none")
            << "one" << QString() << false << QStringList{"one.toml", "one", "x.toml", "x"} << QString();
        QTest::newRow("both name their ids, the user's x.toml there")
            << "one" << "two" << true << QStringList{"one.toml", "one", "two.toml", "two", "x.toml", "mine"}
            << QString();
        QTest::newRow("the farther names none, the user's x.toml there")
            << "one" << QString() << true << QStringList{"one.toml", "one", "x.toml", "mine"}
            << "The parser definition x was not copied: %1/formats/x.toml exists, and is not replaced; the definition "
               "names no id, so its file name is its id.";
    }
    void saveProjectAsTakesTwoDefinitionsOfOneFileName() {
        QFETCH(QString, nearId);
        QFETCH(QString, fartherId);
        QFETCH(bool, usersFile);
        QFETCH(QStringList, held);
        QFETCH(QString, said);
        const QString farther = fartherId.isEmpty() ? QString("x") : fartherId;
        const QString written = writeProject({{"File_type = \"demo-two-column\"", "File_type = \"" + nearId + "\""},
                                              {"File_type = \"demo-two-column\"", "File_type = \"" + farther + "\""}});
        QVERIFY(!written.isEmpty());
        // The project one folder down, so that the folder above holds ../formats.
        const QString above = QFileInfo(written).absolutePath();
        const QString folder = above + "/project";
        QVERIFY(QDir().mkpath(folder + "/spectra") && QDir().mkpath(folder + "/formats"));
        for (const QString& name : QDir(above + "/spectra").entryList(QDir::Files)) {
            QVERIFY(QFile::copy(above + "/spectra/" + name, folder + "/spectra/" + name));
        }
        QVERIFY(QFile::copy(above + "/dummy_reference.txt", folder + "/dummy_reference.txt"));
        const QString project = folder + "/simnra_map.toml";
        QVERIFY(QFile::copy(written, project));
        const QString demo = dorvane::guitest::fileText(above + "/formats/demo-two-column.toml");
        const auto definitionText = [&demo](const QString& id) {
            QString text = demo;
            return text.replace("id = \"demo-two-column\"\n", id.isEmpty() ? QString() : "id = \"" + id + "\"\n");
        };
        const auto writeText = [](const QString& path, const QString& content) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        };
        writeText(folder + "/formats/x.toml", definitionText(nearId));
        writeText(above + "/formats/x.toml", definitionText(fartherId));
        QVERIFY(definitionText(fartherId) != demo);

        const QString elsewhere = m_work.path() + "/carried " + QString::number(m_projects);
        QVERIFY(QDir().mkpath(elsewhere + "/formats"));
        const QString theirs = "id = \"mine\"\n[data]\nlayout = \"count-only\"\n";
        if (usersFile) writeText(elsewhere + "/formats/x.toml", theirs);

        const QString saved = elsewhere + "/moved.dorv";
        QString opened;
        std::unique_ptr<ApplicationGUI> window = openedWindow(project, opened);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        {
            ModalDriver driver;
            driver.chooseNextFile(saved);
            window->findChild<QAction*>("actionSave_project_as")->trigger();
            QVERIFY(driver.allAnswered());
            const QString boxes = saidBy(dorvane::guitest::boxes(driver));
            QVERIFY2(!boxes.contains("is not replaced") || said.contains("is not replaced"), qPrintable(boxes));
            if (said.isEmpty()) {
                QVERIFY2(boxes.isEmpty(), qPrintable(boxes));
            } else {
                QVERIFY2(boxes.contains(QString(said).arg(elsewhere)), qPrintable(boxes));
            }
        }
        window.reset();
        QVERIFY(QFileInfo(saved).isFile());
        // What the new folder's formats hold, each file by the id it names.
        QStringList found;
        for (const QString& name : QDir(elsewhere + "/formats").entryList(QDir::Files, QDir::Name)) {
            const toml::table definition = toml::parse_file((elsewhere + "/formats/" + name).toStdString());
            found << name << QString::fromStdString(definition["id"].value_or(std::string("x")));
        }
        QCOMPARE(found, held);
        if (usersFile) QCOMPARE(dorvane::guitest::fileText(elsewhere + "/formats/x.toml"), theirs);
        // The originals untouched.
        QCOMPARE(dorvane::guitest::fileText(folder + "/formats/x.toml"), definitionText(nearId));
        QCOMPARE(dorvane::guitest::fileText(above + "/formats/x.toml"), definitionText(fartherId));
        if (!said.isEmpty()) return;

        // Reopened from its new folder in a fresh window, and by the batch program.
        QDir::setCurrent(m_startFolder);
        QString reopened;
        window = openedWindow(saved, reopened);
        QVERIFY2(reopened.isEmpty(), qPrintable(reopened));
        window.reset();
        const DoorOutcome batch = batchProgram(DORVANE_EXAMPLE_PROGRAM, saved);
        QVERIFY2(batch.trouble.isEmpty() && batch.said.contains("\n1 sample(s) fitted in "), qPrintable(batch.said));
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIProjectVerdictsQtTest)
#include "ApplicationGUIProjectVerdictsQtTest.moc"
