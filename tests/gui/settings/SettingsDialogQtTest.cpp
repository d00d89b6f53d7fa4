// The settings dialog over real projects: loading and saving without an edit
// keeps a project exactly, edits reach the right keys, and none of the
// dialog's actions loses or silently changes data.

#include "config/InputConfig.h"
#include "core/SimulatorBase.h"
#include "core/SimulatorError.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/settings/SettingsTabImages.h"
#include "config/SettingValueEquality.h"
#include "gui/settings/VisibleRowEditors.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/shell/ListingBoxChecks.h"
#include "tests/examples/BundledExampleCopy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <toml++/toml.h>

#include <algorithm>
#include <sstream>
#include <utility>

// Qt Test cases for the settings dialog, run over copies of the bundled example projects and a
// fixture project that sets every feature. Each case loads an InputConfig, points the dialog's
// m_config at it and calls loadFromConfig. It then edits widgets found by object name (key paths
// such as "Fit.Nthreads", or table names) and either clicks Save or calls applyToConfig on a copy.
// Results are compared as TOML text through tomlText, so any stray change to the project shows as
// a text difference. ModalDriver records each box, menu and input the dialog opens, and answers
// the ones queued before the action. Registering SettingValue as a metatype here lets it serve as
// a QTest data column.
Q_DECLARE_METATYPE(dorvane::SettingValue)

using dorvane::InputConfig;
using dorvane::SettingsDialog;
using dorvane::SettingValue;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using dorvane::guitest::boxes;
using dorvane::guitest::rowShown;

namespace {

// Joins a path relative to the source tree to the build-time DORVANE_SOURCE_DIR. Fixture and
// parser files are then found whatever folder is current, and CurrentFolder changes that folder in
// most cases.
QString sourcePath(const QString& relative) { return QString(DORVANE_SOURCE_DIR) + "/" + relative; }

// Renders the whole config through toml++'s formatter. Tests compare these strings as their
// measure of "the project is unchanged", so any key that is added, dropped, retyped or rounded
// shows as a text difference.
std::string tomlText(const InputConfig& config) {
    std::ostringstream text;
    text << toml::toml_formatter{config.toTomlTable()};
    return text.str();
}

// Makes a folder current for the lifetime of the object: projects name their
// reference files relative to their own folder.
class CurrentFolder {
public:
    // The initialiser list reads the present folder before the body switches away from it. When
    // the object leaves scope, even after a failed check returned early, the destructor puts that
    // folder back for the next case.
    explicit CurrentFolder(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// Delivers pending DeferredDelete events, so widgets the dialog scheduled with deleteLater are
// really gone. Without this, a lookup by object name could still find an old editor that is
// waiting to be deleted, for example after a page was rebuilt or a method removed.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Flushes pending deletions first, then returns the first child of type T with the given object
// name, or null when there is none. Tests rely on the null result to check that a method's group
// is gone.
template <typename T>
T* editor(SettingsDialog& dialog, const QString& path) {
    flushDeletes();
    return dialog.findChild<T*>(path);
}

// Reads a fixed setup, or fails as a simulator does on an unreadable file.
class FakeSimulator : public dorvane::SimulatorBase {
public:
    // The flag set here decides, once and for all, whether getSetupParameters fails or returns its
    // fixed setup.
    explicit FakeSimulator(bool fail) : m_fail(fail) {}
    // Only records the path. The failure message repeats it, which is how a test can check that
    // the reported error names the method's reference file.
    void load(const std::string& path) override { m_path = path; }
    // Returns an empty result. The cases here only ask the simulator for its setup parameters.
    dorvane::SimulatedSpectra simulateBatch(const dorvane::SimulationBatch&, bool, bool) override { return {}; }
    dorvane::SetupParameters getSetupParameters() const override {
        // The message carries the path given to load. refreshReportsASimulatorFailure looks for
        // "cannot open dummy_reference.txt" in the box the dialog shows.
        if (m_fail) throw dorvane::SimulatorError("cannot open " + m_path);
        dorvane::SetupParameters setup;
        // On success the refresh puts these values in the table: 4e10 particles per sr appears as
        // "4e+10" in the Value cell of the first parameter row.
        setup.particlesSr = 4e10;
        setup.beamEnergy = 1800.0;
        return setup;
    }

private:
    // Set once at construction; read on each getSetupParameters call.
    bool m_fail;
    std::string m_path;
};

// What Save during live analysis did: a refused Save shows one box more with
// the refusal naming what the edit changed ("Cannot <changed> while ..."),
// stores nothing and keeps the dialog open with its edits; an allowed one
// (changed empty) asks nothing, stores the edit and closes the dialog.
void verifyLiveSave(const ModalDriver& driver, std::size_t boxesBefore, const QString& changed, const QWidget& dialog,
                    const std::string& storedBefore, const std::string& storedAfter) {
    // An empty changed means the Save must be taken. The box count stays at boxesBefore, the
    // dialog has closed, and the stored text differs. Every caller in this file makes an edit
    // before an allowed Save, so an unchanged project means the edit was lost.
    if (changed.isEmpty()) {
        // The failure message is built only when the count is off, and it then shows the text of
        // the unexpected box.
        QVERIFY2(driver.seen().size() == boxesBefore,
                 driver.seen().size() == boxesBefore ? "" : qPrintable(driver.seen().back().text));
        QVERIFY(!dialog.isVisible());
        QVERIFY(storedAfter != storedBefore);
        return;
    }
    // A refused Save adds exactly one box to those already recorded, and it is titled "Settings".
    QCOMPARE(driver.seen().size(), boxesBefore + 1);
    QCOMPARE(driver.seen().back().title, QString("Settings"));
    QCOMPARE(driver.seen().back().text,
             "Cannot " + changed + " while live analysis is running. Please stop live analysis first.");
    // The project text must be byte-for-byte what it was. The dialog stays visible, so the user
    // can stop live analysis and save the same edits again.
    QCOMPARE(storedAfter, storedBefore);
    QVERIFY(dialog.isVisible());
}

}  // namespace

// QtTest runs the private slots in the order they are declared: initTestCase first, and each slot
// with a _data twin once per row of that table. The work folder and the two copies of bundled
// examples are built with the test object and shared by every case.
class SettingsDialogQtTest : public QObject {
    Q_OBJECT

private:
    // Temporary folder that holds the fixture project. It is removed when the test object is
    // destroyed.
    QTemporaryDir m_work;
    // The bundled projects, read from copies of what they ship: a project's
    // folder is current while it is open, and a user's runs leave files in
    // the bundled ones.
    const dorvane::testing::BundledExampleCopy m_demo{dorvane::testing::kDemoExample};
    // Copy of the map example. It is used where a real reference file must be read: the reference
    // refresh cases and the page images.
    const dorvane::testing::BundledExampleCopy m_map{dorvane::testing::kSimnraMapExample};

    // Path of a bundled copy as a QString, for building file paths and for CurrentFolder.
    static QString folderOf(const dorvane::testing::BundledExampleCopy& copy) {
        return QString::fromStdString(copy.path().string());
    }

    // A project folder of its own with the every-feature fixture and a reference file.
    QString fixtureFolder() {
        // Each call resets the fixture to its shipped content. QFile::copy does not overwrite an
        // existing file, so the old copies are removed first; otherwise edits saved by an earlier
        // case, or the rewritten sample count in aStaleSampleCountIsKeptAndSaidAtSave, would carry
        // over.
        const QString folder = m_work.path() + "/fixture";
        QDir().mkpath(folder);
        QFile::remove(folder + "/every_feature.toml");
        QFile::remove(folder + "/dummy_reference.txt");
        QFile::copy(sourcePath("tests/gui/settings/data/every_feature.toml"), folder + "/every_feature.toml");
        QFile::copy(sourcePath("examples/demo/dummy_reference.txt"), folder + "/dummy_reference.txt");
        return folder;
    }

    // Loads the fixture from a freshly reset folder and fails the case on any diagnostic, showing
    // the first message. The fixture is meant to load cleanly, so every later finding comes from
    // the dialog.
    void loadFixture(InputConfig& config) {
        const auto report = config.loadConfig(dorvaneString(fixtureFolder() + "/every_feature.toml"));
        QVERIFY2(report.diagnostics.empty(), report.diagnostics.empty() ? "" : report.diagnostics.front().message.c_str());
    }

    // The fixture project loaded, its folder current, and open in a dialog
    // that edits it.
    struct DialogOnFixture {
        // Member order matters. here is constructed first, so the fixture folder is current before
        // the project loads its relative reference file. Destruction runs in reverse: the dialog
        // goes before the config it points at, and the folder is restored last.
        explicit DialogOnFixture(SettingsDialogQtTest& test) : here(test.fixtureFolder()) {
            test.loadFixture(config);
            // Save writes onto the config m_config points at, which is why tests inspect config
            // after clicking Save. loadFromConfig fills the widgets from the pointer it is given.
            dialog.m_config = &config;
            dialog.loadFromConfig(&config);
        }
        CurrentFolder here;
        InputConfig config;
        SettingsDialog dialog;
    };

    // UTF-8 bytes of a path, in the form loadConfig takes.
    static std::string dorvaneString(const QString& text) { return text.toUtf8().toStdString(); }

    // The Save button of the dialog's button box named "settingsButtons". Clicking it runs the
    // same path a user's click would.
    static QPushButton* saveButton(SettingsDialog& dialog) {
        return dialog.findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save);
    }

private slots:
    // Runs once before any case. A work folder that could not be created would make every fixture
    // copy fail.
    void initTestCase() {
        QVERIFY(m_work.isValid());
        // Install the examples' spectrum format so that their methods validate.
        QVERIFY(dorvane::guitest::installParserDefinition(sourcePath("examples/demo/parsers/demo-two-column.toml")));
    }

    // Open, then Save without an edit, leaves the project as it was.
    void loadThenSaveKeepsTheProject_data() {
        // Rows cover both bundled copies and the fixture. fixtureFolder() is called here at data
        // time, so the fixture row also resets the fixture files.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("demo") << folderOf(m_demo) << "demo.toml";
        QTest::newRow("simnra map") << folderOf(m_map) << "simnra_map.toml";
        QTest::newRow("every feature") << fixtureFolder() << "every_feature.toml";
    }
    void loadThenSaveKeepsTheProject() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        // The project's folder must be current before loadConfig, since it names its reference
        // file relative to that folder.
        CurrentFolder here(folder);
        InputConfig config;
        const auto report = config.loadConfig(dorvaneString(folder + "/" + file));
        QVERIFY(report.diagnostics.empty());
        const std::string before = tomlText(config);

        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);

        // Applying the unedited dialog onto a copy checks the write by itself: untouched values
        // must come back with every digit and the same type. The copy keeps config as loaded for
        // the Save below.
        InputConfig written;
        written.copyFrom(config);
        const auto diagnostics = dialog.applyToConfig(written, false);
        QVERIFY(diagnostics.empty());
        QCOMPARE(tomlText(written), before);

        // Created before the click, so it records any box Save opens. An empty record means
        // validation passed without a word.
        ModalDriver driver;
        // Counts configApplied emissions. One Save without an edit still emits the signal once.
        QSignalSpy applied(&dialog, &SettingsDialog::configApplied);
        saveButton(dialog)->click();
        QVERIFY2(driver.seen().empty(), driver.seen().empty() ? "" : qPrintable(driver.seen().front().text));
        QCOMPARE(applied.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(tomlText(config), before);

        // A second opening over the saved project changes nothing either.
        dialog.loadFromConfig(&config);
        saveButton(dialog)->click();
        QCOMPARE(tomlText(config), before);
    }

    // Edits on every page reach their keys, and nothing else changes.
    void editsReachTheirKeys() {
        DialogOnFixture opened(*this);
        InputConfig& config = opened.config;
        SettingsDialog& dialog = opened.dialog;

        // Each edit below reaches a different page and kind of editor: line edits for numbers,
        // combo boxes for choices, a check box, and cell widgets of the layer and pipeline tables.
        editor<QLineEdit>(dialog, "Fit.Nthreads")->setText("7");
        editor<QLineEdit>(dialog, "Optimizer.Methods.ARRDE.population_size")->setText("33");
        editor<QLineEdit>(dialog, "IBA.Methods.RBS.Chi2Weight")->setText("0.25");
        // The blanks around " 12.5 " are trimmed. The stored Default_live_time is the double 12.5.
        editor<QLineEdit>(dialog, "IBA.Methods.ERDA.Default_live_time")->setText(" 12.5 ");
        editor<QComboBox>(dialog, "IBA.Methods.ERDA.Chi2_form")->setCurrentText("MSE");
        editor<QComboBox>(dialog, "Analysis.Positioning_mode")->setCurrentText("Scan");
        editor<QCheckBox>(dialog, "Analysis.Export_log")->setChecked(true);
        auto* layers = editor<QTableWidget>(dialog, "layerTable");
        // Column 6 of the layer table is the thickness spin box. Layer 0 goes from 1200 to 1234,
        // while the other two layers keep 5000 and 1000000000000.
        qobject_cast<QDoubleSpinBox*>(layers->cellWidget(0, 6))->setValue(1234);
        auto* pipeline = editor<QTableWidget>(dialog, "pipelineTable");
        // Row 2 of the pipeline held Nelder-Mead with 1500 evaluations, out of five stages.
        // Emptying its choice drops the whole stage: Pipeline and MaxEvals each lose that entry
        // together, leaving four stages.
        qobject_cast<QComboBox*>(pipeline->cellWidget(2, 0))->setCurrentText("");

        // Taken after the edits but before Save. The widgets have not written anything into config
        // yet, so this text is still the fixture as loaded.
        const std::string fixtureBefore = tomlText(config);
        ModalDriver driver;
        saveButton(dialog)->click();
        QVERIFY2(driver.seen().empty(), driver.seen().empty() ? "" : qPrintable(driver.seen().front().text));

        QCOMPARE(std::get<std::int64_t>(config.fit.get("Nthreads")), std::int64_t{7});
        const auto algorithms = std::get<std::shared_ptr<dorvane::SettingTable>>(config.optimizer.get("Methods"));
        const auto arrde = std::get<std::shared_ptr<dorvane::SettingTable>>(algorithms->map.at("ARRDE"));
        QCOMPARE(std::get<std::int64_t>(arrde->map.at("population_size")), std::int64_t{33});
        const auto lbfgsb = std::get<std::shared_ptr<dorvane::SettingTable>>(algorithms->map.at("L-BFGS-B"));
        // L-BFGS-B was not edited. Its g_epsilon must keep all nine significant digits through the
        // dialog.
        QCOMPARE(std::get<double>(lbfgsb->map.at("g_epsilon")), 1.23456789e-9);
        const auto methods = std::get<std::shared_ptr<dorvane::SettingTable>>(config.iba.get("Methods"));
        const auto& rbs = std::get<dorvane::SettingIBAMethod>(methods->map.at("RBS"));
        QCOMPARE(std::get<double>(rbs.map.at("Chi2Weight")), 0.25);
        // RBS's stored real time survives while its Chi2Weight is edited on the same method.
        QCOMPARE(std::get<double>(rbs.map.at("Default_real_time")), 900.5);
        const auto& erda = std::get<dorvane::SettingIBAMethod>(methods->map.at("ERDA"));
        QCOMPARE(std::get<double>(erda.map.at("Default_live_time")), 12.5);
        // ERDA had no Default_real_time stored. Save must not invent the key, even though the
        // method's editors include that field.
        QCOMPARE(erda.map.count("Default_real_time"), std::size_t{0});
        QCOMPARE(std::get<std::string>(erda.map.at("Chi2_form")), std::string("MSE"));
        QCOMPARE(std::get<std::string>(config.analysis.get("Positioning_mode")), std::string("Scan"));
        QCOMPARE(std::get<bool>(config.analysis.get("Export_log")), true);
        QCOMPARE(std::get<std::vector<std::int64_t>>(config.layers.get("ThicknessPerLayer")),
                 (std::vector<std::int64_t>{1234, 5000, 1000000000000}));
        QCOMPARE(std::get<std::vector<std::string>>(config.fit.get("Pipeline")),
                 (std::vector<std::string>{"ARRDE", "L-BFGS-B", "Nelder-Mead", "LSHADE"}));
        QCOMPARE(std::get<std::vector<std::int64_t>>(config.fit.get("MaxEvals")),
                 (std::vector<std::int64_t>{4000, 2000, 10000000, 7}));
        // Untouched keys kept every digit.
        QCOMPARE(std::get<double>(config.layers.get("Density")), 2.3456789);
        // Guards against the checks above passing because nothing was saved at all.
        QVERIFY(tomlText(config) != fixtureBefore);
    }

    // One edit per row: the editor named by its key path gets the text, and
    // Save stores the expected value under that key.
    void editorsWriteTheirKeys_data() {
        // Rows name an editor by key path, the text to put in it and the value Save must store.
        // Some rows are line edits and some are combo boxes.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<SettingValue>("expected");
        QTest::newRow("fit int") << "Fit.Nparallels" << "8" << SettingValue(std::int64_t{8});
        QTest::newRow("fit choice") << "Fit.InitialValues" << "Last Fit" << SettingValue(std::string("Last Fit"));
        QTest::newRow("optimizer double") << "Optimizer.Methods.DA.visit_par" << "2.5" << SettingValue(2.5);
        QTest::newRow("optimizer strategy") << "Optimizer.Methods.JADE.bound_strategy" << "none" << SettingValue(std::string("none"));
        QTest::newRow("method suffix") << "IBA.Methods.ERDA.File_Suffix" << "E.dat" << SettingValue(std::string("E.dat"));
        QTest::newRow("method simulator") << "IBA.Methods.RBS.Simulator" << "SIMNRA" << SettingValue(std::string("SIMNRA"));
        QTest::newRow("method time") << "IBA.Methods.RBS.Default_real_time" << "60" << SettingValue(60.0);
        QTest::newRow("analysis folder") << "Analysis.Result_dir" << "out" << SettingValue(std::string("out"));
        QTest::newRow("analysis mode") << "Analysis.Positioning_mode" << "Scan" << SettingValue(std::string("Scan"));
    }
    void editorsWriteTheirKeys() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(SettingValue, expected);
        DialogOnFixture opened(*this);
        InputConfig& config = opened.config;
        SettingsDialog& dialog = opened.dialog;
        // A line edit is tried first. When no line edit has that name, a combo box must exist.
        // Comparing its currentText then confirms the choice is one the box offers, since
        // setCurrentText on a box that cannot be edited only selects an existing item.
        if (auto* field = editor<QLineEdit>(dialog, path)) {
            field->setText(text);
        } else {
            auto* box = editor<QComboBox>(dialog, path);
            QVERIFY(box != nullptr);
            box->setCurrentText(text);
            QCOMPARE(box->currentText(), text);
        }
        ModalDriver driver;
        saveButton(dialog)->click();
        QVERIFY2(driver.seen().empty(), driver.seen().empty() ? "" : qPrintable(driver.seen().front().text));

        // Walks the key path into the saved config. The first part picks the section, and anything
        // not Fit, Optimizer or IBA is taken as Analysis. The second part is the section's key;
        // later parts descend into nested tables or an IBA method's map. Example,
        // "IBA.Methods.ERDA.File_Suffix": iba.get("Methods") gives a table, "ERDA" gives a
        // SettingIBAMethod, and "File_Suffix" is read from its map and converted by
        // toSettingValue. A key that is missing makes at() throw, which fails the case.
        const QStringList parts = path.split('.');
        const dorvane::ConfigBase& section = parts[0] == "Fit"         ? static_cast<const dorvane::ConfigBase&>(config.fit)
                                             : parts[0] == "Optimizer" ? static_cast<const dorvane::ConfigBase&>(config.optimizer)
                                             : parts[0] == "IBA"       ? static_cast<const dorvane::ConfigBase&>(config.iba)
                                                                       : static_cast<const dorvane::ConfigBase&>(config.analysis);
        SettingValue value = section.get(parts[1].toStdString());
        for (int i = 2; i < parts.size(); ++i) {
            const std::string key = parts[i].toStdString();
            if (const auto* method = std::get_if<dorvane::SettingIBAMethod>(&value)) {
                value = dorvane::toSettingValue(method->map.at(key));
            } else {
                value = std::get<std::shared_ptr<dorvane::SettingTable>>(value)->map.at(key);
            }
        }
        // Compared by value with the project's equality helper, so the variant's alternative must
        // match too: 60.0 is expected, not an integer 60.
        QVERIFY(dorvane::sameSettingValue(value, expected));
    }

    // Every kind of editor gives back its stored value unedited,
    // reads edits exactly, and refuses text that is not a value.
    void editorsRoundTripEveryValueKind_data() {
        // Columns: the stored value, the text typed (a null QString means leave the editor as
        // built), the value expected, and whether reading must throw.
        QTest::addColumn<SettingValue>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<SettingValue>("expected");
        QTest::addColumn<bool>("refused");
        using Strings = std::vector<std::string>;
        // This odd integer lies above 2^53, where doubles can no longer hold every integer. The
        // editor must give it back exactly, so it must not pass through a double.
        QTest::newRow("int untouched") << SettingValue(std::int64_t{9007199254740993}) << QString() << SettingValue(std::int64_t{9007199254740993}) << false;
        // Exponent notation is accepted for integers when the result is whole: "1e3" reads as
        // 1000, while "2.9" in the next rows is refused.
        QTest::newRow("int edited") << SettingValue(std::int64_t{4}) << "1e3" << SettingValue(std::int64_t{1000}) << false;
        QTest::newRow("int word") << SettingValue(std::int64_t{4}) << "four" << SettingValue() << true;
        QTest::newRow("int fraction") << SettingValue(std::int64_t{4}) << "2.9" << SettingValue() << true;
        // 0.1 + 0.2 is not exactly 0.3. The editor must show and give back enough digits that the
        // untouched value compares equal.
        QTest::newRow("double untouched") << SettingValue(0.1 + 0.2) << QString() << SettingValue(0.1 + 0.2) << false;
        QTest::newRow("double tiny") << SettingValue(1e-8) << QString() << SettingValue(1e-8) << false;
        QTest::newRow("double edited") << SettingValue(1.0) << "0.30000000000000004" << SettingValue(0.1 + 0.2) << false;
        QTest::newRow("double word") << SettingValue(1.0) << "abc" << SettingValue() << true;
        QTest::newRow("double list untouched") << SettingValue(std::vector<double>{1e-8, 1.0 / 3.0}) << QString() << SettingValue(std::vector<double>{1e-8, 1.0 / 3.0}) << false;
        // In a double list, a part holding only a blank is refused. A lone comma gives an empty
        // list, and in the int list row "3,,4" the empty part is dropped, leaving {3, 4}.
        QTest::newRow("double list blank part") << SettingValue(std::vector<double>{1.0}) << "1, ,2" << SettingValue() << true;
        QTest::newRow("double list emptied") << SettingValue(std::vector<double>{1.0}) << "," << SettingValue(std::vector<double>{}) << false;
        QTest::newRow("int list edited") << SettingValue(std::vector<std::int64_t>{1}) << "3,,4" << SettingValue(std::vector<std::int64_t>{3, 4}) << false;
        // Untouched string lists keep commas inside items and the blanks around them. Once edited,
        // the text is split on commas and each part trimmed, as "a , b,c" gives {"a", "b", "c"}.
        QTest::newRow("string list untouched") << SettingValue(Strings{"a,b", " c "}) << QString() << SettingValue(Strings{"a,b", " c "}) << false;
        QTest::newRow("string list edited") << SettingValue(Strings{"x"}) << "a , b,c" << SettingValue(Strings{"a", "b", "c"}) << false;
        QTest::newRow("string") << SettingValue(std::string(" keep ")) << QString() << SettingValue(std::string(" keep ")) << false;
    }
    void editorsRoundTripEveryValueKind() {
        QFETCH(SettingValue, stored);
        QFETCH(QString, typed);
        QFETCH(SettingValue, expected);
        QFETCH(bool, refused);
        SettingsDialog dialog;
        // Builds the editor for a key no project has. The dialog registers a getter for that path
        // in m_getters, which the case reads back below.
        QWidget* widget = dialog.makeValueWidget("Fit.Probe", stored);
        // Parenting to the dialog makes the dialog delete the widget, and lets it find the widget
        // as its own child.
        widget->setParent(&dialog);
        // Called after the widget exists and before any typing, as after a load. The untouched
        // rows then expect the stored value itself, not a value read back from its text.
        dialog.captureLoadedState();
        // isNull separates untouched rows from typed ones; an empty but non-null string would
        // still be typed.
        if (!typed.isNull()) qobject_cast<QLineEdit*>(widget)->setText(typed);
        const auto& registered = dialog.m_getters.at("Fit.Probe");
        if (refused) {
            // Any std::exception counts as a refusal. The message is checked elsewhere, at Save.
            QVERIFY_EXCEPTION_THROWN(dialog.currentValue(registered), std::exception);
            return;
        }
        QVERIFY(dorvane::sameSettingValue(dialog.currentValue(registered), expected));
    }

    void wordInANumberFieldIsShownOnSaveAndStoresNothing() {
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        const std::string before = tomlText(config);
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        // Two bad edits and one valid edit. Save must report both bad ones and store none of them.
        editor<QLineEdit>(dialog, "Fit.Nparallels")->setText("many");
        editor<QLineEdit>(dialog, "Fit.Nthreads")->setText("5");
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        // Column 2 of the parameter table is the Value column, and row 0 of the fixture is
        // RBS_particlesSr, as the expected message names.
        parameters->item(0, 2)->setText("lots");

        ModalDriver driver;
        saveButton(dialog)->click();
        // All findings arrive in one "Validation" box rather than one box per field.
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Validation"));
        QVERIFY(driver.seen()[0].text.contains("Fit.Nparallels: Not a whole number: 'many'."));
        QVERIFY(driver.seen()[0].text.contains("Value of RBS_particlesSr is not a number: 'lots'."));
        // A refused Save stores nothing, not even the valid edit.
        QCOMPARE(tomlText(config), before);
    }

    // Values a run would refuse, so that every point of it failed, are refused
    // at Save in the words of the rule that refuses them.
    void valuesARunRefusesAreRefusedAtSave_data() {
        // Each row types a value the dialog can parse but a run would refuse. Message is the
        // rule's text without the "[Error] " prefix the box adds.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("NaN tolerance") << "Optimizer.Methods.L-BFGS-B.g_epsilon" << "nan"
                                       << "Optimizer.Methods.L-BFGS-B: setting 'g_epsilon' of L-BFGS-B is not a "
                                          "finite number.";
        QTest::newRow("infinite rate") << "Optimizer.Methods.JADE.c" << "inf"
                                       << "Optimizer.Methods.JADE: setting 'c' of JADE is not a finite number.";
        // A negative f_reltol is refused under one rule that names all three tolerances, not just
        // the one typed.
        QTest::newRow("negative tolerance")
            << "Optimizer.Methods.L-BFGS.f_reltol" << "-1e-8"
            << "Optimizer.Methods.L-BFGS: g_epsilon, g_epsilon_rel and f_reltol must not be negative.";
        // 0 stays allowed for population_size, as the message says, so only values below 0 reach
        // this rule.
        QTest::newRow("negative population")
            << "Optimizer.Methods.CMAES.population_size" << "-3"
            << "Optimizer.Methods.CMAES: population_size must not be negative (0 = standard size).";
        QTest::newRow("negative time") << "IBA.Methods.ERDA.Default_live_time" << "-60"
                                       << "ERDA.Default_live_time: Default_live_time must be a finite number not "
                                          "below 0.";
        QTest::newRow("NaN time") << "IBA.Methods.RBS.Default_real_time" << "nan"
                                  << "RBS.Default_real_time: Default_real_time must be a finite number not below 0.";
    }
    void valuesARunRefusesAreRefusedAtSave() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, message);
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        const std::string before = tomlText(config);
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        auto* field = editor<QLineEdit>(dialog, path);
        QVERIFY(field);
        // Selecting all and typing replaces the text as a user does, so the field's edit signals
        // fire. The comparison after typing confirms that no validator blocked "nan", "inf" or a
        // leading minus.
        field->selectAll();
        QTest::keyClicks(field, text);
        QCOMPARE(field->text(), text);

        ModalDriver driver;
        saveButton(dialog)->click();
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Validation"));
        QCOMPARE(driver.seen()[0].text, "[Error] " + message);
        QCOMPARE(tomlText(config), before);
        // A refused Save leaves the dialog open and not accepted.
        QVERIFY(dialog.result() != int(QDialog::Accepted));
    }

    // A layer thickness typed below 0 in the Parameters table is refused at
    // Save by its name, as a layer's own thickness is; 0 is a thickness.
    void aNegativeLayerThicknessIsRefusedAtSave_data() {
        // Null QStrings leave that cell untyped. The rows try all three cells negative, only the
        // lower bound negative, and 0 for both value and lower bound, which must be accepted.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<bool>("refused");
        QTest::newRow("all below 0") << "-100" << "-1000" << "-10" << true;
        QTest::newRow("lower bound below 0") << QString() << "-1" << QString() << true;
        QTest::newRow("0 as value and lower bound") << "0" << "0" << QString() << false;
    }
    void aNegativeLayerThicknessIsRefusedAtSave() {
        QFETCH(QString, value);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(bool, refused);
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        const std::string before = tomlText(opened.config);
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        // Finds Thickness_1 by name in column 0, since links can change which row holds it.
        int row = -1;
        for (int r = 0; r < parameters->rowCount(); ++r) {
            if (parameters->item(r, 0)->text() == "Thickness_1") row = r;
        }
        QVERIFY(row >= 0);
        // Columns 2, 3 and 4 are Value, Lower and Upper.
        const std::pair<int, QString> typed[] = {{2, value}, {3, lower}, {4, upper}};
        for (const auto& [column, text] : typed) {
            if (text.isNull()) continue;
            QTableWidgetItem* cell = parameters->item(row, column);
            // The cell is edited through the table's own delegate. Pending deletions are flushed
            // first, so the previous cell's editor, closed by Return and deleted later, cannot be
            // found instead of the new one.
            parameters->setCurrentItem(cell);
            parameters->editItem(cell);
            flushDeletes();
            auto* field = parameters->viewport()->findChild<QLineEdit*>();
            QVERIFY(field);
            field->selectAll();
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
            QCoreApplication::processEvents();  // the table takes the typed text in once the key is handled
            QCOMPARE(cell->text(), text);
        }

        ModalDriver driver;
        saveButton(dialog)->click();
        if (!refused) {
            QVERIFY2(driver.seen().empty(), driver.seen().empty() ? "" : qPrintable(driver.seen().front().text));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // On the accepted row, the saved Thickness_1 entry must hold 0 as both value and lower
            // bound.
            const auto& stored = std::get<std::vector<dorvane::ParameterEntry>>(opened.config.analysis.get("Parameters"));
            const auto thickness = std::find_if(stored.begin(), stored.end(),
                                                [](const dorvane::ParameterEntry& e) { return e.name == "Thickness_1"; });
            QVERIFY(thickness != stored.end());
            QCOMPARE(thickness->value, 0.0);
            QCOMPARE(thickness->lower, 0.0);
            return;
        }
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Validation"));
        QCOMPARE(driver.seen()[0].text, QString("[Error] Analysis.Parameters: Parameter Thickness_1 is a layer "
                                                "thickness: its value and bounds must not be negative."));
        QCOMPARE(tomlText(opened.config), before);
        QVERIFY(dialog.result() != int(QDialog::Accepted));
    }

    // Hundreds of findings would make a box taller than any screen: the box
    // gives their count and the first ones that fit, its details every one.
    void manyFindingsAreSummarisedWithAllInTheDetails() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        // Every algorithm refuses -7 somewhere: one finding per algorithm.
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
            if (field->objectName().startsWith("Optimizer.Methods.") &&
                !field->objectName().endsWith("bound_strategy")) {
                field->setText("-7");
            }
        }

        ModalDriver driver;
        QString details;
        // The answer runs when the next modal opens. It copies the detailed text before accepting,
        // because the box is gone once accepted.
        driver.answerNext([&details](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            details = box->detailedText();
            box->accept();
        });
        saveButton(dialog)->click();
        QVERIFY(driver.allAnswered());
        const QString text = driver.seen().at(0).text;
        // The visible text starts with the count, 12, and then as many findings as fit.
        QVERIFY2(text.startsWith("12 problems were found:\n[Error] Optimizer.Methods."), qPrintable(text));
        // The first detail line repeats the heading. mid(1) drops it, leaving the 12 findings, one
        // per optimizer.
        const QStringList findings = details.split('\n').mid(1);
        QCOMPARE(findings.size(), 12);
        QVERIFY(findings.contains("[Error] Optimizer.Methods.Nelder-Mead: locality_factor of Nelder-Mead must be a "
                                  "positive number."));
        // Shared check that the visible text and the details together form one listing under
        // "Validation" with this heading and these findings.
        dorvane::guitest::verifyListingText(text, details,
                                            {"Validation", {{"12 problems were found:", findings, false}}});
    }

    // Stored choices a box does not offer are kept.
    void unofferedChoicesAreKept() {
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        // The Methods table is copied with make_shared before editing. Changing it through the
        // shared pointer would alter the loaded config in place instead of through set.
        auto methods = std::get<std::shared_ptr<dorvane::SettingTable>>(config.iba.get("Methods"));
        auto edited = std::make_shared<dorvane::SettingTable>(*methods);
        auto rbs = std::get<dorvane::SettingIBAMethod>(edited->map.at("RBS"));
        // "simnra" in lower case and "not-installed" are stored choices that the boxes do not
        // offer.
        rbs.map["Simulator"] = std::string("simnra");
        rbs.map["File_type"] = std::string("not-installed");
        edited->map["RBS"] = rbs;
        config.iba.set({{"Methods", edited}}, false);
        // A selection rule whose key "chi2" is not one of the offered keys.
        config.analysis.set({{"Sample_selection_method",
                              std::vector<dorvane::SelectionMethodEntry>{{"chi2", "maximum", 7.0}}}},
                            false);

        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        QCOMPARE(editor<QComboBox>(dialog, "IBA.Methods.RBS.Simulator")->currentText(), QString("simnra"));
        QCOMPARE(editor<QComboBox>(dialog, "IBA.Methods.RBS.File_type")->currentText(), QString("not-installed"));
        auto* rules = editor<QTableWidget>(dialog, "selectionTable");
        QCOMPARE(qobject_cast<QComboBox*>(rules->cellWidget(0, 0))->currentText(), QString("chi2"));

        // Other edits on the same pages still write the kept choices.
        editor<QLineEdit>(dialog, "IBA.Methods.RBS.Chi2Weight")->setText("2");
        // Adding a rule rebuilds nothing that was stored: the written list has the kept rule first
        // and the new one second.
        editor<QPushButton>(dialog, "addSelectionButton")->click();
        InputConfig written;
        written.copyFrom(config);
        dialog.applyToConfig(written, false);
        const auto writtenMethods = std::get<std::shared_ptr<dorvane::SettingTable>>(written.iba.get("Methods"));
        const auto& writtenRbs = std::get<dorvane::SettingIBAMethod>(writtenMethods->map.at("RBS"));
        QCOMPARE(std::get<std::string>(writtenRbs.map.at("Simulator")), std::string("simnra"));
        const auto writtenRules =
            std::get<std::vector<dorvane::SelectionMethodEntry>>(written.analysis.get("Sample_selection_method"));
        QCOMPARE(writtenRules.size(), std::size_t{2});
        QCOMPARE(writtenRules[0].key, std::string("chi2"));
        QCOMPARE(writtenRules[0].method, std::string("maximum"));
    }

    void missingParameterizationShowsTheDefault() {
        InputConfig config;
        // A project with only a layer count. Every per-layer list is missing, so the rows must
        // fall back to defaults.
        config.layers.set({{"NumberOfLayers", std::int64_t{2}}}, false);
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        auto* layers = editor<QTableWidget>(dialog, "layerTable");
        QCOMPARE(layers->rowCount(), 2);
        // A layer missing from the project shows "Erf-polynomial". A row added through the count
        // box shows "Constant" instead, as layerTableFollowsTheCountAndKeepsUntouchedRows checks.
        QCOMPARE(qobject_cast<QComboBox*>(layers->cellWidget(1, 4))->currentText(), QString("Erf-polynomial"));
        QCOMPARE(qobject_cast<QDoubleSpinBox*>(layers->cellWidget(1, 6))->value(), 5000.0);
    }

    void layerTableFollowsTheCountAndKeepsUntouchedRows() {
        DialogOnFixture opened(*this);
        InputConfig& config = opened.config;
        SettingsDialog& dialog = opened.dialog;
        auto* count = editor<QSpinBox>(dialog, "layerCountSpin");
        auto* layers = editor<QTableWidget>(dialog, "layerTable");
        QCOMPARE(layers->rowCount(), 3);
        // Column 7 shows the stored element text as written, including its spacing and the
        // nine-digit fraction.
        QCOMPARE(layers->item(1, 7)->text(), QString("C-12:0.123456789, D:0.5,Si:1"));
        QCOMPARE(qobject_cast<QCheckBox*>(layers->cellWidget(0, 1))->text(), QString("Yes"));
        // Raising the count from 3 to 4 appends one row holding a new layer's values: Constant
        // parameterization and thickness 5000.
        count->setValue(4);
        QCOMPARE(layers->rowCount(), 4);
        QCOMPARE(qobject_cast<QComboBox*>(layers->cellWidget(3, 4))->currentText(), QString("Constant"));
        QCOMPARE(qobject_cast<QDoubleSpinBox*>(layers->cellWidget(3, 6))->value(), 5000.0);
        layers->item(3, 7)->setText("Au:1");
        // Reads the table without saving. Thicknesses are the three stored ones, 1200, 5000 and
        // 10^12, followed by the new 5000.
        const dorvane::SettingMap read = dialog.readLayerTable();
        QCOMPARE(std::get<std::int64_t>(read.at("NumberOfLayers")), std::int64_t{4});
        QCOMPARE(std::get<std::vector<std::int64_t>>(read.at("ThicknessPerLayer")),
                 (std::vector<std::int64_t>{1200, 5000, 1000000000000, 5000}));
        QCOMPARE(std::get<std::vector<std::string>>(read.at("ElementsPerLayer")).back(), std::string("Au:1"));

        // Three rows again: the untouched lists go back exactly as stored.
        count->setValue(3);
        InputConfig written;
        written.copyFrom(config);
        dialog.applyToConfig(written, false);
        QCOMPARE(tomlText(written), tomlText(config));
    }

    // The layer count typed into its box as a user types it, up to
    // thousands of layers and back: the table follows, new layers hold a new
    // layer's values and kept ones their own, rows scrolled into view show
    // their editors while only the rows near the view hold any, and what is
    // edited on a far row or deleted from the middle is what the dialog saves.
    void typedLayerCountGivesTheRightRows() {
        DialogOnFixture opened(*this);
        InputConfig& config = opened.config;
        SettingsDialog& dialog = opened.dialog;
        // Shown, sized and active, so key clicks reach the focused box and the table has real
        // geometry for rowAt and scrolling.
        dialog.resize(900, 600);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* count = editor<QSpinBox>(dialog, "layerCountSpin");
        auto* layers = editor<QTableWidget>(dialog, "layerTable");
        QScrollBar* scrollBar = layers->verticalScrollBar();
        // Types as a user does, with keyboard tracking in effect. "3000" passes through 3, 30, 300
        // and 3000, and the table follows each count.
        const auto typeInto = [](QAbstractSpinBox* box, const QString& text) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
        };
        const auto shown = [layers](int row) { return rowShown(layers, row); };
        // Cells as shown for columns 0 to 7. Column 0 is roughness, 2 the sublayer count, 4
        // parameterization, 6 thickness and 7 elements. The next three lists are the fixture's
        // stored layers.
        const QStringList newLayer{"No", "No", "1", "Log", "Constant", "0", "5000", ""};
        const QStringList first{"No", "Yes", "1", "Linear", "Constant", "0", "1200", "Ti:0.3,O:0.6"};
        const QStringList second{"Yes", "No", "4", "Log", "Polynomial", "2", "5000", "C-12:0.123456789, D:0.5,Si:1"};
        const QStringList third{"No", "No", "10000", "Linear", "Erf-polynomial", "3", "1000000000000", "SiO2:1"};
        // rowAt gives -1 when the last row ends above the viewport's bottom pixel. In that case
        // the bottom visible row is the table's last row.
        const auto rowsInView = [layers] {
            const int last = layers->rowAt(layers->viewport()->height() - 1);
            return std::make_pair(layers->rowAt(0), last < 0 ? layers->rowCount() - 1 : last);
        };
        // Only rows near the view hold editors (seven each).
        const auto verifyEditorsNearTheView = [layers, &rowsInView] {
            flushDeletes();
            const auto [top, bottom] = rowsInView();
            const int rowsWithEditors = bottom - top + 1 + 2 * dorvane::VisibleRowEditors::kRowsAround;
            const int editors = layers->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
            QVERIFY2(editors <= 7 * rowsWithEditors, qPrintable(QString("%1 editors").arg(editors)));
        };

        typeInto(count, "3000");
        QCOMPARE(layers->rowCount(), 3000);
        QCOMPARE(shown(0), first);
        QCOMPARE(shown(1), second);
        QCOMPARE(shown(2), third);
        // Every visible row past the three stored ones must show a new layer's values.
        for (int row = 3; row <= rowsInView().second; ++row) QCOMPARE(shown(row), newLayer);
        verifyEditorsNearTheView();

        // The last layer, scrolled to as with the scroll bar, and edited.
        scrollBar->setValue(scrollBar->maximum());
        QCOMPARE(rowsInView().second, 2999);
        for (int row = rowsInView().first; row <= 2999; ++row) QCOMPARE(shown(row), newLayer);
        typeInto(qobject_cast<QAbstractSpinBox*>(layers->cellWidget(2999, 6)), "777");
        auto* roughness = qobject_cast<QCheckBox*>(layers->cellWidget(2999, 0));
        // The click aims at the check box indicator as the current style places it, where a user
        // clicks, whatever the style's layout.
        QStyleOptionButton box;
        box.initFrom(roughness);
        const QRect tick = roughness->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, roughness);
        QTest::mouseClick(roughness, Qt::LeftButton, {}, tick.center());
        // The label follows the state, so a checked box reads "Yes".
        QCOMPARE(roughness->text(), QString("Yes"));
        verifyEditorsNearTheView();

        // Back at the top, the second layer deleted with its menu.
        scrollBar->setValue(0);
        QCOMPARE(shown(1), second);
        ModalDriver driver;
        // The menu choice is queued before the menu opens. The context menu event is sent to the
        // viewport at the centre of row 1's elements cell.
        driver.chooseNextMenuItem("Delete layer");
        const QPoint at = layers->visualItemRect(layers->item(1, 7)).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, layers->viewport()->mapToGlobal(at));
        QApplication::sendEvent(layers->viewport(), &menuEvent);
        QVERIFY(driver.allAnswered());
        // Deleting a layer lowers the count box too, from 3000 to 2999.
        QCOMPARE(count->value(), 2999);
        QCOMPARE(layers->rowCount(), 2999);
        QCOMPARE(shown(0), first);
        QCOMPARE(shown(1), third);
        QCOMPARE(shown(2), newLayer);
        scrollBar->setValue(scrollBar->maximum());
        // The edited last layer moves up to index 2998 and keeps its roughness and its 777.
        QCOMPARE(shown(2998), (QStringList{"Yes", "No", "1", "Log", "Constant", "0", "777", ""}));
        verifyEditorsNearTheView();

        const dorvane::SettingMap read = dialog.readLayerTable();
        QCOMPARE(std::get<std::int64_t>(read.at("NumberOfLayers")), std::int64_t{2999});
        const auto thicknesses = std::get<std::vector<std::int64_t>>(read.at("ThicknessPerLayer"));
        QCOMPARE(thicknesses.size(), std::size_t{2999});
        QCOMPARE(thicknesses[0], std::int64_t{1200});
        QCOMPARE(thicknesses[1], std::int64_t{1000000000000});
        QCOMPARE(thicknesses[2], std::int64_t{5000});
        QCOMPARE(thicknesses[2998], std::int64_t{777});
        const auto rough = std::get<std::vector<bool>>(read.at("UseLayerRoughness"));
        // The deleted second layer was the only stored rough one, so after deletion the one true
        // entry is the last layer checked above.
        QCOMPARE(static_cast<int>(std::count(rough.begin(), rough.end(), true)), 1);
        QVERIFY(rough[2998]);
        QCOMPARE(std::get<std::vector<std::int64_t>>(read.at("N_sublayers"))[1], std::int64_t{10000});
        QCOMPARE(std::get<std::vector<std::string>>(read.at("Parameterization"))[1], std::string("Erf-polynomial"));
        QCOMPARE(std::get<std::vector<std::string>>(read.at("ElementsPerLayer"))[1], std::string("SiO2:1"));

        // Back to three rows: the new ones go, the kept ones stay as they are.
        typeInto(count, "3");
        QCOMPARE(layers->rowCount(), 3);
        QCOMPARE(shown(0), first);
        QCOMPARE(shown(1), third);
        QCOMPARE(shown(2), newLayer);
        typeInto(count, "4");
        QCOMPARE(shown(3), newLayer);
        InputConfig written;
        written.copyFrom(config);
        dialog.applyToConfig(written, false);
        // The kept layers' thicknesses 1200 and 10^12 come first, then 5000 for each new row.
        QCOMPARE(std::get<std::vector<std::int64_t>>(written.layers.get("ThicknessPerLayer")),
                 (std::vector<std::int64_t>{1200, 1000000000000, 5000, 5000}));
    }

    void fitToggleUpdatesTheCount() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        auto* label = editor<QLabel>(dialog, "fittableLabel");
        // RBS_particlesSr, RBS_calibrationLinear ("free"), Thickness_1 and the link.
        QCOMPARE(label->text(), QString("Number of fittable parameters: 4"));
        // Column 1 is the Fit? check. Unchecking it changes the cell's text to "No" and lowers the
        // label's count from 4 to 3 at once, without a Save.
        parameters->item(0, 1)->setCheckState(Qt::Unchecked);
        QCOMPARE(parameters->item(0, 1)->text(), QString("No"));
        QCOMPARE(label->text(), QString("Number of fittable parameters: 3"));
    }

    // The boxes allow what the rules allow.
    void layerAndPipelineRangesEqualTheRules() {
        SettingsDialog dialog;
        InputConfig config;
        dialog.m_config = &config;
        // An empty config still yields row 0 in both the layer and the pipeline tables, which the
        // range checks read.
        dialog.loadFromConfig(&config);
        QCOMPARE(editor<QSpinBox>(dialog, "layerCountSpin")->maximum(), 10000);
        auto* layers = editor<QTableWidget>(dialog, "layerTable");
        QCOMPARE(qobject_cast<QDoubleSpinBox*>(layers->cellWidget(0, 6))->maximum(), 1e12);
        auto* pipeline = editor<QTableWidget>(dialog, "pipelineTable");
        QCOMPARE(qobject_cast<QSpinBox*>(pipeline->cellWidget(0, 1))->maximum(), 10000000);
    }

    // The pipeline keeps every stage.
    void pipelineKeepsEveryStage() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        auto* pipeline = editor<QTableWidget>(dialog, "pipelineTable");
        // The fixture holds five stages, the last being LSHADE.
        QCOMPARE(pipeline->rowCount(), 5);
        QCOMPARE(qobject_cast<QComboBox*>(pipeline->cellWidget(4, 0))->currentText(), QString("LSHADE"));
        qobject_cast<QSpinBox*>(pipeline->cellWidget(0, 1))->setValue(4001);
        // readPipeline gives the stage names and their evaluation limits as a pair. The edited
        // first limit, 4001, appears while the other four stay as stored.
        QCOMPARE(dialog.readPipeline().first.size(), std::size_t{5});
        QCOMPARE(dialog.readPipeline().second,
                 (std::vector<std::int64_t>{4001, 2000, 1500, 10000000, 7}));
    }

    // The Parameters table follows the links.
    void linksKeepTheParameterTableConsistent() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        auto* links = editor<QTableWidget>(dialog, "linkTable");
        // Lists the names in column 0 in row order.
        auto names = [parameters] {
            QStringList list;
            for (int row = 0; row < parameters->rowCount(); ++row) list << parameters->item(row, 0)->text();
            return list;
        };
        // The rows as the file lists them, but for those the link holds, then the link.
        QCOMPARE(names().mid(0, 4),
                 (QStringList{"RBS_particlesSr", "RBS_calibrationLinear", "Thickness_1", "PorosityFraction_1"}));
        QCOMPARE(names().last(), QString("TiO2"));
        // Cons_1_O and Cons_1_Ti are the TiO2 link's members, so they get no rows of their own
        // while it holds them.
        QVERIFY(!names().contains("Cons_1_O"));
        QVERIFY(!names().contains("Cons_1_Ti"));

        // An edit of the link's value reaches its row and the link; the
        // members keep their own rows, which a fit does not use while linked.
        links->item(0, 3)->setText("0.4");
        QCOMPARE(parameters->item(dorvane::guitest::rowNamed(parameters, "TiO2"), 2)->text(), QString("0.4"));
        QCOMPARE(dialog.readParameterLinks(nullptr).front().value, 0.4);
        // Members still come back from readParameters, after the others, with their stored value
        // and FIXED status.
        auto read = dialog.readParameters(nullptr);
        QCOMPARE(read.back().name, std::string("Cons_1_O"));
        QCOMPARE(read.back().value, 0.6);
        QCOMPARE(read.back().status, std::string("FIXED"));

        // Removing the link gives its members their rows back, as stored.
        links->setCurrentCell(0, 0);
        dialog.removeLink();
        QVERIFY(!names().contains("TiO2"));
        QVERIFY(names().contains("Cons_1_O"));
        QVERIFY(names().contains("Cons_1_Ti"));
        read = dialog.readParameters(nullptr);
        for (const auto& entry : read) QVERIFY(entry.name != "TiO2");
        const auto oxygen = std::find_if(read.begin(), read.end(), [](const auto& e) { return e.name == "Cons_1_O"; });
        QVERIFY(oxygen != read.end());
        QCOMPARE(oxygen->value, 0.6);
        QCOMPARE(oxygen->status, std::string("FIXED"));

        // A new link over Thickness_1 takes its row over, named or not.
        dialog.addLink();
        links->item(0, 0)->setText("Both");
        auto* field = qobject_cast<QLineEdit*>(links->cellWidget(0, 2));
        // The ratio field keeps "name=ratio;..." text in this property. It is set directly here,
        // as the ratio editor would set it.
        field->setProperty("paramLinkData", "Thickness_1=1");
        links->item(0, 3)->setText("1500");
        QVERIFY(!names().contains("Thickness_1"));
        QVERIFY(names().contains("Both"));
        QCOMPARE(dialog.readParameterLinks(nullptr).front().value, 1500.0);
        read = dialog.readParameters(nullptr);
        // The member takes no row while linked, yet readParameters keeps its stored value and
        // bounds at the end of the list.
        QCOMPARE(read.back().name, std::string("Thickness_1"));
        QCOMPARE(read.back().value, 1200.0);
        QCOMPARE(read.back().lower, 100.0);
    }

    // The links' cross-checks end at the first error: a new link without
    // parameters would hide that a stored link's value lies outside its
    // bounds. The parameters' own write reports it over the stored links.
    void aRefusedLinkDoesNotHideTheFindingsOnTheOthers() {
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        auto links = std::get<std::vector<dorvane::ParameterConstraint>>(config.analysis.get("Parameter_constraints"));
        // Makes the one stored link hold a value outside its bounds, which produces a warning, not
        // an error.
        links.at(0).value = 0.5;  // TiO2's bounds are 0.1 to 0.45
        config.analysis.set({{"Parameter_constraints", links}}, false);
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        auto* linkTable = editor<QTableWidget>(dialog, "linkTable");
        // The new link gets a name but no parameters, which is an error in the links' own checks.
        editor<QPushButton>(dialog, "addLinkButton")->click();
        linkTable->item(linkTable->rowCount() - 1, 0)->setText("Empty");

        ModalDriver driver;
        // Load Samples validates the edits before asking for files, so the findings appear in its
        // box.
        editor<QPushButton>(dialog, "loadSamplesButton")->click();
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Load Samples"));
        const QStringList findings = driver.seen()[0].text.split('\n');
        QVERIFY2(findings.contains("[Error] Analysis.Parameter_constraints: Constraint Empty has no parameters."),
                 qPrintable(driver.seen()[0].text));
        QVERIFY2(findings.contains("[Warning] Analysis.Parameter_constraints: Value out of bounds for TiO2"),
                 qPrintable(driver.seen()[0].text));
        // The bounds warning appears once, even though both the link checks and the parameters'
        // write look at links.
        QCOMPARE(findings.count("[Warning] Analysis.Parameter_constraints: Value out of bounds for TiO2"), 1);
    }

    void ratioEditorKeepsUntouchedRatiosExactly() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        auto* links = editor<QTableWidget>(dialog, "linkTable");
        auto* field = qobject_cast<QLineEdit*>(links->cellWidget(0, 2));
        // Fifteen-digit ratio text that the ratio editor must not round.
        field->setProperty("paramLinkData", "Cons_1_Ti=0.333333333333333;Cons_1_O=2");
        ModalDriver driver;
        // The handler checks the editor's table and accepts without any edit.
        driver.answerNext([](QWidget* widget) {
            auto* table = widget->findChild<QTableWidget*>("ratioTable");
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(0, 0))->currentText(), QString("Cons_1_Ti"));
            qobject_cast<QDialog*>(widget)->accept();
        });
        dialog.editParameterRatios(field);
        // Accepting an unedited ratio editor keeps the property's text unchanged. The visible text
        // lists the pairs in display form.
        QCOMPARE(field->property("paramLinkData").toString(), QString("Cons_1_Ti=0.333333333333333;Cons_1_O=2"));
        QCOMPARE(field->text(), QString("[\"Cons_1_Ti\" : 0.333333333333333, \"Cons_1_O\" : 2]"));
    }

    // Names of added methods, refused names, asked deletion.
    void methodNamesAndDeletion() {
        DialogOnFixture opened(*this);
        InputConfig& config = opened.config;
        SettingsDialog& dialog = opened.dialog;
        // A second "NewMethod" is named "NewMethod_2". A method added without a name becomes
        // "IBA", then "IBA_2". Stored methods stay first, in stored order.
        dialog.addIbaMethodNamed("NewMethod");
        dialog.addIbaMethodNamed("NewMethod");
        dialog.addIbaMethod();
        dialog.addIbaMethod();
        QStringList titles;
        for (QGroupBox* group : dialog.ibaMethodGroups()) titles << group->title();
        QCOMPARE(titles, (QStringList{"ERDA", "RBS", "NewMethod", "NewMethod_2", "IBA", "IBA_2"}));
        QVERIFY(editor<QLineEdit>(dialog, "IBA.Methods.NewMethod_2.File_Suffix") != nullptr);
        // A new method's regions start from this default text.
        QCOMPARE(editor<QLineEdit>(dialog, "IBA.Methods.IBA.ROIs")->text(), QString("[[250, 2200, 1]]"));

        QGroupBox* rbs = dialog.ibaMethodGroups()[1];
        ModalDriver driver;
        // The answer fills the rename input. A name with a dot is refused in a box, and the title
        // stays.
        driver.fillNextInput("R.B.S");
        dialog.renameIbaMethod(rbs);
        QCOMPARE(driver.seen().back().title, QString("Rename Method"));
        QVERIFY(driver.seen().back().text.contains("cannot contain"));
        QCOMPARE(rbs->title(), QString("RBS"));

        driver.fillNextInput("ERDA");
        dialog.renameIbaMethod(rbs);
        QVERIFY(driver.seen().back().text.contains("already exists"));
        QCOMPARE(rbs->title(), QString("RBS"));

        // A rename moves the method's editors and regions along.
        driver.fillNextInput("EBS");
        dialog.renameIbaMethod(rbs);
        QCOMPARE(rbs->title(), QString("EBS"));
        QVERIFY(dialog.m_getters.count("IBA.Methods.EBS.Simulator") == 1);
        QVERIFY(dialog.m_getters.count("IBA.Methods.RBS.Simulator") == 0);
        QCOMPARE(editor<QLineEdit>(dialog, "IBA.Methods.EBS.ROIs")->text(), QString("[[20.5, 380.25, 1], [400, 500, 0.333333]]"));

        // Answering No to the deletion question keeps all six groups. Yes then removes NewMethod,
        // while NewMethod_2 keeps its getters.
        driver.pressNext(QMessageBox::No);
        dialog.deleteIbaMethod(dialog.ibaMethodGroups()[2]);
        QCOMPARE(driver.seen().back().title, QString("Delete Method"));
        QCOMPARE(int(dialog.ibaMethodGroups().size()), 6);
        driver.pressNext(QMessageBox::Yes);
        dialog.deleteIbaMethod(dialog.ibaMethodGroups()[2]);
        QCOMPARE(int(dialog.ibaMethodGroups().size()), 5);
        QVERIFY(dialog.m_getters.count("IBA.Methods.NewMethod.Simulator") == 0);
        QVERIFY(dialog.m_getters.count("IBA.Methods.NewMethod_2.Simulator") == 1);

        // A dot typed straight into a title is refused by Save as well.
        dialog.ibaMethodGroups()[0]->setTitle("E.R");
        InputConfig written;
        written.copyFrom(config);
        const auto diagnostics = dialog.applyToConfig(written, false);
        QVERIFY(!diagnostics.empty());
        QCOMPARE(diagnostics.front().message, std::string("IBA method name cannot contain '.': E.R"));
    }

    void renamedMethodIsSavedUnderItsNewName() {
        DialogOnFixture opened(*this);
        InputConfig& config = opened.config;
        SettingsDialog& dialog = opened.dialog;
        ModalDriver driver;
        driver.fillNextInput("EBS");
        // Group 1 is RBS in the fixture's order.
        dialog.renameIbaMethod(dialog.ibaMethodGroups()[1]);
        InputConfig written;
        written.copyFrom(config);
        QVERIFY(dialog.applyToConfig(written, false).empty());
        const auto methods = std::get<std::shared_ptr<dorvane::SettingTable>>(written.iba.get("Methods"));
        QCOMPARE(methods->map.count("RBS"), std::size_t{0});
        const auto& ebs = std::get<dorvane::SettingIBAMethod>(methods->map.at("EBS"));
        // The method's regions go to the new key with full precision, even though the field shows
        // 0.333333.
        QCOMPARE(std::get<std::vector<std::vector<double>>>(ebs.map.at("ROIs")),
                 (std::vector<std::vector<double>>{{20.5, 380.25, 1.0}, {400, 500, 0.333333333333}}));
        QCOMPARE(std::get<double>(ebs.map.at("Default_real_time")), 900.5);
    }

    // Deleting every method is saved.
    void deletingEveryMethodIsSaved() {
        DialogOnFixture opened(*this);
        InputConfig& config = opened.config;
        SettingsDialog& dialog = opened.dialog;
        ModalDriver driver;
        // One Yes answer is queued per deletion, and the loop stops when no group is left.
        while (!dialog.ibaMethodGroups().empty()) {
            driver.pressNext(QMessageBox::Yes);
            dialog.deleteIbaMethod(dialog.ibaMethodGroups().front());
        }
        InputConfig written;
        written.copyFrom(config);
        dialog.applyToConfig(written, false);
        const auto methods = std::get<std::shared_ptr<dorvane::SettingTable>>(written.iba.get("Methods"));
        // An empty Methods table is written; the stored methods are not kept in its place.
        QVERIFY(methods->map.empty());
    }

    void roiEditorEditsAndKeepsUntouchedNumbers() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        ModalDriver driver;
        // The region editor shows whole numbers in spin boxes: the stored 20.5 appears as 21. Only
        // the end of the second region is changed.
        driver.answerNext([](QWidget* widget) {
            auto* table = widget->findChild<QTableWidget*>("roiTable");
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(qobject_cast<QSpinBox*>(table->cellWidget(0, 0))->value(), 21);
            qobject_cast<QSpinBox*>(table->cellWidget(1, 1))->setValue(650);
            qobject_cast<QDialog*>(widget)->accept();
        });
        dialog.editRois("IBA.Methods.RBS");
        // Untouched numbers stay exact: 20.5, 380.25 and 0.333333333333 keep their values, while
        // only 500 becomes 650.
        QCOMPARE(editor<QLineEdit>(dialog, "IBA.Methods.RBS.ROIs")->text(), QString("[[20.5, 380.25, 1], [400, 650, 0.333333]]"));
        const SettingValue rois = dialog.currentValue(dialog.m_getters.at("IBA.Methods.RBS.ROIs"));
        QCOMPARE(std::get<std::vector<std::vector<double>>>(rois),
                 (std::vector<std::vector<double>>{{20.5, 380.25, 1.0}, {400, 650, 0.333333333333}}));

        // Removing every row and accepting writes an empty list, shown as "[ ]".
        driver.answerNext([](QWidget* widget) {
            auto* table = widget->findChild<QTableWidget*>("roiTable");
            table->setRowCount(0);
            qobject_cast<QDialog*>(widget)->accept();
        });
        dialog.editRois("IBA.Methods.ERDA");
        QCOMPARE(editor<QLineEdit>(dialog, "IBA.Methods.ERDA.ROIs")->text(), QString("[ ]"));
    }

    void speciesEditorChecksSymbols() {
        InputConfig config;
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        auto* layers = editor<QTableWidget>(dialog, "layerTable");
        // Two species: one with a nine-digit fraction, and O2, which is valid only as a compound.
        layers->item(0, 7)->setText("Si:0.123456789, O2:1");
        ModalDriver driver;
        // OK refuses O2 in element mode and the editor stays open; as a
        // compound it goes through. The presses run from the editor's own
        // event loop, where the driver can answer the box they open.
        driver.answerNext([](QWidget* widget) {
            // singleShot with delay 0 runs once the editor's own modal loop has started. The OK
            // press then opens its box inside that loop, and the second queued answer accepts it.
            QTimer::singleShot(0, widget, [widget] {
                auto* table = widget->findChild<QTableWidget*>("speciesTable");
                QCOMPARE(table->rowCount(), 2);
                QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(1, 0))->currentText(), QString("Element"));
                widget->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                QVERIFY(widget->isVisible());
                qobject_cast<QComboBox*>(table->cellWidget(1, 0))->setCurrentText("Compound");
                widget->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
        });
        driver.answerNext([](QWidget* box) { qobject_cast<QMessageBox*>(box)->accept(); });
        dialog.editSpecies(0);
        // Record 0 is the species editor and record 1 the box its OK opened.
        QCOMPARE(driver.seen()[1].title, QString("Invalid Symbol"));
        QCOMPARE(driver.seen()[1].text, QString("Element mode only accepts single elements or isotopes."));
        // The editor accepted with O2 as a compound, and the cell keeps the same text, fraction
        // digits included.
        QCOMPARE(layers->item(0, 7)->text(), QString("Si:0.123456789, O2:1"));

        layers->item(0, 7)->setText("Xx:1");
        // Clears the records so that the indices start again at the new editor.
        driver.clearSeen();
        driver.answerNext([](QWidget* widget) {
            QTimer::singleShot(0, widget, [widget] {
                // OK is refused for the unknown symbol, then reject closes the editor with the
                // cell unchanged.
                widget->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                qobject_cast<QDialog*>(widget)->reject();
            });
        });
        driver.answerNext([](QWidget* box) { qobject_cast<QMessageBox*>(box)->accept(); });
        dialog.editSpecies(0);
        QCOMPARE(driver.seen()[1].text, QString("Unknown element symbol: Xx"));
        QCOMPARE(layers->item(0, 7)->text(), QString("Xx:1"));

        // H2 reads as hydrogen with a count and as deuterium: OK names both
        // writings, in either mode, and the cell keeps what it held.
        layers->item(0, 7)->setText("O2:0.2, H2:0.1");
        driver.clearSeen();
        driver.answerNext([](QWidget* widget) {
            QTimer::singleShot(0, widget, [widget] {
                auto* table = widget->findChild<QTableWidget*>("speciesTable");
                qobject_cast<QComboBox*>(table->cellWidget(0, 0))->setCurrentText("Compound");
                qobject_cast<QComboBox*>(table->cellWidget(1, 0))->setCurrentText("Compound");
                widget->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                QVERIFY(widget->isVisible());
                qobject_cast<QDialog*>(widget)->reject();
            });
        });
        driver.answerNext([](QWidget* box) { qobject_cast<QMessageBox*>(box)->accept(); });
        dialog.editSpecies(0);
        QCOMPARE(driver.seen()[1].title, QString("Invalid Symbol"));
        QCOMPARE(driver.seen()[1].text,
                 QString("'H2' may mean hydrogen or deuterium: write H for hydrogen, or D, 2H or H-2 for deuterium."));
        QCOMPARE(layers->item(0, 7)->text(), QString("O2:0.2, H2:0.1"));
    }

    // Sample list actions change the dialog, not the project.
    void loadSamplesFromSpectrumFiles() {
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        const std::string before = tomlText(config);
        QTemporaryDir spectra;
        // P_0 has both methods' files and P_1 only RBS. The Odd files end in method suffixes but
        // do not follow the Scan naming.
        const QStringList names{"P_0_X_0_Y_RBS.dat", "P_0_X_0_Y_ERDA.dat", "P_1_X_0_Y_RBS.dat", "Odd_RBS.dat",
                                "Odd_ERDA.dat"};
        QStringList files;
        for (const QString& name : names) {
            QFile file(spectra.path() + "/" + name);
            // Opening a file for writing creates it empty; only the names matter to the load.
            QVERIFY(file.open(QIODevice::WriteOnly));
            files << file.fileName();
        }
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        QString askedStart;
        SettingsDialog::Choosers choosers;
        // Replaces the file dialog. It records the folder it was asked to start in and returns the
        // prepared files.
        choosers.openFiles = [&](QWidget*, const QString&, const QString& start, const QString&) {
            askedStart = start;
            return files;
        };
        dialog.setChoosers(choosers);
        // Scan mode is chosen before loading, because the naming check depends on the positioning
        // mode.
        editor<QComboBox>(dialog, "Analysis.Positioning_mode")->setCurrentText("Scan");

        ModalDriver driver;
        dialog.loadSampleListFromFile();
        // The chooser starts in the project's stored Spectrum_dir, "spectra".
        QCOMPARE(askedStart, QString("spectra"));
        auto* list = editor<QListWidget>(dialog, "sampleList");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("P_0_X_0_Y"));
        QCOMPARE(driver.seen().size(), std::size_t{1});
        QCOMPARE(driver.seen()[0].title, QString("Load Samples"));
        QCOMPARE(driver.seen()[0].text,
                 QString("Some sample points lack a spectrum of a measurement method:\n"
                         "Sample 'P_1_X_0_Y' has no ERDA spectrum (P_1_X_0_Y_ERDA.dat); its files are left out.\n\n"
                         "Some files matched a method suffix but do not conform to the Scan naming convention. "
                         "They were ignored:\nOdd_RBS.dat\nOdd_ERDA.dat"));
        // The spectrum folder becomes the absolute folder of the chosen files, and the sample
        // count field follows the list.
        QCOMPARE(editor<QLineEdit>(dialog, "Analysis.Spectrum_dir")->text(), QDir(spectra.path()).absolutePath());
        QCOMPARE(editor<QLineEdit>(dialog, "Analysis.Number_of_samples")->text(), QString("1"));
        QVERIFY(editor<QLineEdit>(dialog, "Analysis.Number_of_samples")->isReadOnly());
        // The load changes only the dialog. The project is written at Save below.
        QCOMPARE(tomlText(config), before);

        saveButton(dialog)->click();
        QCOMPARE(std::get<std::vector<std::string>>(config.analysis.get("Sample_list")),
                 (std::vector<std::string>{"P_0_X_0_Y"}));
        QCOMPARE(std::get<std::int64_t>(config.analysis.get("Number_of_samples")), std::int64_t{1});
        QCOMPARE(std::get<std::string>(config.analysis.get("Spectrum_dir")),
                 QDir(spectra.path()).absolutePath().toStdString());
    }

    // Files from which no point can be loaded leave the list and the
    // spectrum folder as they were, and the box says why.
    void aLoadThatFindsNoPointChangesNothing_data() {
        // Three ways of choosing files that give no complete point. Each reason follows the common
        // opening of the box text.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("reason");
        QTest::newRow("one method's files only")
            << QStringList{"P_0_X_0_Y_RBS.dat", "P_1_X_0_Y_RBS.dat", "Q_0_X_0_Y_ERDA.dat"}
            << QString("Some sample points lack a spectrum of a measurement method:\n"
                       "Sample 'P_0_X_0_Y' has no ERDA spectrum (P_0_X_0_Y_ERDA.dat); its files are left out.\n"
                       "Sample 'P_1_X_0_Y' has no ERDA spectrum (P_1_X_0_Y_ERDA.dat); its files are left out.\n"
                       "Sample 'Q_0_X_0_Y' has no RBS spectrum (Q_0_X_0_Y_RBS.dat); its files are left out.");
        QTest::newRow("no method's files") << QStringList{"P_0_X_0_Y.txt", "notes.md"}
                                           << QString("None of the chosen files ends in a measurement method's "
                                                      "suffix:\n_ERDA.dat, _RBS.dat");
        QTest::newRow("names off the scan naming")
            << QStringList{"Odd_RBS.dat", "Odd_ERDA.dat"}
            << QString("Some files matched a method suffix but do not conform to the Scan naming convention. They "
                       "were ignored:\nOdd_RBS.dat\nOdd_ERDA.dat");
    }
    void aLoadThatFindsNoPointChangesNothing() {
        QFETCH(QStringList, names);
        QFETCH(QString, reason);
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        const std::string before = tomlText(config);
        QTemporaryDir spectra;
        QStringList files;
        for (const QString& name : names) {
            QFile file(spectra.path() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            files << file.fileName();
        }
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        editor<QComboBox>(dialog, "Analysis.Positioning_mode")->setCurrentText("Scan");
        auto* list = editor<QListWidget>(dialog, "sampleList");
        // The list and folder are noted before the load, so they can be checked to be unchanged
        // after it.
        QStringList listed;
        for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
        const QString folder = editor<QLineEdit>(dialog, "Analysis.Spectrum_dir")->text();

        ModalDriver driver;
        // Here the driver answers the file chooser, instead of the Choosers hook used in other
        // cases.
        driver.chooseNextFiles(files);
        editor<QPushButton>(dialog, "loadSamplesButton")->click();
        QVERIFY(driver.allAnswered());
        // Exactly one message box must come from the load: the refusal with its reason.
        const std::vector<ModalRecord> shown = boxes(driver);
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].title, QString("Load Samples"));
        QCOMPARE(shown[0].text, "No sample point could be loaded from the chosen files; the sample list and the "
                                "spectrum folder are unchanged.\n\n" +
                                    reason);
        QStringList after;
        for (int row = 0; row < list->count(); ++row) after << list->item(row)->text();
        QCOMPARE(after, listed);
        // The count label keeps describing the list as it was before the load.
        QCOMPARE(editor<QLabel>(dialog, "sampleCountLabel")->text(),
                 QString("Number of sample points: %1").arg(listed.size()));
        QCOMPARE(editor<QLineEdit>(dialog, "Analysis.Spectrum_dir")->text(), folder);
        QCOMPARE(tomlText(config), before);
    }

    // Hundreds of points without their second method's file: the box stays
    // readable, and its details name every one.
    void manyIncompletePointsAreAllNamed() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        QStringList files;
        // 300 RBS files but only P_0's ERDA file, so 299 points are incomplete. The paths do not
        // exist; the load works from names alone.
        for (int point = 0; point < 300; ++point) files << QString("/spectra/P_%1_X_0_Y_RBS.dat").arg(point);
        files << "/spectra/P_0_X_0_Y_ERDA.dat";
        SettingsDialog::Choosers choosers;
        choosers.openFiles = [&](QWidget*, const QString&, const QString&, const QString&) { return files; };
        dialog.setChoosers(choosers);
        ModalDriver driver;
        QString shown;
        QString details;
        // Copies the visible and detailed text, then closes the box.
        driver.answerNext([&](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box)->text();
            details = qobject_cast<QMessageBox*>(box)->detailedText();
            box->close();
        });
        editor<QPushButton>(dialog, "loadSamplesButton")->click();
        QVERIFY(driver.allAnswered());
        auto* list = editor<QListWidget>(dialog, "sampleList");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("P_0_X_0_Y"));
        const QString reason("Some sample points lack a spectrum of a measurement method:");
        QVERIFY2(shown.startsWith(reason + '\n'), qPrintable(shown));
        const QStringList detailLines = details.split('\n');
        // The details hold the heading plus one line per incomplete point: 1 + 299 = 300.
        QCOMPARE(detailLines.size(), 300);
        QCOMPARE(detailLines.front(), reason);
        QCOMPARE(detailLines.filter("has no ERDA spectrum").size(), 299);
        dorvane::guitest::verifyListingText(shown, details, {"Load Samples", {{reason, detailLines.mid(1), false}}});
        QVERIFY(detailLines.contains("Sample 'P_299_X_0_Y' has no ERDA spectrum (P_299_X_0_Y_ERDA.dat); its files are "
                                     "left out."));
    }

    void loadSamplesRefusesInvalidEditsBeforeAskingForFiles() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        bool asked = false;
        SettingsDialog::Choosers choosers;
        choosers.openFiles = [&](QWidget*, const QString&, const QString&, const QString&) {
            asked = true;
            return QStringList();
        };
        dialog.setChoosers(choosers);
        // An empty suffix is an error that must stop Load Samples before any chooser opens.
        editor<QLineEdit>(dialog, "IBA.Methods.RBS.File_Suffix")->setText("");
        ModalDriver driver;
        dialog.loadSampleListFromFile();
        QVERIFY(!asked);
        QCOMPARE(driver.seen().at(0).title, QString("Load Samples"));
        QCOMPARE(driver.seen().at(0).text, QString("[Error] RBS.File_Suffix: File_Suffix cannot be empty."));
    }

    // A file's name is the only source of its sample's name: a name the
    // program cannot keep is refused, never listed in another spelling.
    void loadSamplesRefusesNamesItCannotKeep_data() {
        QTest::addColumn<QString>("refusedName");
        QTest::addColumn<QString>("refusal");
        // Qt drops a leading U+FEFF when it decodes UTF-8: the twin would be
        // listed twice and the marked files never read.
        QTest::newRow("byte-order mark") << QChar(0xFEFF) + QString("P_0_X_0_Y")
                                         << QString("Sample name '\\uFEFFP_0_X_0_Y' refused: it starts with the "
                                                    "invisible character U+FEFF (byte-order mark), which would be "
                                                    "dropped from the name");
        QTest::newRow("control character") << QString::fromUtf8("P\x01_1_X_0_Y")
                                           << QString("Sample name 'P\\u0001_1_X_0_Y' refused: it contains the "
                                                      "control character U+0001");
        QTest::newRow("delete") << QString::fromUtf8("P\x7F_1_X_0_Y")
                                << QString("Sample name 'P\\u007F_1_X_0_Y' refused: it contains the control "
                                           "character U+007F");
        QTest::newRow("C1 control character") << QString::fromUtf8("P\xC2\x85_1_X_0_Y")
                                              << QString("Sample name 'P\\u0085_1_X_0_Y' refused: it contains the "
                                                         "control character U+0085");
    }

    void loadSamplesRefusesNamesItCannotKeep() {
        QFETCH(QString, refusedName);
        QFETCH(QString, refusal);
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        QTemporaryDir spectra;
        QStringList files;
        // Both methods' files are created for the good sample and for the refused one, so only the
        // name can be the reason it is left out.
        for (const QString& sample : {QString("P_0_X_0_Y"), refusedName}) {
            for (const QString& suffix : {QString("RBS.dat"), QString("ERDA.dat")}) {
                QFile file(spectra.path() + "/" + sample + "_" + suffix);
                QVERIFY(file.open(QIODevice::WriteOnly));
                files << file.fileName();
            }
        }
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        editor<QComboBox>(dialog, "Analysis.Positioning_mode")->setCurrentText("Scan");

        ModalDriver driver;
        driver.chooseNextFiles(files);
        editor<QPushButton>(dialog, "loadSamplesButton")->click();
        QVERIFY(driver.allAnswered());
        auto* list = editor<QListWidget>(dialog, "sampleList");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("P_0_X_0_Y"));
        QCOMPARE(editor<QLabel>(dialog, "sampleCountLabel")->text(), QString("Number of sample points: 1"));
        const std::vector<ModalRecord> shown = boxes(driver);
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].title, QString("Load Samples"));
        // The refused name's files are named in the box and left out. The good sample alone is
        // listed, and Save stores only it.
        QCOMPARE(shown[0].text, "Some sample names cannot be used. Their files were ignored:\n" + refusal);

        saveButton(dialog)->click();
        QCOMPARE(std::get<std::vector<std::string>>(config.analysis.get("Sample_list")),
                 (std::vector<std::string>{"P_0_X_0_Y"}));
        QCOMPARE(std::get<std::int64_t>(config.analysis.get("Number_of_samples")), std::int64_t{1});
    }

    void removeAllSamplesWaitsForSave() {
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        const std::string before = tomlText(config);
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        // Removing all samples empties only the dialog's list until Save.
        editor<QPushButton>(dialog, "removeAllSamplesButton")->click();
        QCOMPARE(editor<QListWidget>(dialog, "sampleList")->count(), 0);
        QCOMPARE(editor<QLabel>(dialog, "sampleCountLabel")->text(), QString("Number of sample points: 0"));
        QCOMPARE(tomlText(config), before);

        // Save refuses while an analysis runs, and stores nothing.
        bool running = true;
        // The callback is asked at Save. running is captured by reference, so clearing it lets the
        // next Save through.
        dialog.setAnalysisRunningCheck([&running] { return running; });
        ModalDriver driver;
        saveButton(dialog)->click();
        QCOMPARE(driver.seen().at(0).title, QString("Settings"));
        QCOMPARE(driver.seen().at(0).text,
                 QString("Cannot save settings while analysis is running. Please abort the analysis first."));
        QCOMPARE(tomlText(config), before);

        // The same dialog, still holding the emptied list, is saved once the analysis stops.
        running = false;
        saveButton(dialog)->click();
        QVERIFY(std::get<std::vector<std::string>>(config.analysis.get("Sample_list")).empty());
        QCOMPARE(std::get<std::int64_t>(config.analysis.get("Number_of_samples")), std::int64_t{0});
    }

    // While live analysis is on, Save refuses a change of the spectrum folder
    // or of the sample list, saying which changed, stores nothing and keeps
    // the dialog with its edits; every other change is saved, and so is any
    // once live analysis is off.
    void liveAnalysisRefusesAnotherSpectrumFolderOrSampleList_data() {
        // Rows pair an edit with whether live analysis runs. changed holds the words the refusal
        // must contain.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("changed");  // empty when the Save is taken
        QTest::newRow("spectrum folder, live") << "folder" << true << "change the spectrum folder";
        QTest::newRow("sample list emptied, live") << "samples" << true << "change the sample list";
        QTest::newRow("threads, live") << "threads" << true << "";
        QTest::newRow("spectrum folder, no live analysis") << "folder" << false << "";
        QTest::newRow("sample list emptied, no live analysis") << "samples" << false << "";
    }
    void liveAnalysisRefusesAnotherSpectrumFolderOrSampleList() {
        QFETCH(QString, edit);
        QFETCH(bool, live);
        QFETCH(QString, changed);
        const bool refused = !changed.isEmpty();
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        // Each row's live flag is captured by value in the check the dialog consults at Save.
        dialog.setLiveAnalysisCheck([live] { return live; });
        const std::string before = tomlText(opened.config);
        if (edit == "folder") {
            editor<QLineEdit>(dialog, "Analysis.Spectrum_dir")->setText("elsewhere");
        } else if (edit == "samples") {
            editor<QPushButton>(dialog, "removeAllSamplesButton")->click();
        } else {
            editor<QLineEdit>(dialog, "Fit.Nthreads")->setText("7");
        }
        // Shown, because verifyLiveSave judges a taken Save by the dialog closing, and a dialog
        // never shown is hidden either way.
        dialog.show();
        ModalDriver driver;
        saveButton(dialog)->click();
        verifyLiveSave(driver, 0, changed, dialog, before, tomlText(opened.config));
        // Stops after an earlier failure, or after a taken Save, since the edits must survive only
        // a refused one.
        if (QTest::currentTestFailed() || !refused) return;
        QCOMPARE(editor<QLineEdit>(dialog, "Analysis.Spectrum_dir")->text(),
                 edit == "folder" ? QString("elsewhere") : QString("spectra"));
        QCOMPARE(editor<QListWidget>(dialog, "sampleList")->count(), edit == "samples" ? 0 : 3);
    }

    // While live analysis is on, Save refuses an edit that makes other files
    // a point's (a method's suffix, a method added or deleted), saying which,
    // stores nothing and keeps the dialog with its edits; a method's name
    // (its parameters renamed with it by Refresh from Config) or its other
    // settings are saved, and so is any suffix once live analysis is off.
    void liveAnalysisRefusesOtherFilesForAPoint_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("changed");  // empty when the Save is taken
        QTest::newRow("suffix typed, live") << "suffix" << true << "change a measurement method's File_Suffix";
        QTest::newRow("method added, live") << "add" << true << "add a measurement method";
        QTest::newRow("method deleted, live") << "delete" << true << "delete a measurement method";
        QTest::newRow("method renamed, live") << "rename" << true << "";
        QTest::newRow("method's weight typed, live") << "weight" << true << "";
        QTest::newRow("suffix typed, no live analysis") << "suffix" << false << "";
    }
    void liveAnalysisRefusesOtherFilesForAPoint() {
        QFETCH(QString, edit);
        QFETCH(bool, live);
        QFETCH(QString, changed);
        const bool refused = !changed.isEmpty();
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        dialog.setLiveAnalysisCheck([live] { return live; });
        dialog.show();
        const std::string before = tomlText(opened.config);
        ModalDriver driver;
        // Types as a user does, then confirms the field shows exactly the text typed.
        const auto typeInto = [&dialog](const QString& path, const QString& text) {
            auto* field = editor<QLineEdit>(dialog, path);
            QVERIFY(field);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, text);
            QCOMPARE(field->text(), text);
        };
        // Opens a method group's context menu at a point inside it. The queued menu choice and
        // answers handle what opens.
        const auto openMenuOf = [&dialog](const QString& method) {
            QGroupBox* group = editor<QGroupBox>(dialog, "IBA.Methods." + method);
            QVERIFY(group);
            const QPoint at(5, 5);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, group->mapToGlobal(at));
            QApplication::sendEvent(group, &event);
        };
        if (edit == "suffix") {
            typeInto("IBA.Methods.RBS.File_Suffix", "RBS.txt");
        } else if (edit == "add") {
            // The added method is named "IBA", and it gets its own suffix so that it names files
            // of its own.
            editor<QPushButton>(dialog, "addIbaMethodButton")->click();
            typeInto("IBA.Methods.IBA.File_Suffix", "NRA.dat");
        } else if (edit == "delete") {
            // Menu item and confirmation are queued before the menu opens, and both must be used.
            driver.chooseNextMenuItem("Delete This Method");
            driver.pressNext(QMessageBox::Yes);
            openMenuOf("ERDA");
            QVERIFY(driver.allAnswered());
            QVERIFY(!editor<QGroupBox>(dialog, "IBA.Methods.ERDA"));
        } else if (edit == "rename") {
            driver.chooseNextMenuItem("Rename Method");
            driver.fillNextInput("EBS");
            openMenuOf("RBS");
            QVERIFY(driver.allAnswered());
            QVERIFY(editor<QGroupBox>(dialog, "IBA.Methods.EBS"));
            // The parameters of RBS name no parameter once it is EBS.
            editor<QPushButton>(dialog, "refreshFromConfigButton")->click();
        } else {
            typeInto("IBA.Methods.RBS.Chi2Weight", "2");
        }
        // Counts what the edit itself opened, so verifyLiveSave judges only the boxes Save adds.
        const std::size_t asked = driver.seen().size();
        saveButton(dialog)->click();
        verifyLiveSave(driver, asked, changed, dialog, before, tomlText(opened.config));
        if (QTest::currentTestFailed() || !refused) return;
        QCOMPARE(editor<QLineEdit>(dialog, "IBA.Methods.RBS.File_Suffix")->text(),
                 edit == "suffix" ? QString("RBS.txt") : QString("RBS.dat"));
        QCOMPARE(editor<QGroupBox>(dialog, "IBA.Methods.IBA") != nullptr, edit == "add");
        QCOMPARE(editor<QGroupBox>(dialog, "IBA.Methods.ERDA") == nullptr, edit == "delete");
    }

    // While live analysis is on, the spectrum folder chosen again as the
    // folder the project names, written another way (as a chooser may give
    // it), is no change: Save stores the other edits and the project goes on
    // naming its folder as it did. Another folder, or one that does not
    // exist, is refused.
    void liveAnalysisTakesItsSpectrumFolderWrittenAnotherWay_data() {
        // Rows give the folder the chooser returns. "%1" is replaced by the project folder, and
        // refused marks a real change.
        QTest::addColumn<QString>("chosen");  // "%1" is the project's folder
        QTest::addColumn<bool>("refused");
        QTest::newRow("trailing slash") << "spectra/" << false;
        QTest::newRow("dot step") << "./spectra" << false;
        QTest::newRow("absolute, ending in a dot") << "%1/spectra/." << false;
        QTest::newRow("symbolic link") << "link" << false;
        QTest::newRow("through another folder") << "elsewhere/../spectra" << false;
        QTest::newRow("another folder") << "elsewhere" << true;
        QTest::newRow("a folder that does not exist") << "missing/" << true;
    }
    void liveAnalysisTakesItsSpectrumFolderWrittenAnotherWay() {
        QFETCH(QString, chosen);
        QFETCH(bool, refused);
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        const QString project = QDir::currentPath();
        // Creates the project's "spectra" and a second folder, plus a symbolic link to "spectra".
        // An old link is removed first because QFile::link does not replace an existing file.
        QVERIFY(QDir(project).mkpath("spectra") && QDir(project).mkpath("elsewhere"));
        QFile::remove(project + "/link");
        QVERIFY(QFile::link(project + "/spectra", project + "/link"));
        const QString typed = chosen.contains("%1") ? chosen.arg(project) : chosen;
        dialog.setLiveAnalysisCheck([] { return true; });
        SettingsDialog::Choosers choosers;
        // The chooser returns the row's text as it is, as a system chooser might return a
        // differently written path.
        choosers.directory = [typed](QWidget*, const QString&, const QString&) { return typed; };
        dialog.setChoosers(choosers);
        dialog.show();
        const std::string before = tomlText(opened.config);

        auto* folder = editor<QLineEdit>(dialog, "Analysis.Spectrum_dir");
        QCOMPARE(folder->text(), QString("spectra"));
        // A double-click opens the directory chooser, and the field takes its answer verbatim.
        QTest::mouseDClick(folder, Qt::LeftButton);
        QCOMPARE(folder->text(), typed);
        auto* threads = editor<QLineEdit>(dialog, "Fit.Nthreads");
        threads->setFocus();
        threads->selectAll();
        // A threads edit gives the allowed rows something to store, which verifyLiveSave requires.
        QTest::keyClicks(threads, "7");
        ModalDriver driver;
        saveButton(dialog)->click();
        verifyLiveSave(driver, 0, refused ? QString("change the spectrum folder") : QString(), dialog, before,
                       tomlText(opened.config));
        if (QTest::currentTestFailed()) return;
        if (refused) {
            QCOMPARE(folder->text(), typed);
            return;
        }
        // An equivalent folder is not written back: the project keeps naming "spectra" as it did.
        QCOMPARE(std::get<std::string>(opened.config.analysis.get("Spectrum_dir")), std::string("spectra"));
        QCOMPARE(std::get<std::int64_t>(opened.config.fit.get("Nthreads")), std::int64_t{7});
    }

    // The window changes the project while the dialog is open (a live folder
    // adds a point and names its folder): Save writes the values the user
    // changed onto the project as it is then, and keeps everything else.
    void saveWritesTheEditsOntoTheProjectAsItIsAtSave() {
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        // Stands in for the window during live analysis: it appends a sample, updates the count
        // and names a folder after the sample.
        const auto arrive = [&config](const std::string& sample) {
            auto names = std::get<std::vector<std::string>>(config.analysis.get("Sample_list"));
            names.push_back(sample);
            config.analysis.set({{"Sample_list", names},
                                 {"Number_of_samples", static_cast<std::int64_t>(names.size())},
                                 {"Spectrum_dir", std::string("live_" + sample)}},
                                false);
        };
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        // Arrives after the dialog loaded and before Save, so the dialog's snapshot is older than
        // the project.
        arrive("P_4_X_4_Y");
        const std::string meanwhile = tomlText(config);
        ModalDriver driver;
        saveButton(dialog)->click();
        QVERIFY2(driver.seen().empty(), driver.seen().empty() ? "" : qPrintable(driver.seen().front().text));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Saving without an edit keeps everything that arrived meanwhile.
        QCOMPARE(tomlText(config), meanwhile);

        // An edit in the dialog is written; what arrived meanwhile stays.
        dialog.loadFromConfig(&config);
        editor<QLineEdit>(dialog, "Fit.Nthreads")->setText("7");
        editor<QComboBox>(dialog, "Analysis.Positioning_mode")->setCurrentText("Scan");
        arrive("P_5_X_5_Y");
        saveButton(dialog)->click();
        QVERIFY2(driver.seen().empty(), driver.seen().empty() ? "" : qPrintable(driver.seen().front().text));
        QCOMPARE(std::get<std::int64_t>(config.fit.get("Nthreads")), std::int64_t{7});
        QCOMPARE(std::get<std::string>(config.analysis.get("Positioning_mode")), std::string("Scan"));
        // The fixture's three samples, one with a comma and one with edge blanks, then the two
        // arrivals.
        const std::vector<std::string> samples{"S_0_X_0_Y", "S, with comma_1_X_2_Y", " edge blank ", "P_4_X_4_Y",
                                               "P_5_X_5_Y"};
        QCOMPARE(std::get<std::vector<std::string>>(config.analysis.get("Sample_list")), samples);
        QCOMPARE(std::get<std::int64_t>(config.analysis.get("Number_of_samples")), std::int64_t{5});
        QCOMPARE(std::get<std::string>(config.analysis.get("Spectrum_dir")), std::string("live_P_5_X_5_Y"));

        // The user's own change of a key the window changed too wins.
        dialog.loadFromConfig(&config);
        editor<QPushButton>(dialog, "removeAllSamplesButton")->click();
        arrive("P_6_X_6_Y");
        saveButton(dialog)->click();
        QVERIFY(std::get<std::vector<std::string>>(config.analysis.get("Sample_list")).empty());
        QCOMPARE(std::get<std::int64_t>(config.analysis.get("Number_of_samples")), std::int64_t{0});
    }

    // A count the project gives that is not its list's is a warning, which
    // stops no Save: Save saves, keeps the count as the project gives it
    // (a save without an edit rewrites nothing), and then says the warning.
    void aStaleSampleCountIsKeptAndSaidAtSave() {
        const QString folder = fixtureFolder();
        CurrentFolder here(folder);
        QFile fixture(folder + "/every_feature.toml");
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        // Rewrites the fixture's count from 3 to 7 while the list keeps three samples.
        QByteArray text = fixture.readAll();
        fixture.close();
        QVERIFY(text.contains("Number_of_samples = 3\n"));
        text.replace("Number_of_samples = 3\n", "Number_of_samples = 7\n");
        QVERIFY(fixture.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fixture.write(text);
        fixture.close();
        InputConfig config;
        // Diagnostics are not checked, since the stale count is the point of this case.
        config.loadConfig(dorvaneString(folder + "/every_feature.toml"));
        QCOMPARE(std::get<std::int64_t>(config.analysis.get("Number_of_samples")), std::int64_t{7});

        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        // The field shows the list's size, 3, not the stored 7.
        QCOMPARE(editor<QLineEdit>(dialog, "Analysis.Number_of_samples")->text(), QString("3"));
        ModalDriver driver;
        saveButton(dialog)->click();
        // The Save is accepted first, and the warning box follows.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen()[0].title, QString("Validation"));
        QCOMPARE(driver.seen()[0].text,
                 QString("[Warning] Analysis.Sample_list: Sample_list size does not match Number_of_samples."));
        // The stored count stays 7, because an unedited count is not rewritten.
        QCOMPARE(std::get<std::int64_t>(config.analysis.get("Number_of_samples")), std::int64_t{7});
        QCOMPARE(std::get<std::vector<std::string>>(config.analysis.get("Sample_list")).size(), std::size_t{3});
    }

    // A thickness typed in the layer table is the one its layer's fit starts
    // from: the layer's Thickness row of Parameters takes it as its value,
    // with bounds that hold it, and Save writes it in both places.
    void aTypedLayerThicknessIsWhereItsFitStarts_data() {
        // Rows give the layer, the thickness typed and the Thickness row expected as Value, Lower,
        // Upper. When the typed value leaves the row's bounds, the bounds become a tenth and twice
        // the value: 3000 gives 300 to 6000, and 100 gives 10 to 200.
        QTest::addColumn<int>("layer");  // counted from 0
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("row");  // Value, Lower, Upper
        // Thickness_1 is 1200 in 100 .. 2000, Thickness_2 5000 in 500 .. 10000.
        QTest::newRow("within the row's bounds") << 0 << "1500" << QStringList{"1500", "100", "2000"};
        QTest::newRow("above the row's bounds") << 0 << "3000" << QStringList{"3000", "300", "6000"};
        QTest::newRow("below the row's bounds") << 1 << "100" << QStringList{"100", "10", "200"};
    }
    void aTypedLayerThicknessIsWhereItsFitStarts() {
        QFETCH(int, layer);
        QFETCH(QString, typed);
        QFETCH(QStringList, row);
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        // Active window, so the typed keys reach the spin box.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* layers = editor<QTableWidget>(dialog, "layerTable");
        QVERIFY(layers->horizontalHeaderItem(6)->toolTip().contains("Thickness row of Parameters"));
        auto* thickness = qobject_cast<QDoubleSpinBox*>(layers->cellWidget(layer, 6));
        QVERIFY(thickness);
        thickness->setFocus();
        thickness->selectAll();
        QTest::keyClicks(thickness, typed);
        // Return commits the spin box value, which updates the Parameters row at once.
        QTest::keyClick(thickness, Qt::Key_Return);
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        const QString name = QString("Thickness_%1").arg(layer + 1);
        int line = -1;
        for (int r = 0; r < parameters->rowCount(); ++r) {
            if (parameters->item(r, 0)->text() == name) line = r;
        }
        QVERIFY(line >= 0);
        QCOMPARE((QStringList{parameters->item(line, 2)->text(), parameters->item(line, 3)->text(),
                              parameters->item(line, 4)->text()}),
                 row);

        ModalDriver driver;
        saveButton(dialog)->click();
        QVERIFY2(driver.seen().empty(), driver.seen().empty() ? "" : qPrintable(driver.seen().front().text));
        const auto thicknesses = std::get<std::vector<std::int64_t>>(opened.config.layers.get("ThicknessPerLayer"));
        // Compared with the typed text read as an integer.
        QCOMPARE(thicknesses.at(static_cast<std::size_t>(layer)), std::int64_t(typed.toLongLong()));
        const auto rows = std::get<std::vector<dorvane::ParameterEntry>>(opened.config.analysis.get("Parameters"));
        const auto saved = std::find_if(rows.begin(), rows.end(),
                                        [&name](const dorvane::ParameterEntry& e) { return e.name == name.toStdString(); });
        QVERIFY(saved != rows.end());
        // QString::number writes these whole doubles without a fraction, so they compare with the
        // row's texts.
        QCOMPARE((QStringList{QString::number(saved->value), QString::number(saved->lower), QString::number(saved->upper)}),
                 row);
    }

    // Loading samples needs the methods' suffixes alone: a warning of the
    // edits (a held value outside its bounds) does not stop it.
    void aWarningDoesNotStopLoadSamples() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        int fwhm = -1;
        for (int row = 0; row < parameters->rowCount(); ++row) {
            if (parameters->item(row, 0)->text() == "RBS_fwhm") fwhm = row;
        }
        QVERIFY(fwhm >= 0);
        // RBS_fwhm's upper bound is 50. A value of 60 is then outside it, which is a warning.
        QCOMPARE(parameters->item(fwhm, 4)->text(), QString("50"));
        parameters->item(fwhm, 2)->setText("60");
        SettingsDialog::Choosers choosers;
        choosers.openFiles = [](QWidget*, const QString&, const QString&, const QString&) {
            return QStringList{"/spectra/Q_1_X_2_Y_RBS.dat", "/spectra/Q_1_X_2_Y_ERDA.dat"};
        };
        dialog.setChoosers(choosers);
        ModalDriver driver;
        QTest::mouseClick(editor<QPushButton>(dialog, "loadSamplesButton"), Qt::LeftButton);
        QVERIFY(driver.allAnswered());
        // No box at all: the warning neither stops nor interrupts the load.
        QCOMPARE(int(boxes(driver).size()), 0);
        auto* list = editor<QListWidget>(dialog, "sampleList");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("Q_1_X_2_Y"));
        QCOMPARE(editor<QLabel>(dialog, "sampleCountLabel")->text(), QString("Number of sample points: 1"));
    }

    void selectionRulesAreKeptAndEdited() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        auto* table = editor<QTableWidget>(dialog, "selectionTable");
        // Three stored rules, editable while a selection mode is set.
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(table->isEnabled());
        auto* key = qobject_cast<QComboBox*>(table->cellWidget(1, 0));
        // The key choices offer a chi2 per method and parameter names beside the stored key.
        QCOMPARE(key->currentText(), QString("Chi2-RBS"));
        QVERIFY(key->findText("Chi2-ERDA") >= 0);
        QVERIFY(key->findText("Thickness_1") >= 0);
        // A new rule starts as Chi2, Minimum, 5000. The first rule keeps all its threshold digits.
        editor<QPushButton>(dialog, "addSelectionButton")->click();
        const auto rules = dialog.readSelectionMethods();
        QCOMPARE(rules.size(), std::size_t{4});
        QCOMPARE(rules[0].threshold, 5000.123456789);
        QCOMPARE(rules[3].key, std::string("Chi2"));
        QCOMPARE(rules[3].method, std::string("Minimum"));
        QCOMPARE(rules[3].threshold, 5000.0);

        // Choosing the first entry of Sample_selection disables the rules table and both of its
        // buttons.
        editor<QComboBox>(dialog, "Analysis.Sample_selection")->setCurrentIndex(0);
        QVERIFY(!table->isEnabled());
        QVERIFY(!editor<QPushButton>(dialog, "removeSelectionButton")->isEnabled());
        QVERIFY(!editor<QPushButton>(dialog, "addSelectionButton")->isEnabled());
    }

    void refreshFromConfigAddsNewMethodRows() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        // A typed value that the refresh must keep.
        parameters->item(0, 2)->setText("1.5e11");
        dialog.addIbaMethodNamed("RBS2");
        // Refresh from the config, as this test's name says. The new method's rows appear with
        // defaults: lower bound 9e+10 and Fit? checked.
        dialog.refreshParameters(false);
        QMap<QString, int> rows;
        for (int row = 0; row < parameters->rowCount(); ++row) rows[parameters->item(row, 0)->text()] = row;
        QVERIFY(rows.contains("RBS2_particlesSr"));
        QCOMPARE(parameters->item(rows["RBS2_particlesSr"], 3)->text(), QString("9e+10"));
        QCOMPARE(parameters->item(rows["RBS2_particlesSr"], 1)->checkState(), Qt::Checked);
        // What was typed stays as typed.
        QCOMPARE(parameters->item(rows["RBS_particlesSr"], 2)->text(), QString("1.5e11"));
        // The stored text stays as written, with all its digits.
        QCOMPARE(parameters->item(rows["RBS_calibrationLinear"], 2)->text(), QString("2.6000000001"));
        QVERIFY(!rows.contains("Cons_1_O"));
        QVERIFY(rows.contains("TiO2"));
        // The link's row exists, but its Fit? cell cannot be used.
        QVERIFY(!(parameters->item(rows["TiO2"], 1)->flags() & Qt::ItemIsEnabled));
    }

    void refreshFromReferenceFilesOfTheSimnraExample() {
        CurrentFolder here(folderOf(m_map));
        InputConfig config;
        config.loadConfig(dorvaneString(folderOf(m_map) + "/simnra_map.toml"));
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        ModalDriver driver;
        // Reads the map example's reference files. Any box would mean the refresh failed.
        dialog.refreshParameters(true);
        QVERIFY2(driver.seen().empty(), driver.seen().empty() ? "" : qPrintable(driver.seen().front().text));
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        QMap<QString, int> rows;
        for (int row = 0; row < parameters->rowCount(); ++row) rows[parameters->item(row, 0)->text()] = row;
        QVERIFY(rows.contains("RBS165_beamEnergy"));
        const double energy = parameters->item(rows["RBS165_beamEnergy"], 2)->text().toDouble();
        QVERIFY(energy > 0.0);
        // The lower bound set from a reference is 0.9 times its value.
        QCOMPARE(parameters->item(rows["RBS165_beamEnergy"], 3)->text().toDouble(), 0.9 * energy);
        // The Fit? state survives a refresh from the references.
        QCOMPARE(parameters->item(rows["Thickness_1"], 1)->checkState(), Qt::Checked);
        QCOMPARE(parameters->item(rows["RBS165_beamEnergy"], 1)->checkState(), Qt::Unchecked);
    }

    void refreshFromAMissingReferenceChangesNothing() {
        CurrentFolder here(folderOf(m_map));
        InputConfig config;
        config.loadConfig(dorvaneString(folderOf(m_map) + "/simnra_map.toml"));
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        // Points the method at a reference file that does not exist in the project folder.
        editor<QLineEdit>(dialog, "IBA.Methods.RBS165.Reference_file")->setText("missing.toml");
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        const QString before = parameters->item(0, 2)->text();
        ModalDriver driver;
        dialog.refreshParameters(true);
        QCOMPARE(driver.seen().at(0).title, QString("Refresh Parameters"));
        QCOMPARE(driver.seen().at(0).text, QString("Reference file not found for method RBS165:\nmissing.toml"));
        // The refusal leaves every cell of the table as it was.
        QCOMPARE(parameters->item(0, 2)->text(), before);
    }

    // A simulator that cannot read its file is reported, not read as defaults.
    void refreshReportsASimulatorFailure() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        // The factory gives each method the failing simulator, whatever path is asked for.
        dialog.setSimulatorFactory([](const std::string&) { return std::make_unique<FakeSimulator>(true); });
        auto* parameters = editor<QTableWidget>(dialog, "parameterTable");
        const QString before = parameters->item(0, 2)->text();
        ModalDriver driver;
        editor<QPushButton>(dialog, "refreshFromRefsButton")->click();
        QCOMPARE(driver.seen().at(0).title, QString("Refresh Parameters"));
        // The box carries the simulator's message, which names the reference file given to load.
        QVERIFY(driver.seen().at(0).text.contains("cannot open dummy_reference.txt"));
        QCOMPARE(parameters->item(0, 2)->text(), before);

        // With a working simulator, the refresh fills the table. The first row becomes
        // ERDA_particlesSr, showing 4e10 as "4e+10".
        dialog.setSimulatorFactory([](const std::string&) { return std::make_unique<FakeSimulator>(false); });
        driver.clearSeen();
        dialog.refreshParameters(true);
        QVERIFY(driver.seen().empty());
        QCOMPARE(parameters->item(0, 0)->text(), QString("ERDA_particlesSr"));
        QCOMPARE(parameters->item(0, 2)->text(), QString("4e+10"));
    }

    // A failure inside a slot becomes a box, never an escaping exception.
    void failuresInsideSlotsAreReported() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        SettingsDialog::Choosers choosers;
        // The chooser throws inside the Load Samples slot. The error must reach a box titled after
        // the action.
        choosers.openFiles = [](QWidget*, const QString&, const QString&, const QString&) -> QStringList {
            throw std::runtime_error("The file dialog failed.");
        };
        dialog.setChoosers(choosers);
        ModalDriver driver;
        editor<QPushButton>(dialog, "loadSamplesButton")->click();
        QCOMPARE(driver.seen().at(0).title, QString("Load Samples"));
        QCOMPARE(driver.seen().at(0).text, QString("The file dialog failed."));
    }

    void directoryFieldOpensTheChooserOnDoubleClick() {
        DialogOnFixture opened(*this);
        SettingsDialog& dialog = opened.dialog;
        int asked = 0;
        SettingsDialog::Choosers choosers;
        choosers.directory = [&](QWidget*, const QString&, const QString& start) {
            ++asked;
            // Answers only when the chooser starts at the stored "results", which shows that it is
            // opened from the field's current folder.
            return start == "results" ? QString("/data/out") : QString();
        };
        dialog.setChoosers(choosers);
        auto* field = editor<QLineEdit>(dialog, "Analysis.Result_dir");
        QVERIFY(field->isReadOnly());
        // A single click on the read-only field does nothing; only a double-click asks.
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(asked, 0);
        QTest::mouseDClick(field, Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(field->text(), QString("/data/out"));
    }

    // Close with an edit asks first; Discard drops the edit, and the next
    // load shows the project.
    void closeDiscardsEditsAndReloadShowsTheProject() {
        CurrentFolder here(fixtureFolder());
        InputConfig config;
        loadFixture(config);
        const std::string before = tomlText(config);
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        dialog.show();
        editor<QLineEdit>(dialog, "Fit.Nthreads")->setText("99");
        ModalDriver driver;
        // Discard is queued before Close, which asks about the unsaved edit.
        driver.pressNext(QMessageBox::Discard);
        dialog.findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Close)->click();
        QCOMPARE(int(boxes(driver).size()), 1);
        QCOMPARE(boxes(driver).front().title, dorvane::guitest::kUnsavedSettingsTitle);
        QCOMPARE(boxes(driver).front().text, dorvane::guitest::kUnsavedSettingsQuestion);
        QVERIFY(!dialog.isVisible());
        // Discarding closes the dialog as rejected and writes nothing.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(tomlText(config), before);
        // Reloading shows the stored 12 again, not the discarded 99.
        dialog.loadFromConfig(&config);
        QCOMPARE(editor<QLineEdit>(dialog, "Fit.Nthreads")->text(), QString("12"));
    }

    // Set DORVANE_SETTINGS_IMAGES to a folder to get one picture per page of
    // the SIMNRA example project.
    void tabImages() {
        const QString folder = qEnvironmentVariable("DORVANE_SETTINGS_IMAGES");
        // Skipped unless the variable names a folder. The images are for looking at, not for
        // checks.
        if (folder.isEmpty()) QSKIP("DORVANE_SETTINGS_IMAGES is not set");
        CurrentFolder here(folderOf(m_map));
        InputConfig config;
        config.loadConfig(dorvaneString(folderOf(m_map) + "/simnra_map.toml"));
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        dialog.resize(900, 800);
        // One image per page, five in all.
        QCOMPARE(dorvane::saveSettingsTabImages(dialog, folder).size(), 5);
    }
};

// The project's test main macro, given this class as the test object.
DORVANE_GUI_TEST_MAIN(SettingsDialogQtTest)
#include "SettingsDialogQtTest.moc"
