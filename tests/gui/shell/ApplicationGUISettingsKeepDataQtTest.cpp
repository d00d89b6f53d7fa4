// The settings dialog, opened over a project in the window, never drops or
// changes what the user did not touch: a file entry that cannot be read costs
// only that entry (a layer's composition and a pipeline stage too), a save
// beside a link keeps the rows the link holds, a blanked name, a name a link
// holds, a layer without species and text that is not a number (or a number
// beyond the range of double) are refused at Save, a threshold is stored as
// typed, a layer count typed through lower counts keeps the layers they
// passed over, and every layer cell shows its whole value. Each case is driven as a user drives it:
// open the project, open the settings through the menu, type, press Save,
// save the project, then read the file.

#include "tests/gui/GuiTestSupport.h"

#include "config/InputConfig.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <toml++/toml.h>

#include <memory>
#include <optional>
#include <sstream>
#include <utility>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::SettingsDialog;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using dorvane::guitest::boxes;
using dorvane::guitest::clickTab;
using dorvane::guitest::rowNamed;
using dorvane::guitest::rowShown;
using dorvane::guitest::typeIntoCell;

namespace {

QString sourcePath(const QString& relative) { return QStringLiteral(DORVANE_SOURCE_DIR "/") + relative; }

// The value under one key of a section of the project file, or null.
std::optional<toml::array> savedList(const QString& project, const char* section, const char* key) {
    const toml::table root = toml::parse_file(project.toStdString());
    const toml::array* list = root["Config"][section][key].as_array();
    return list ? std::optional<toml::array>(*list) : std::nullopt;
}

toml::array tomlList(const QString& text) {
    const toml::table parsed = toml::parse("list = " + text.toStdString());
    return *parsed["list"].as_array();
}

QString printed(const std::optional<toml::array>& list) {
    if (!list) return QStringLiteral("(missing)");
    std::ostringstream text;
    text << toml::toml_formatter{*list, toml::format_flags::none};
    return QString::fromStdString(text.str()).simplified();
}

// Empty when the project file holds, under the key, the list that `expected`
// writes in TOML (compared value by value, not as text); else what it holds.
QString unlessSavedAs(const QString& project, const char* section, const char* key, const QString& expected) {
    const std::optional<toml::array> saved = savedList(project, section, key);
    if (saved && *saved == tomlList(expected)) return QString();
    return QStringLiteral("%1.%2 saved as %3").arg(section, key, printed(saved));
}

QStringList columnTexts(const QTableWidget* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* cell = table->item(row, column);
        texts << (cell ? cell->text() : QStringLiteral("(none)"));
    }
    return texts;
}

QString rowTexts(const QTableWidget* table, const QString& name) {
    const int row = rowNamed(table, name);
    if (row < 0) return QStringLiteral("(no row)");
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem* cell = table->item(row, column);
        texts << (cell ? cell->text() : QStringLiteral("(none)"));
    }
    return texts.join(" | ");
}

QPushButton* dialogButton(SettingsDialog* dialog, QDialogButtonBox::StandardButton which) {
    return dialog->findChild<QDialogButtonBox*>(QStringLiteral("settingsButtons"))->button(which);
}

// Types over what a line edit in a table cell holds, as a user does.
void typeIntoField(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Types into a spin box as a user does, digit by digit: clicks into its text,
// selects it all with Ctrl+A and types over it. "<Tab>" presses that key
// instead, "<up arrow>" and "<down arrow>" click the box's arrow buttons.
void typeIntoBox(QAbstractSpinBox* box, const QString& text) {
    if (text == QLatin1String("<Tab>")) {
        QTest::keyClick(box, Qt::Key_Tab);
        return;
    }
    if (text == QLatin1String("<up arrow>") || text == QLatin1String("<down arrow>")) {
        dorvane::guitest::clickSpinArrow(box, text == QLatin1String("<up arrow>"));
        return;
    }
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() / 4, box->height() / 2));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// What a row of the layer table shows, cell by cell.
QString layerRowTexts(const QTableWidget* layers, int row) { return rowShown(layers, row).join(" | "); }

// Empty when each editor of the layer table is as wide as it needs to be to
// show all it holds; else the cells that cut what they show.
QString cutLayerCells(const QTableWidget* layers) {
    QStringList cut;
    for (int row = 0; row < layers->rowCount(); ++row) {
        for (int column = 0; column < layers->columnCount(); ++column) {
            const QWidget* cell = layers->cellWidget(row, column);
            if (cell == nullptr) continue;
            const int width = layers->visualRect(layers->model()->index(row, column)).width();
            if (width >= cell->sizeHint().width()) continue;
            cut << QStringLiteral("row %1, column %2 is %3 pixels wide for %4").arg(row).arg(column).arg(width).arg(
                       cell->sizeHint().width());
        }
    }
    return cut.join("; ");
}

// The fixture's layers as the layer table shows them, and a new layer.
const QString kFirstLayer = QStringLiteral("No | Yes | 1 | Linear | Constant | 0 | 1200 | Ti:0.3,O:0.6");
const QString kSecondLayer =
    QStringLiteral("Yes | No | 4 | Log | Polynomial | 2 | 5000 | C-12:0.123456789, D:0.5,Si:1");
const QString kThirdLayer =
    QStringLiteral("No | No | 10000 | Linear | Erf-polynomial | 3 | 1000000000000 | SiO2:1");
const QString kNewLayer = QStringLiteral("No | No | 1 | Log | Constant | 0 | 5000 | ");

// The rows of the every-feature fixture's Parameters list as the file
// writes them, in its order, but for those of the names `without`.
QStringList fixtureRows(const QStringList& without = {}) {
    const QString text = dorvane::guitest::fileText(sourcePath("tests/gui/settings/data/every_feature.toml"));
    const QString list = QStringLiteral("Parameters = [\n");
    const int start = text.indexOf(list) + list.size();
    QStringList rows;
    for (QString line : text.mid(start, text.indexOf(QStringLiteral("\n]"), start) - start).split('\n')) {
        line = line.trimmed();
        if (line.endsWith(',')) line.chop(1);
        const QString name = line.section('"', 1, 1);
        if (!line.isEmpty() && !without.contains(name)) rows << line;
    }
    return rows;
}

// The names of those rows.
QStringList fixtureRowNames(const QStringList& without = {}) {
    QStringList names;
    for (const QString& row : fixtureRows(without)) names << row.section('"', 1, 1);
    return names;
}

// The setting at a dotted path below [Config] of a project file, as TOML
// writes it; empty when the file has none.
QString savedSetting(const QString& project, const QString& path) {
    const toml::table root = toml::parse_file(project.toStdString());
    toml::node_view<const toml::node> node = root["Config"];
    for (const QString& part : path.split('.')) node = node[part.toStdString()];
    if (!node) return QString();
    std::ostringstream text;
    node.node()->visit([&text](const auto& value) { text << toml::toml_formatter{value, toml::format_flags::none}; });
    return QString::fromStdString(text.str());
}

// The [Config.Layers] table of a project file.
toml::table savedLayers(const QString& project) {
    const toml::table root = toml::parse_file(project.toStdString());
    const toml::table* layers = root["Config"]["Layers"].as_table();
    return layers ? *layers : toml::table{};
}

QString printed(const toml::table& table) {
    std::ostringstream text;
    text << toml::toml_formatter{table, toml::format_flags::none};
    return QString::fromStdString(text.str());
}

}  // namespace

// Empty when the project file holds, under the key, what `asRead` (the text
// of a project file) holds there, as TOML writes it; else what it holds.
QString unlessSavedAsRead(const QString& project, const QString& section, const QString& key, const QString& asRead) {
    const toml::table given = toml::parse(asRead.toStdString());
    const toml::node* read = given["Config"][section.toStdString()][key.toStdString()].node();
    std::ostringstream text;
    if (read != nullptr) read->visit([&text](const auto& value) { text << toml::toml_formatter{value, toml::format_flags::none}; });
    const QString saved = savedSetting(project, section + "." + key);
    if (read != nullptr && saved == QString::fromStdString(text.str())) return QString();
    return QStringLiteral("%1.%2 saved as %3, read as %4").arg(section, key, saved, QString::fromStdString(text.str()));
}

QStringList findingLines(const dorvane::ValidationReport& report) {
    QStringList lines;
    for (const dorvane::Diagnostic& d : report.diagnostics) {
        lines << QString::fromStdString((d.level == 1 ? "[Error] " : "[Warning] ") + d.section + "." + d.key + ": " +
                                        d.message);
    }
    return lines;
}

class ApplicationGUISettingsKeepDataQtTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_startFolder;
    std::unique_ptr<ApplicationGUI> m_window;
    QString m_project;
    QString m_projectText;  // as written for the window to open

    // The every-feature project with `from` replaced by `to`, in a folder of
    // its own with its reference file, opened in a new window through
    // Files > Open project. Returns the boxes the opening showed.
    std::vector<ModalRecord> openProject(const QString& from = QString(), const QString& to = QString()) {
        const QString folder = m_work.path() + "/" + QString::number(++m_projects);
        QDir().mkpath(folder);
        QFile::copy(sourcePath("examples/demo/dummy_reference.txt"), folder + "/dummy_reference.txt");
        QFile fixture(sourcePath("tests/gui/settings/data/every_feature.toml"));
        fixture.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(fixture.readAll());
        if (!from.isEmpty()) {
            if (!text.contains(from)) qFatal("The fixture holds no \"%s\".", qPrintable(from));
            text.replace(from, to);
        }
        m_project = folder + "/project.toml";
        m_projectText = text;
        QFile written(m_project);
        written.open(QIODevice::WriteOnly);
        written.write(text.toUtf8());
        written.close();

        m_window = std::make_unique<ApplicationGUI>(m_startFolder, ApplicationSettings(), nullptr);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get())) qWarning("The main window was not exposed.");
        ModalDriver driver;
        driver.chooseNextFile(m_project);
        action("actionOpen_File")->trigger();
        return boxes(driver);
    }

    QAction* action(const char* name) { return m_window->findChild<QAction*>(QString::fromLatin1(name)); }

    SettingsDialog* openSettings(const QString& tab) {
        action("actionDorvane_Settings")->trigger();
        auto* dialog = m_window->findChild<SettingsDialog*>();
        if (dialog == nullptr || !dialog->isVisible()) return nullptr;
        clickTab(dialog->findChild<QTabWidget*>(QStringLiteral("settingsTabs")), tab);
        return dialog;
    }

    // Presses Save and returns the boxes it showed.
    std::vector<ModalRecord> pressSave(SettingsDialog* dialog) {
        ModalDriver driver;
        dialogButton(dialog, QDialogButtonBox::Save)->click();
        return boxes(driver);
    }

    // Presses Close, dropping what Save did not take when the dialog asks.
    void closeDroppingEdits(SettingsDialog* dialog) {
        ModalDriver driver;
        driver.pressNext(QMessageBox::Discard);
        dialogButton(dialog, QDialogButtonBox::Close)->click();
        QVERIFY(!dialog->isVisible());
        for (const ModalRecord& box : boxes(driver)) QCOMPARE(box.title, dorvane::guitest::kUnsavedSettingsTitle);
    }

    // Presses Close on a dialog holding no edit: it closes asking nothing.
    void closeAskingNothing(SettingsDialog* dialog) {
        ModalDriver driver;
        dialogButton(dialog, QDialogButtonBox::Close)->click();
        QVERIFY(!dialog->isVisible());
        QVERIFY(boxes(driver).empty());
    }

    // Files > Save project, which must ask nothing.
    bool saveProject() {
        ModalDriver driver;
        action("actionSave")->trigger();
        for (const ModalRecord& box : boxes(driver)) qWarning("%s: %s", qPrintable(box.title), qPrintable(box.text));
        return boxes(driver).empty();
    }

    int m_projects = 0;

private slots:
    void initTestCase() {
        QVERIFY(m_work.isValid());
        m_startFolder = QDir::currentPath();
        QVERIFY(dorvane::guitest::installParserDefinition(sourcePath("examples/demo/parsers/demo-two-column.toml")));
    }

    void cleanup() {
        m_window.reset();
        QDir::setCurrent(m_startFolder);
    }

    // One entry of a list that cannot be read is named by the box at
    // opening; the dialog shows what stands in the list's place (the rest of
    // the list, or the layer's default entry), marked with the finding, and
    // Save refuses the project naming it, until it is changed. The project's
    // Save writes the list as the file had it, and the written project opens
    // with the same finding.
    void anUnreadableEntryIsRefusedUntilChangedAndSavedAsRead_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");

        QTest::newRow("a link whose value is nan")
            << "[\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], 0.3, \"FREE\", 0.1, 0.45],"
            << "[\"TiO2\", [\"Cons_1_Ti\", \"Cons_1_O\"], [1.0, 2.0], 0.3, \"FREE\", 0.1, 0.45],\n"
               "    [\"Thick\", [\"Thickness_1\"], [1.0], nan, \"FREE\", 0.0, 1.0],"
            << "[Error] Analysis.Parameter_constraints: Entry 2, [\"Thick\", [\"Thickness_1\"], [1.0], nan, \"FREE\", "
               "0.0, 1.0], is left out: Constraint Thick values must be numbers, not NaN."
            << "linkTable" << 0 << QStringList{"TiO2"} << "Analysis" << "Parameter_constraints";
        QTest::newRow("a parameter whose status is Free-ish")
            << "[\"RBS_calibrationLinear\", 2.6000000001, 2.0, 3.0, \"free\"],"
            << "[\"RBS_calibrationLinear\", 2.6000000001, 2.0, 3.0, \"Free-ish\"],"
            << "[Error] Analysis.Parameters: Entry 2, [\"RBS_calibrationLinear\", 2.6000000001, 2.0, 3.0, "
               "\"Free-ish\"], is left out: Parameter RBS_calibrationLinear status must be FIXED or FREE."
            << "parameterTable" << 0
            << fixtureRowNames({"RBS_calibrationLinear", "Cons_1_O", "Cons_1_Ti"}) + QStringList{"TiO2"} << "Analysis"
            << "Parameters";
        QTest::newRow("a number among the sample names")
            << "\"S, with comma_1_X_2_Y\"," << "3,"
            << "[Error] Analysis.Sample_list: Entry 2, 3, is left out: A sample name is written in quotes, as \"3\"."
            << "" << 0 << QStringList{"S_0_X_0_Y", " edge blank "} << "Analysis" << "Sample_list";
        QTest::newRow("the only sample name a number")
            << "Sample_list = [\"S_0_X_0_Y\", \"S, with comma_1_X_2_Y\", \" edge blank \"]" << "Sample_list = [7]"
            << "[Error] Analysis.Sample_list: Entry 1, 7, is left out: A sample name is written in quotes, as \"7\"."
            << "" << 0 << QStringList{} << "Analysis" << "Sample_list";
        QTest::newRow("a selection rule whose method is Middle")
            << "[\"Chi2-RBS\", \"Minimum\", 12.5]," << "[\"Chi2-RBS\", \"Middle\", 12.5],"
            << "[Error] Analysis.Sample_selection_method: Entry 2, [\"Chi2-RBS\", \"Middle\", 12.5], is left out: "
               "Selection method must be Minimum or Maximum."
            << "selectionTable" << 0 << QStringList{"Chi2", "Thickness_1"} << "Analysis"
            << "Sample_selection_method";
        QTest::newRow("a negative layer thickness")
            << "ThicknessPerLayer = [1200, 5000, 1000000000000]" << "ThicknessPerLayer = [1200, -5000, 1000000000000]"
            << "[Error] Layers.ThicknessPerLayer: Entry 2, -5000, cannot be used: List element out of range. "
               "Layer 2 takes the default, 5000."
            << "layerTable" << 6 << QStringList{"1200", "5000", "1000000000000"} << "Layers" << "ThicknessPerLayer";
        const QString entryIs =
            QStringLiteral("a layer's entry is a species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1.");
        const QString layerDefault =
            QStringLiteral("Layer 2 takes the default, \"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2\".");
        const QString compositions = QStringLiteral(
            "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"C-12:0.123456789, D:0.5,Si:1\", \"SiO2:1\"]");
        const QStringList keptLayers{"Ti:0.3,O:0.6", "Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2", "SiO2:1"};
        QTest::newRow("a composition without its amount")
            << compositions << "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"GaN\", \"SiO2:1\"]"
            << "[Error] Layers.ElementsPerLayer: Entry 2, \"GaN\", cannot be used: Layer 2: 'GaN' has no amount; " +
                   entryIs + " " + layerDefault
            << "layerTable" << 7 << keptLayers << "Layers" << "ElementsPerLayer";
        QTest::newRow("a number among the compositions")
            << compositions << "ElementsPerLayer = [\"Ti:0.3,O:0.6\", 5, \"SiO2:1\"]"
            << "[Error] Layers.ElementsPerLayer: Entry 2, 5, cannot be used: A layer's composition is written in "
               "quotes, as \"5\". " + layerDefault
            << "layerTable" << 7 << keptLayers << "Layers" << "ElementsPerLayer";
        QTest::newRow("a layer without species")
            << compositions << "ElementsPerLayer = [\"Ti:0.3,O:0.6\", \"\", \"SiO2:1\"]"
            << "[Error] Layers.ElementsPerLayer: Entry 2, \"\", cannot be used: Layer 2 has no species; " + entryIs +
                   " " + layerDefault
            << "layerTable" << 7 << keptLayers << "Layers" << "ElementsPerLayer";
    }
    void anUnreadableEntryIsRefusedUntilChangedAndSavedAsRead() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, box);
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(QStringList, shown);
        QFETCH(QString, section);
        QFETCH(QString, key);

        const std::vector<ModalRecord> opening = openProject(from, to);
        QCOMPARE(opening.size(), std::size_t{1});
        QCOMPARE(opening[0].title, QStringLiteral("Validation"));
        // The fault is named once, and nothing else with it.
        QCOMPARE(opening[0].text, box);

        const char* tab = section == "Layers" ? "LayerModel" : table == "parameterTable" || table == "linkTable" ? "Fit"
                                                                                                                   : "Analysis";
        SettingsDialog* dialog = openSettings(tab);
        QVERIFY(dialog != nullptr);
        QStringList texts;
        if (table.isEmpty()) {
            auto* samples = dialog->findChild<QListWidget*>(QStringLiteral("sampleList"));
            for (int row = 0; row < samples->count(); ++row) texts << samples->item(row)->text();
        } else if (table == "selectionTable") {
            auto* rules = dialog->findChild<QTableWidget*>(table);
            for (int row = 0; row < rules->rowCount(); ++row) {
                texts << qobject_cast<QComboBox*>(rules->cellWidget(row, 0))->currentText();
            }
        } else if (table == "layerTable" && column == 6) {
            auto* layers = dialog->findChild<QTableWidget*>(table);
            for (int row = 0; row < layers->rowCount(); ++row) {
                texts << QString::number(
                    qobject_cast<QDoubleSpinBox*>(layers->cellWidget(row, column))->value(), 'f', 0);
            }
        } else {
            texts = columnTexts(dialog->findChild<QTableWidget*>(table), column);
        }
        QCOMPARE(texts, shown);

        // Marked with what names it.
        QWidget* marked = table.isEmpty() ? dialog->findChild<QWidget*>(QStringLiteral("sampleList"))
                                          : dialog->findChild<QWidget*>(table);
        QVERIFY(marked->property("inPlaceOfFileValue").toBool());
        QVERIFY2(marked->toolTip().contains(box.section(": ", 1)), qPrintable(marked->toolTip()));

        const std::vector<ModalRecord> saving = pressSave(dialog);
        QCOMPARE(saving.size(), std::size_t{1});
        const QString refusal = saving[0].detailedText.isEmpty() ? saving[0].text : saving[0].detailedText;
        QVERIFY2(refusal.contains(box), qPrintable(refusal));
        QVERIFY(dialog->isVisible());
        closeAskingNothing(dialog);

        QVERIFY(saveProject());
        const QString mismatch = unlessSavedAsRead(m_project, section, key, m_projectText);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        dorvane::InputConfig reopened;
        QCOMPARE(findingLines(reopened.loadConfig(m_project.toStdString())), QStringList{box});
    }

    // A stage of the pipeline that the file gives wrong is named by itself:
    // a limit the rules refuse shows the default limit, and an optimiser
    // name the rules do not know is left out with its limit. The box names
    // the entry (not the lengths of the two lists), the dialog shows every
    // other stage, marked, and Save refuses the project until the pipeline
    // is changed; the project's Save writes both lists as the file had them.
    void aBadPipelineEntryIsNamedByItself_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("shown");
        const QString stages = QStringLiteral("Pipeline = [\"ARRDE\", \"L-BFGS-B\", \"CMAES\", \"Nelder-Mead\", \"LSHADE\"]");
        const QString limits = QStringLiteral("MaxEvals = [4000, 2000, 1500, 10000000, 7]");
        QTest::newRow("a limit below 0") << limits << "MaxEvals = [4000, -1, 1500, 10000000, 7]"
                                         << "[Error] Fit.MaxEvals: Entry 2, -1, cannot be used: List element out of "
                                            "range. Stage 2 takes the default, 4000."
                                         << QStringList{"ARRDE 4000", "L-BFGS-B 4000", "CMAES 1500",
                                                        "Nelder-Mead 10000000", "LSHADE 7"};
        QTest::newRow("a limit above the most") << limits << "MaxEvals = [4000, 2000, 1500, 10000001, 7]"
                                                << "[Error] Fit.MaxEvals: Entry 4, 10000001, cannot be used: List "
                                                   "element out of range. Stage 4 takes the default, 4000."
                                                << QStringList{"ARRDE 4000", "L-BFGS-B 2000", "CMAES 1500",
                                                               "Nelder-Mead 4000", "LSHADE 7"};
        QTest::newRow("an optimiser name misspelt")
            << stages << "Pipeline = [\"ARRDE\", \"LBFGSB\", \"CMAES\", \"Nelder-Mead\", \"LSHADE\"]"
            << "[Error] Fit.Pipeline: Entry 2, \"LBFGSB\", is left out: List contains invalid choice. Its MaxEvals, "
               "2000, is left out with it."
            << QStringList{"ARRDE 4000", "CMAES 1500", "Nelder-Mead 10000000", "LSHADE 7"};
    }
    void aBadPipelineEntryIsNamedByItself() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, box);
        QFETCH(QStringList, shown);
        const std::vector<ModalRecord> opening = openProject(from, to);
        QCOMPARE(opening.size(), std::size_t{1});
        QCOMPARE(opening[0].text, box);

        SettingsDialog* dialog = openSettings("Fit");
        QVERIFY(dialog != nullptr);
        auto* stages = dialog->findChild<QTableWidget*>(QStringLiteral("pipelineTable"));
        QStringList texts;
        for (int row = 0; row < stages->rowCount(); ++row) {
            const QString name = qobject_cast<QComboBox*>(stages->cellWidget(row, 0))->currentText();
            if (!name.isEmpty()) texts << name + " " + qobject_cast<QSpinBox*>(stages->cellWidget(row, 1))->text();
        }
        QCOMPARE(texts, shown);
        QVERIFY(stages->property("inPlaceOfFileValue").toBool());

        const std::vector<ModalRecord> saving = pressSave(dialog);
        QCOMPARE(saving.size(), std::size_t{1});
        QVERIFY2(saving[0].text.contains(box), qPrintable(saving[0].text));
        QVERIFY(dialog->isVisible());
        closeAskingNothing(dialog);
        QVERIFY(saveProject());
        for (const char* key : {"Pipeline", "MaxEvals"}) {
            const QString mismatch = unlessSavedAsRead(m_project, "Fit", key, m_projectText);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
        dorvane::InputConfig reopened;
        QCOMPARE(findingLines(reopened.loadConfig(m_project.toStdString())), QStringList{box});
    }

    // A row of Parameters that the file gives and that cannot be used keeps
    // what the user wrote in it: "Refresh from Config" brings it back as the
    // file wrote it, FIXED as there, never as a new fitted row with default
    // bounds; a status that is neither FIXED nor FREE comes back FIXED, and
    // the refresh says so. What is wrong with the row is then Save's to name.
    void refreshKeepsTheStatusOfARowTheFileGaveUnusable_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refreshSaid");
        QTest::addColumn<QString>("saveRefusal");  // empty when Save takes it
        QTest::newRow("bounds reversed") << "[\"RBS_fwhm\", 25.0, 50.0, 5.0, \"FIXED\"],"
                                         << "RBS_fwhm | No | 25 | 50 | 5" << QString()
                                         << "[Error] Analysis.Parameters: Parameter RBS_fwhm lower > upper.";
        QTest::newRow("a status written FIT") << "[\"RBS_fwhm\", 25.0, 5.0, 50.0, \"FIT\"],"
                                              << "RBS_fwhm | No | 25 | 5 | 50"
                                              << "neither FIXED nor FREE; they are shown FIXED" << QString();
    }
    void refreshKeepsTheStatusOfARowTheFileGaveUnusable() {
        QFETCH(QString, to);
        QFETCH(QString, shown);
        QFETCH(QString, refreshSaid);
        QFETCH(QString, saveRefusal);
        const std::vector<ModalRecord> opening = openProject("[\"RBS_fwhm\", 25.0, 5.0, 50.0, \"FIXED\"],", to);
        QCOMPARE(opening.size(), std::size_t{1});
        QVERIFY2(opening[0].text.contains("RBS_fwhm"), qPrintable(opening[0].text));
        SettingsDialog* dialog = openSettings("Fit");
        QVERIFY(dialog != nullptr);
        auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
        QCOMPARE(rowNamed(parameters, "RBS_fwhm"), -1);

        std::vector<ModalRecord> refreshing;
        {
            ModalDriver driver;
            dialog->findChild<QPushButton*>(QStringLiteral("refreshFromConfigButton"))->click();
            refreshing = boxes(driver);
        }
        QCOMPARE(rowTexts(parameters, "RBS_fwhm"), shown);
        QCOMPARE(parameters->item(rowNamed(parameters, "RBS_fwhm"), 1)->checkState(), Qt::Unchecked);
        if (refreshSaid.isEmpty()) {
            QVERIFY2(refreshing.empty(), refreshing.empty() ? "" : qPrintable(refreshing[0].text));
        } else {
            QCOMPARE(refreshing.size(), std::size_t{1});
            const QString said = refreshing[0].text + "\n" + refreshing[0].detailedText;
            QVERIFY2(said.contains(refreshSaid) && said.contains("RBS_fwhm"), qPrintable(said));
        }

        const std::vector<ModalRecord> saving = pressSave(dialog);
        if (saveRefusal.isEmpty()) {
            QVERIFY2(saving.empty(), saving.empty() ? "" : qPrintable(saving[0].text));
            QVERIFY(saveProject());
            const std::optional<toml::array> rows = savedList(m_project, "Analysis", "Parameters");
            QVERIFY(rows.has_value());
            QString status;
            for (const toml::node& row : *rows) {
                const toml::array* fields = row.as_array();
                if (fields != nullptr && fields->size() == 5 && fields->get(0)->value_or(std::string()) == "RBS_fwhm") {
                    status = QString::fromStdString(fields->get(4)->value_or(std::string()));
                }
            }
            QCOMPARE(status, QStringLiteral("FIXED"));
        } else {
            QCOMPARE(saving.size(), std::size_t{1});
            const QString refusal = saving[0].detailedText.isEmpty() ? saving[0].text : saving[0].detailedText;
            QVERIFY2(refusal.contains(saveRefusal), qPrintable(refusal));
            QVERIFY(!refusal.contains("Missing parameter"));
        }
    }

    // A single value the file gives that cannot be used shows its default,
    // marked; Save refuses the project until the value is edited, also when
    // it is edited to the value shown, which is then the user's, and Save
    // Project writes it.
    void aValueShownInPlaceOfTheFilesIsTheUsersOnceEdited() {
        const std::vector<ModalRecord> opening = openProject(QStringLiteral("Nthreads = 12"), QStringLiteral("Nthreads = \"12\""));
        const QString finding = "[Error] Fit.Nthreads: Expected int for key 'Nthreads'. Until it is changed, the settings "
                                "show Nthreads = 10 in its place.";
        QCOMPARE(opening.size(), std::size_t{1});
        QCOMPARE(opening[0].text, finding);
        SettingsDialog* dialog = openSettings("Fit");
        QVERIFY(dialog != nullptr);
        auto* threads = dialog->findChild<QLineEdit*>(QStringLiteral("Fit.Nthreads"));
        QVERIFY(threads != nullptr);
        QCOMPARE(threads->text(), QStringLiteral("10"));
        QVERIFY(threads->property("inPlaceOfFileValue").toBool());
        QVERIFY2(threads->toolTip().contains("\"12\"") && threads->toolTip().contains("Expected int for key 'Nthreads'"),
                 qPrintable(threads->toolTip()));

        std::vector<ModalRecord> saving = pressSave(dialog);
        QCOMPARE(saving.size(), std::size_t{1});
        QCOMPARE(saving[0].text, finding);
        QVERIFY(dialog->isVisible());

        typeIntoField(threads, QStringLiteral("10"));
        saving = pressSave(dialog);
        QVERIFY2(saving.empty(), saving.empty() ? "" : qPrintable(saving[0].text));
        QVERIFY(!dialog->isVisible());
        QVERIFY(saveProject());
        QCOMPARE(savedSetting(m_project, "Fit.Nthreads"), QStringLiteral("10"));
    }

    // The dialog's question before Close drops an edit and the marks of a
    // setting the file gave unusable: opening such a project is no edit, so
    // Close asks nothing; an edit of the marked editor, also back to the
    // stand-in it shows, is one (Save would take the stand-in), so Close
    // asks, and Discard leaves the file's value to the project's Save; an
    // edit beside it is one too, and the Save the question offers is refused
    // naming the setting still untouched, whose value the project's Save
    // then writes as the file has it.
    void closingAfterAnEditBesideAMarkedSettingAsksFirst_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("answers");  // to the boxes Close shows, in order; empty: none shown
        QTest::addColumn<QString>("savedThreads");
        const QString asRead = QStringLiteral("\"12\"");
        QTest::newRow("nothing") << "nothing" << QStringList{} << asRead;
        QTest::newRow("the marked field typed back to what it shows, Discard")
            << "typed back" << QStringList{"Discard"} << asRead;
        QTest::newRow("the marked field typed back to what it shows, Save")
            << "typed back" << QStringList{"Save"} << QStringLiteral("10");
        QTest::newRow("another field typed, Save refused, Discard")
            << "other" << QStringList{"Save", "Validation", "Discard"} << asRead;
    }
    void closingAfterAnEditBesideAMarkedSettingAsksFirst() {
        QFETCH(QString, edit);
        QFETCH(QStringList, answers);
        QFETCH(QString, savedThreads);
        const std::vector<ModalRecord> opening =
            openProject(QStringLiteral("Nthreads = 12"), QStringLiteral("Nthreads = \"12\""));
        QCOMPARE(opening.size(), std::size_t{1});
        const QString finding = opening[0].text;
        SettingsDialog* dialog = openSettings("Fit");
        QVERIFY(dialog != nullptr);
        auto* threads = dialog->findChild<QLineEdit*>(QStringLiteral("Fit.Nthreads"));
        QVERIFY(threads != nullptr);
        QVERIFY(threads->property("inPlaceOfFileValue").toBool());
        if (edit == "typed back") {
            typeIntoField(threads, QStringLiteral("10"));
        } else if (edit == "other") {
            typeIntoField(dialog->findChild<QLineEdit*>(QStringLiteral("Fit.Nparallels")), QStringLiteral("2"));
        }
        QCOMPARE(threads->text(), QStringLiteral("10"));

        // Close asks for each round, until it is answered Save or Discard.
        int question = 0;
        while (dialog->isVisible() && question <= answers.size()) {
            ModalDriver driver;
            const QString answer = answers.value(question);
            if (answer == "Save") driver.pressNext(QMessageBox::Save);
            if (answer == "Discard") driver.pressNext(QMessageBox::Discard);
            dialogButton(dialog, QDialogButtonBox::Close)->click();
            const std::vector<ModalRecord> shown = boxes(driver);
            if (answer.isEmpty()) {
                QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(shown[0].title));
                break;
            }
            QVERIFY(!shown.empty());
            QCOMPARE(shown[0].title, dorvane::guitest::kUnsavedSettingsTitle);
            ++question;
            if (answers.value(question) == "Validation") {
                // The Save asked for is refused, naming the untouched setting.
                QCOMPARE(shown.size(), std::size_t{2});
                QCOMPARE(shown[1].title, QStringLiteral("Validation"));
                QVERIFY2(shown[1].text.contains(finding), qPrintable(shown[1].text));
                QVERIFY(dialog->isVisible());
                ++question;
            } else {
                QCOMPARE(shown.size(), std::size_t{1});
            }
        }
        QVERIFY(!dialog->isVisible());
        QCOMPARE(question, int(answers.size()));
        QVERIFY(saveProject());
        QCOMPARE(savedSetting(m_project, "Fit.Nthreads"), savedThreads);
    }

    // The marks belong to the configuration loaded: opened again, a marked
    // editor the dialog keeps (the density) names its setting once; once the
    // user gives the setting a value and Save takes it, the editor is marked
    // no more.
    void aMarkGoesWithTheSettingItMarks() {
        const std::vector<ModalRecord> opening =
            openProject(QStringLiteral("Density = 2.3456789"), QStringLiteral("Density = \"2.5\""));
        QCOMPARE(opening.size(), std::size_t{1});
        const auto mentions = [](const QWidget* editor) {
            return editor->toolTip().count(QStringLiteral("The project file gives Layers.Density"));
        };
        SettingsDialog* dialog = openSettings("LayerModel");
        QVERIFY(dialog != nullptr);
        auto* density = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("densitySpin"));
        QVERIFY(density->property("inPlaceOfFileValue").toBool());
        QCOMPARE(mentions(density), 1);
        closeAskingNothing(dialog);

        dialog = openSettings("LayerModel");
        QVERIFY(density->property("inPlaceOfFileValue").toBool());
        QCOMPARE(mentions(density), 1);
        typeIntoBox(density, QStringLiteral("2.5"));
        const std::vector<ModalRecord> saving = pressSave(dialog);
        QVERIFY2(saving.empty(), saving.empty() ? "" : qPrintable(saving[0].text));
        QVERIFY(!dialog->isVisible());

        dialog = openSettings("LayerModel");
        QVERIFY(!density->property("inPlaceOfFileValue").toBool());
        QCOMPARE(mentions(density), 0);
        closeAskingNothing(dialog);
        QVERIFY(saveProject());
        QCOMPARE(savedSetting(m_project, "Layers.Density"), QStringLiteral("2.5"));
    }

    // The layer table edits every per-layer list: an edit of one of them
    // (a thickness) is no edit of another the file gave unusable (a count
    // of sublayers for two of three layers), which Save still refuses, and
    // the project's Save writes as the file had it.
    void anEditOfOneLayerListLeavesAnotherAsTheFileGaveIt() {
        const std::vector<ModalRecord> opening =
            openProject(QStringLiteral("N_sublayers = [1, 4, 10000]"), QStringLiteral("N_sublayers = [1, 4]"));
        const QString finding = "[Error] Layers.N_sublayers: Length must match NumberOfLayers. Every layer takes the "
                                "default, 1.";
        QCOMPARE(opening.size(), std::size_t{1});
        QCOMPARE(opening[0].text, finding);
        SettingsDialog* dialog = openSettings("LayerModel");
        QVERIFY(dialog != nullptr);
        auto* layers = dialog->findChild<QTableWidget*>(QStringLiteral("layerTable"));
        QVERIFY(layers->property("inPlaceOfFileValue").toBool());
        typeIntoBox(qobject_cast<QDoubleSpinBox*>(layers->cellWidget(0, 6)), QStringLiteral("1300"));
        QTest::keyClick(layers->cellWidget(0, 6), Qt::Key_Return);

        const std::vector<ModalRecord> saving = pressSave(dialog);
        QCOMPARE(saving.size(), std::size_t{1});
        QCOMPARE(saving[0].text, finding);
        closeDroppingEdits(dialog);
        QVERIFY(saveProject());
        const QString mismatch = unlessSavedAsRead(m_project, "Layers", "N_sublayers", m_projectText);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // A setting the optimiser refuses only when a fit starts is named when
    // the project opens, as the first Save names it.
    void anOptimizerSettingTheOptimizerRefusesIsNamedAtOpening() {
        const std::vector<ModalRecord> opening =
            openProject(QStringLiteral("bound_strategy = \"clip\""), QStringLiteral("bound_strategy = \"clamp\""));
        QCOMPARE(opening.size(), std::size_t{1});
        QCOMPARE(opening[0].title, QStringLiteral("Validation"));
        const QString finding = opening[0].text;
        QVERIFY2(finding.startsWith("[Error] Optimizer.Methods.DA: unknown bound_strategy 'clamp'"), qPrintable(finding));
        SettingsDialog* dialog = openSettings("Optimizer");
        const std::vector<ModalRecord> saving = pressSave(dialog);
        QCOMPARE(saving.size(), std::size_t{1});
        QCOMPARE(saving[0].text, finding);
        closeAskingNothing(dialog);
    }

    // A row a link holds keeps its own status and bounds whatever is saved
    // beside it: after an unrelated edit is saved, removing the link gives
    // back Cons_1_O as the file has it, FIXED at 0.6 within 0 and 1.
    void aSavedEditBesideALinkKeepsTheRowsItHolds() {
        QVERIFY(openProject().empty());
        SettingsDialog* dialog = openSettings("Fit");
        auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
        typeIntoCell(parameters, rowNamed(parameters, "RBS_particlesSr"), 2, "1.5e11");
        QVERIFY(pressSave(dialog).empty());
        QVERIFY(!dialog->isVisible());

        dialog = openSettings("Fit");
        auto* links = dialog->findChild<QTableWidget*>(QStringLiteral("linkTable"));
        QCOMPARE(links->rowCount(), 1);
        QTest::mouseClick(links->viewport(), Qt::LeftButton, Qt::NoModifier,
                          links->visualItemRect(links->item(0, 0)).center());
        dialog->findChild<QPushButton*>(QStringLiteral("removeLinkButton"))->click();
        QCOMPARE(links->rowCount(), 0);
        QCOMPARE(rowTexts(parameters, "Cons_1_O"), QStringLiteral("Cons_1_O | No | 0.6 | 0 | 1"));
        QCOMPARE(rowTexts(parameters, "Cons_1_Ti"), QStringLiteral("Cons_1_Ti | No | 0.3 | 0 | 1"));
        QCOMPARE(parameters->item(rowNamed(parameters, "Cons_1_O"), 1)->checkState(), Qt::Unchecked);
        QVERIFY(pressSave(dialog).empty());
        QVERIFY(saveProject());
        // The rows in the table's order, the edited one as typed, those the
        // link held last.
        QStringList rows = fixtureRows({"Cons_1_O", "Cons_1_Ti"});
        rows.replaceInStrings("[\"RBS_particlesSr\", 1.0e11,", "[\"RBS_particlesSr\", 1.5e11,");
        rows.replaceInStrings("3.0, \"free\"]", "3.0, \"FREE\"]");
        rows << "[\"Cons_1_O\", 0.6, 0.0, 1.0, \"FIXED\"]" << "[\"Cons_1_Ti\", 0.3, 0.0, 1.0, \"FIXED\"]";
        const QString savedParameters = unlessSavedAs(m_project, "Analysis", "Parameters", "[" + rows.join(", ") + "]");
        QVERIFY2(savedParameters.isEmpty(), qPrintable(savedParameters));
        const QString savedLinks = unlessSavedAs(m_project, "Analysis", "Parameter_constraints", "[]");
        QVERIFY2(savedLinks.isEmpty(), qPrintable(savedLinks));
    }

    // A name blanked in either table is refused at Save with the row it
    // stood in, and a parameter renamed to a name a link holds by that name,
    // as a name given twice is; the project and its file keep the row.
    void aBlankedNameIsRefusedAtSave_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kept");
        QTest::newRow("link") << "linkTable"
                              << "TiO2" << ""
                              << "Analysis.Parameter_constraints: The link in row 1 of the Parameter Links table "
                                 "has no name; give it one or remove the link."
                              << "Parameter_constraints" << "\"TiO2\"";
        QTest::newRow("parameter") << "parameterTable"
                                   << "Thickness_1" << ""
                                   << "Analysis.Parameters: The parameter in row 3 of the Parameters table has no "
                                      "name; give it its name back."
                                   << "Parameters" << "\"Thickness_1\"";
        QTest::newRow("parameter, blanks only")
            << "parameterTable"
            << "RBS_particlesSr" << "  "
            << "Analysis.Parameters: The parameter in row 1 of the Parameters table has no name; give it its name "
               "back."
            << "Parameters" << "\"RBS_particlesSr\"";
        QTest::newRow("parameter renamed to a name a link holds")
            << "parameterTable"
            << "Thickness_1" << "Cons_1_O"
            << "Analysis.Parameters: Parameter 'Cons_1_O' is listed more than once: the link TiO2 holds it; each "
               "parameter needs one entry."
            << "Parameters" << "\"Thickness_1\", 1200.0, 100.0, 2000.0, \"FREE\"";
    }
    void aBlankedNameIsRefusedAtSave() {
        QFETCH(QString, table);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, key);
        QFETCH(QString, kept);
        QVERIFY(openProject().empty());
        SettingsDialog* dialog = openSettings("Fit");
        auto* cells = dialog->findChild<QTableWidget*>(table);
        typeIntoCell(cells, rowNamed(cells, name), 0, typed);

        const std::vector<ModalRecord> shown = pressSave(dialog);
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].title, QStringLiteral("Validation"));
        QCOMPARE(shown[0].text, "[Error] " + refusal);
        QVERIFY(dialog->isVisible());
        closeDroppingEdits(dialog);

        QVERIFY(saveProject());
        QVERIFY2(printed(savedList(m_project, "Analysis", qPrintable(key))).contains(kept),
                 qPrintable(printed(savedList(m_project, "Analysis", qPrintable(key)))));
    }

    // Refresh from Config keeps what was typed into a number cell, and Save
    // refuses text that is not a number as it does without the refresh.
    void refreshKeepsTypedTextThatSaveRefuses_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a word") << "abc";
        QTest::newRow("an empty cell") << "";
        QTest::newRow("a decimal comma") << "1,5e11";
    }
    void refreshKeepsTypedTextThatSaveRefuses() {
        QFETCH(QString, typed);
        QVERIFY(openProject().empty());
        const std::optional<toml::array> before = savedList(m_project, "Analysis", "Parameters");
        SettingsDialog* dialog = openSettings("Fit");
        auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
        typeIntoCell(parameters, rowNamed(parameters, "RBS_particlesSr"), 3, typed);
        dialog->findChild<QPushButton*>(QStringLiteral("refreshFromConfigButton"))->click();
        QCOMPARE(parameters->item(rowNamed(parameters, "RBS_particlesSr"), 3)->text(), typed);

        const std::vector<ModalRecord> shown = pressSave(dialog);
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].text,
                 QStringLiteral("[Error] Analysis.Parameters: Lower bound of RBS_particlesSr is not a number: '%1'.")
                     .arg(typed));
        QVERIFY(dialog->isVisible());
        closeDroppingEdits(dialog);
        QVERIFY(saveProject());
        QVERIFY(savedList(m_project, "Analysis", "Parameters") == before);
    }

    // A number written beyond what a double holds, too large or so near to 0
    // that it would be read as 0, is refused at Save as out of range, with
    // what a number can be, and so is a whole number beyond what a
    // whole-number setting holds; the file keeps what it held.
    void aNumberBeyondADoubleIsRefusedAsOutOfRange_data() {
        QTest::addColumn<QString>("field");  // a parameter and its column, a threshold, or an editor
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("kept");  // the setting the file keeps, as a path below Config
        const QString large = QStringLiteral("larger in size than 1.7976931348623157e+308, the largest number.");
        const QString small =
            QStringLiteral("nearer to 0 than 5e-324, the smallest number above 0; write 0 for zero.");
        QTest::newRow("a threshold of 1e400")
            << "threshold" << "1e400"
            << "Analysis.Sample_selection_method: The threshold of rule 2 (Chi2-RBS) is out of range: '1e400' is " +
                   large
            << "Analysis.Sample_selection_method";
        QTest::newRow("a threshold of 1e-400")
            << "threshold" << "1e-400"
            << "Analysis.Sample_selection_method: The threshold of rule 2 (Chi2-RBS) is out of range: '1e-400' is " +
                   small
            << "Analysis.Sample_selection_method";
        QTest::newRow("a parameter value of 1e309")
            << "RBS_particlesSr 2" << "1e309"
            << "Analysis.Parameters: Value of RBS_particlesSr is out of range: '1e309' is " + large
            << "Analysis.Parameters";
        QTest::newRow("a lower bound of -1e400")
            << "RBS_particlesSr 3" << "-1e400"
            << "Analysis.Parameters: Lower bound of RBS_particlesSr is out of range: '-1e400' is " + large
            << "Analysis.Parameters";
        QTest::newRow("an optimiser setting of 1e-400")
            << "Optimizer.Methods.DA.initial_temp" << "1e-400"
            << "Optimizer.Methods.DA.initial_temp: Out of range: '1e-400' is " + small
            << "Optimizer.Methods.DA.initial_temp";
        // A whole-number setting holds whole numbers up to its largest.
        const QString largeWhole = QStringLiteral("larger than 9223372036854775807, the largest whole number.");
        QTest::newRow("a whole-number setting of 1e400")
            << "Fit.Nparallels" << "1e400" << "Fit.Nparallels: Out of range: '1e400' is " + largeWhole
            << "Fit.Nparallels";
        QTest::newRow("a whole-number setting of twenty digits")
            << "Fit.Nparallels" << "99999999999999999999"
            << "Fit.Nparallels: Out of range: '99999999999999999999' is " + largeWhole << "Fit.Nparallels";
        QTest::newRow("a whole-number setting of -1e400")
            << "Fit.Nparallels" << "-1e400"
            << "Fit.Nparallels: Out of range: '-1e400' is smaller than -9223372036854775808, the smallest whole "
               "number."
            << "Fit.Nparallels";
    }
    void aNumberBeyondADoubleIsRefusedAsOutOfRange() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, kept);
        QVERIFY(openProject().empty());
        const QString before = savedSetting(m_project, kept);
        QVERIFY(!before.isEmpty());
        SettingsDialog* dialog = nullptr;
        if (field == "threshold") {
            dialog = openSettings("Analysis");
            auto* rules = dialog->findChild<QTableWidget*>(QStringLiteral("selectionTable"));
            typeIntoField(qobject_cast<QLineEdit*>(rules->cellWidget(1, 2)), typed);
        } else if (field.startsWith("Optimizer.") || field.startsWith("Fit.")) {
            dialog = openSettings(field.section('.', 0, 0));
            typeIntoField(dialog->findChild<QLineEdit*>(field), typed);
        } else {
            dialog = openSettings("Fit");
            auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
            const QStringList where = field.split(' ');
            typeIntoCell(parameters, rowNamed(parameters, where[0]), where[1].toInt(), typed);
        }
        const std::vector<ModalRecord> shown = pressSave(dialog);
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].text, "[Error] " + refusal);
        QVERIFY(dialog->isVisible());
        closeDroppingEdits(dialog);
        QVERIFY(saveProject());
        QCOMPARE(savedSetting(m_project, kept), before);
    }

    // A layer the section cannot simulate is refused at Save by its number: a
    // new layer, which has no species yet (every point of a run failed on it
    // after its budget), up to ten thousand of them in one finding, and a
    // composition pasted without its amount. "Refresh from Config", which
    // names the parameters after the layers, says the same and keeps the
    // table. The file keeps its layers.
    void aLayerTheSectionCannotSimulateIsRefusedAtSave_data() {
        QTest::addColumn<QString>("count");  // typed into the layer count; empty keeps it
        QTest::addColumn<QString>("pasted");  // into the second layer's species; empty pastes nothing
        QTest::addColumn<QString>("refusal");
        const QString entryIs =
            QStringLiteral("; a layer's entry is a species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1.");
        QTest::newRow("a new layer") << "4" << "" << "Layers.ElementsPerLayer: Layer 4 has no species" + entryIs;
        QTest::newRow("ten thousand layers")
            << "10000" << "" << "Layers.ElementsPerLayer: Layers 4 to 10000 have no species" + entryIs;
        QTest::newRow("a composition pasted without its amount")
            << "" << "GaN" << "Layers.ElementsPerLayer: Layer 2: 'GaN' has no amount" + entryIs;
    }
    void aLayerTheSectionCannotSimulateIsRefusedAtSave() {
        QFETCH(QString, count);
        QFETCH(QString, pasted);
        QFETCH(QString, refusal);
        QVERIFY(openProject().empty());
        const toml::table before = savedLayers(m_project);
        SettingsDialog* dialog = openSettings("LayerModel");
        auto* layers = dialog->findChild<QTableWidget*>(QStringLiteral("layerTable"));
        if (!count.isEmpty()) {
            typeIntoBox(dialog->findChild<QSpinBox*>(QStringLiteral("layerCountSpin")), count);
            QCOMPARE(layers->rowCount(), count.toInt());
        }
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            ModalDriver driver;
            driver.chooseNextMenuItem(QStringLiteral("Paste"));
            const QPoint at = layers->visualItemRect(layers->item(1, 7)).center();
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, layers->viewport()->mapToGlobal(at));
            QApplication::sendEvent(layers->viewport(), &menu);
            QVERIFY(driver.allAnswered());
            QCOMPARE(layers->item(1, 7)->text(), pasted);
        }
        clickTab(dialog->findChild<QTabWidget*>(QStringLiteral("settingsTabs")), QStringLiteral("Fit"));
        auto* parameters = dialog->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
        const QStringList rowsBefore = columnTexts(parameters, 0);
        {
            ModalDriver refreshing;
            dialog->findChild<QPushButton*>(QStringLiteral("refreshFromConfigButton"))->click();
            QCOMPARE(boxes(refreshing).size(), std::size_t{1});
            QCOMPARE(boxes(refreshing)[0].title, QStringLiteral("Refresh Parameters"));
            QCOMPARE(boxes(refreshing)[0].text, refusal);
        }
        QCOMPARE(columnTexts(parameters, 0), rowsBefore);

        const std::vector<ModalRecord> shown = pressSave(dialog);
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].title, QStringLiteral("Validation"));
        QCOMPARE(shown[0].text, "[Error] " + refusal);
        QVERIFY(dialog->isVisible());
        closeDroppingEdits(dialog);
        QVERIFY(saveProject());
        QCOMPARE(printed(savedLayers(m_project)), printed(before));
    }

    // The threshold of a selection rule is stored as typed, however small or
    // large, and shows as stored when the dialog opens again; text that is
    // not a number is refused with its rule.
    void aThresholdIsStoredAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1e-300") << "1e-300" << "1e-300";
        QTest::newRow("the least double") << "5e-324" << "5e-324";
        QTest::newRow("2.2e-308") << "2.2e-308" << "2.2e-308";
        QTest::newRow("1.79e308") << "1.79e308" << "1.79e+308";
    }
    void aThresholdIsStoredAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QVERIFY(openProject().empty());
        SettingsDialog* dialog = openSettings("Analysis");
        auto* rules = dialog->findChild<QTableWidget*>(QStringLiteral("selectionTable"));
        auto* untouched = qobject_cast<QLineEdit*>(rules->cellWidget(2, 2));
        QVERIFY2(untouched != nullptr, "the threshold is no text field");
        QCOMPARE(untouched->text(), QStringLiteral("1e-07"));
        typeIntoField(qobject_cast<QLineEdit*>(rules->cellWidget(1, 2)), typed);
        QVERIFY(pressSave(dialog).empty());
        QVERIFY(saveProject());
        const QString mismatch = unlessSavedAs(
            m_project, "Analysis", "Sample_selection_method",
            QStringLiteral("[[\"Chi2\", \"Maximum\", 5000.123456789], [\"Chi2-RBS\", \"Minimum\", %1], "
                           "[\"Thickness_1\", \"Maximum\", 1e-7]]")
                .arg(typed));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        dialog = openSettings("Analysis");
        QCOMPARE(qobject_cast<QLineEdit*>(rules->cellWidget(1, 2))->text(), shown);
        typeIntoField(qobject_cast<QLineEdit*>(rules->cellWidget(1, 2)), "1e-300x");
        const std::vector<ModalRecord> refusal = pressSave(dialog);
        QCOMPARE(refusal.size(), std::size_t{1});
        QCOMPARE(refusal[0].text, QStringLiteral("[Error] Analysis.Sample_selection_method: The threshold of rule 2 "
                                                 "(Chi2-RBS) is not a number: '1e-300x'."));
        QVERIFY(dialog->isVisible());
        closeDroppingEdits(dialog);
    }

    // The layer count typed as a user types it passes through other counts
    // (2 on the way from 3 to 2000, 1 on the way to 12): the layers a lower
    // count leaves out come back with all they held when the count rises
    // again, so the dialog shows and saves the file's three layers.
    void aLayerCountTypedOverTheLayersKeepsThem_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("passing");
        QTest::newRow("2000, then 3") << QStringList{"2000", "3"} << 2000;
        QTest::newRow("12, then 3") << QStringList{"12", "3"} << 12;
        QTest::newRow("1 with Tab, then 3") << QStringList{"1", "<Tab>", "3"} << 1;
        QTest::newRow("a step down and up with its arrows") << QStringList{"<down arrow>", "<up arrow>"} << 2;
    }
    void aLayerCountTypedOverTheLayersKeepsThem() {
        QFETCH(QStringList, typed);
        QFETCH(int, passing);
        QVERIFY(openProject().empty());
        const toml::table before = savedLayers(m_project);
        SettingsDialog* dialog = openSettings("LayerModel");
        auto* count = dialog->findChild<QSpinBox*>(QStringLiteral("layerCountSpin"));
        auto* layers = dialog->findChild<QTableWidget*>(QStringLiteral("layerTable"));
        typeIntoBox(count, typed.front());
        QCOMPARE(layers->rowCount(), passing);
        for (const QString& text : typed.mid(1)) typeIntoBox(count, text);
        QCOMPARE(count->value(), 3);
        QCOMPARE(layers->rowCount(), 3);
        QCOMPARE(layerRowTexts(layers, 0), kFirstLayer);
        QCOMPARE(layerRowTexts(layers, 1), kSecondLayer);
        QCOMPARE(layerRowTexts(layers, 2), kThirdLayer);

        QVERIFY(pressSave(dialog).empty());
        QVERIFY(!dialog->isVisible());
        QVERIFY(saveProject());
        QCOMPARE(printed(savedLayers(m_project)), printed(before));
    }

    // Layers a lower count left out come back until the dialog saves or
    // closes: Close after a lower count leaves the project as it was, and
    // the next opening shows the file's layers and makes new ones after
    // them; raised to 2000 over 2 the table shows the third layer again and
    // new ones after it (which Save refuses until they have species), and
    // lowered to 3 saves the file's three; a Save with two layers stores two,
    // and a count raised after that gives a new third layer.
    void layersLeftOutComeBackUntilSaveOrClose() {
        QVERIFY(openProject().empty());
        const toml::table fromFile = savedLayers(m_project);
        SettingsDialog* dialog = openSettings("LayerModel");
        auto* count = dialog->findChild<QSpinBox*>(QStringLiteral("layerCountSpin"));
        auto* layers = dialog->findChild<QTableWidget*>(QStringLiteral("layerTable"));
        typeIntoBox(count, "2");
        QCOMPARE(layers->rowCount(), 2);
        closeDroppingEdits(dialog);
        QVERIFY(!dialog->isVisible());
        QVERIFY(saveProject());
        QCOMPARE(printed(savedLayers(m_project)), printed(fromFile));

        dialog = openSettings("LayerModel");
        QCOMPARE(layers->rowCount(), 3);
        QCOMPARE(layerRowTexts(layers, 2), kThirdLayer);
        typeIntoBox(count, "4");
        QCOMPARE(layerRowTexts(layers, 2), kThirdLayer);
        QCOMPARE(layerRowTexts(layers, 3), kNewLayer);
        typeIntoBox(count, "2");
        QCOMPARE(layers->rowCount(), 2);
        typeIntoBox(count, "2000");
        QCOMPARE(layers->rowCount(), 2000);
        QCOMPARE(layerRowTexts(layers, 2), kThirdLayer);
        QCOMPARE(layerRowTexts(layers, 3), kNewLayer);
        // The new layers have no species yet: Save names them and keeps the
        // dialog open, and the third layer is still there.
        const std::vector<ModalRecord> refused = pressSave(dialog);
        QCOMPARE(refused.size(), std::size_t{1});
        QVERIFY2(refused[0].text.startsWith("[Error] Layers.ElementsPerLayer: Layers 4 to 2000 have no species"),
                 qPrintable(refused[0].text));
        typeIntoBox(count, "3");
        QCOMPARE(layerRowTexts(layers, 2), kThirdLayer);
        QVERIFY(pressSave(dialog).empty());
        QVERIFY(saveProject());
        QCOMPARE(printed(savedLayers(m_project)), printed(fromFile));

        dialog = openSettings("LayerModel");
        QCOMPARE(layers->rowCount(), 3);
        typeIntoBox(count, "2");
        // The parameters name the layers the model has.
        clickTab(dialog->findChild<QTabWidget*>(QStringLiteral("settingsTabs")), QStringLiteral("Fit"));
        dialog->findChild<QPushButton*>(QStringLiteral("refreshFromConfigButton"))->click();
        QVERIFY(pressSave(dialog).empty());
        QVERIFY(saveProject());
        QString mismatch = unlessSavedAs(m_project, "Layers", "ThicknessPerLayer", "[1200, 5000]");
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        dialog = openSettings("LayerModel");
        typeIntoBox(count, "3");
        QCOMPARE(layerRowTexts(layers, 0), kFirstLayer);
        QCOMPARE(layerRowTexts(layers, 1), kSecondLayer);
        QCOMPARE(layerRowTexts(layers, 2), kNewLayer);
        closeDroppingEdits(dialog);
    }

    // Every cell of the layer table shows its whole value, the largest
    // thickness the rules take (1000000000000) too, and an edit in one
    // layer's cell saves the other layers' values of that column as the file
    // holds them.
    void anEditedLayerCellKeepsTheOtherLayers_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("saved");
        QTest::newRow("thickness") << 6 << "1234" << "ThicknessPerLayer" << "[1234, 5000, 1000000000000]";
        QTest::newRow("sublayers") << 2 << "7" << "N_sublayers" << "[7, 4, 10000]";
        QTest::newRow("degree") << 5 << "9" << "Parameterization_Degree" << "[9, 2, 3]";
    }
    void anEditedLayerCellKeepsTheOtherLayers() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(QString, saved);
        QVERIFY(openProject().empty());
        SettingsDialog* dialog = openSettings("LayerModel");
        auto* layers = dialog->findChild<QTableWidget*>(QStringLiteral("layerTable"));
        QCOMPARE(layerRowTexts(layers, 2), kThirdLayer);
        QCOMPARE(cutLayerCells(layers), QString());
        typeIntoBox(qobject_cast<QAbstractSpinBox*>(layers->cellWidget(0, column)), typed);
        QTest::keyClick(layers->cellWidget(0, column), Qt::Key_Tab);
        QCOMPARE(layerRowTexts(layers, 2), kThirdLayer);
        QVERIFY(pressSave(dialog).empty());
        QVERIFY(saveProject());
        const QString mismatch = unlessSavedAs(m_project, "Layers", qPrintable(key), saved);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        dialog = openSettings("LayerModel");
        QCOMPARE(layerRowTexts(layers, 2), kThirdLayer);
        QCOMPARE(cutLayerCells(layers), QString());
        closeDroppingEdits(dialog);
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUISettingsKeepDataQtTest)
#include "ApplicationGUISettingsKeepDataQtTest.moc"
