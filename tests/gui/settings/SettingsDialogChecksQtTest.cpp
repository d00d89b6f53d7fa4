// Save in the settings dialog refuses, by name, what a run of the project
// would refuse or could not fit right: a layer thickness no layer can have,
// given or reached through a link, a negative concentration, a number a link
// cannot give, and names that name no parameter. Each
// test drives the dialog as a user does (cells typed, buttons pressed, the
// ratio editor answered) over a copy of the demo project, and checks the box
// Save shows and the project it leaves.
#include "config/InputConfig.h"
#include "core/FitParameters.h"
#include "gui/settings/SettingsDialog.h"
#include "tests/gui/GuiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <toml++/toml.h>

#include <functional>
#include <sstream>

using dorvane::InputConfig;
using dorvane::SettingsDialog;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::rowNamed;

namespace {

enum ParameterColumn { Name, Fit, Value, Lower, Upper };
enum LinkColumn { LinkName, LinkFit, LinkRatios, LinkValue, LinkLower, LinkUpper };
constexpr int kSpeciesColumn = 7;  // of the layer table

std::string tomlText(const InputConfig& config) {
    std::ostringstream text;
    text << toml::toml_formatter{config.toTomlTable()};
    return text.str();
}

QString readText(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Turns a Fit? box over as a user does: the cell clicked, then Space.
void toggleCell(QTableWidget* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(item).center());
    QTest::keyClick(table->viewport(), Qt::Key_Space);
}

}  // namespace

class SettingsDialogChecksQtTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_work;

    // The demo project copied into a folder of its own, its paths made
    // absolute, with `edit` applied to the project text.
    QString demoProject(const std::function<QString(QString)>& edit = {}) {
        const QString source = QString(DORVANE_SOURCE_DIR) + "/examples/demo";
        const QString folder = m_work.path() + "/demo";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + "/spectra");
        for (const QString& name : QDir(source + "/spectra").entryList(QDir::Files)) {
            QFile::copy(source + "/spectra/" + name, folder + "/spectra/" + name);
        }
        QFile::copy(source + "/dummy_reference.txt", folder + "/dummy_reference.txt");
        QString text = readText(source + "/demo.toml");
        text.replace("Spectrum_dir = \"spectra\"", "Spectrum_dir = \"" + folder + "/spectra\"");
        text.replace("Result_dir = \"results\"", "Result_dir = \"" + folder + "/results\"");
        text.replace("Reference_file = \"dummy_reference.txt\"",
                     "Reference_file = \"" + folder + "/dummy_reference.txt\"");
        if (edit) text = edit(text);
        QFile file(folder + "/demo.toml");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
        return folder + "/demo.toml";
    }

    // A project loaded without a finding, open in a shown dialog that edits
    // it, at its Fit page.
    struct OpenDialog {
        explicit OpenDialog(const QString& project) {
            const auto report = config.loadConfig(project.toStdString());
            for (const auto& finding : report.diagnostics) QVERIFY2(finding.level != 1, finding.message.c_str());
            dialog.m_config = &config;
            dialog.loadFromConfig(&config);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dorvane::guitest::clickTab(dialog.findChild<QTabWidget*>("settingsTabs"), "Fit");
            before = tomlText(config);
        }
        QTableWidget* parameters() { return dialog.findChild<QTableWidget*>("parameterTable"); }
        QTableWidget* links() { return dialog.findChild<QTableWidget*>("linkTable"); }
        void typeInto(const QString& parameter, int column, const QString& text) {
            const int row = rowNamed(parameters(), parameter);
            QVERIFY2(row >= 0, qPrintable(parameter));
            dorvane::guitest::typeIntoCell(parameters(), row, column, text);
        }
        // Add Link, its name typed, its parameter and ratio chosen in the
        // ratio editor, its value and bounds typed, and its Fit? box turned
        // off when the link is fixed.
        void addLink(ModalDriver& driver, const QString& name, const QString& parameter, const QString& ratio,
                     const QStringList& valueAndBounds, bool fitted) {
            dialog.findChild<QPushButton*>("addLinkButton")->click();
            const int row = links()->rowCount() - 1;
            dorvane::guitest::typeIntoCell(links(), row, LinkName, name);
            driver.answerNext([parameter, ratio](QWidget* modal) {
                auto* table = modal->findChild<QTableWidget*>("ratioTable");
                QVERIFY(table);
                dorvane::guitest::pickInSelector(qobject_cast<QComboBox*>(table->cellWidget(0, 0)), parameter);
                auto* spin = qobject_cast<QDoubleSpinBox*>(table->cellWidget(0, 1));
                spin->setFocus();
                spin->selectAll();
                QTest::keyClicks(spin, ratio);
                modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            auto* field = qobject_cast<QLineEdit*>(links()->cellWidget(row, LinkRatios));
            QTest::mouseClick(field, Qt::LeftButton);
            QVERIFY(driver.allAnswered());
            for (int i = 0; i < valueAndBounds.size(); ++i) {
                dorvane::guitest::typeIntoCell(links(), row, LinkValue + i, valueAndBounds[i]);
            }
            if (!fitted) toggleCell(links(), row, LinkFit);
        }
        // Save pressed: a refusal shows `refusal` in a box titled Validation,
        // after `mends` (what mends it, as Run says it) when that is given,
        // and leaves the project and the dialog as they were; an empty
        // refusal asks for a Save that is taken.
        void saveExpecting(ModalDriver& driver, const QString& refusal, const QString& mends = QString()) {
            const std::size_t asked = driver.seen().size();
            dialog.findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
            if (refusal.isEmpty()) {
                QVERIFY2(driver.seen().size() == asked,
                         driver.seen().size() == asked ? "" : qPrintable(driver.seen().back().text));
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
                return;
            }
            QCOMPARE(driver.seen().size(), asked + 1);
            QCOMPARE(driver.seen().back().title, QString("Validation"));
            // A refusal taller than the screen shows what fits; its details hold it all.
            const dorvane::guitest::ModalRecord& box = driver.seen().back();
            // A refusal is an error, and each of its findings is called one.
            QStringList lines = refusal.split('\n');
            for (QString& line : lines) {
                if (!line.endsWith("problems were found:")) line.prepend("[Error] ");
            }
            QCOMPARE(box.detailedText.isEmpty() ? box.text : box.detailedText,
                     (mends.isEmpty() ? QString() : mends + "\n\n") + lines.join('\n'));
            QCOMPARE(tomlText(config), before);
            QVERIFY(dialog.isVisible());
        }
        InputConfig config;
        SettingsDialog dialog;
        std::string before;
    };

    // The demo's first layer with O followed by 400 nines, a count beyond the
    // range of a number, and what names that entry.
    static QString withCountNoNumberHolds(QString text) {
        text.replace("ElementsPerLayer = [\"Ti:0.3,O:0.6\"",
                     "ElementsPerLayer = [\"Ti:0.3,O" + QString(400, '9') + ":0.6\"");
        return text;
    }
    static QString countNoNumberHolds() {
        const QString nines(400, '9');
        return "'O" + nines + "' has the count " + nines + ", which is too large to be read as a number.";
    }

    // What mends rows of Parameters the model does not have or lacks, and
    // links a run refuses, in the words of the window's Run.
    static QString refreshAdvice() {
        return "Analysis.Parameters does not match the current model.\nPlease open Settings > Dorvane Settings, Fit, "
               "and click \"Refresh from Config\".";
    }
    static QString linkAdvice(const QString& links, bool one) {
        return "Analysis.Parameter_constraints: the link" + QString(one ? " " : "s ") + links +
               (one ? " cannot be fitted as it is" : " cannot be fitted as they are") +
               ", and \"Refresh from Config\" leaves links as they are.\nPlease change " + (one ? "it" : "them") +
               " in the Parameter Links table (Settings > Dorvane Settings, Fit).";
    }

    static dorvane::ParameterEntry storedParameter(const InputConfig& config, const std::string& name) {
        for (const auto& entry : std::get<std::vector<dorvane::ParameterEntry>>(config.analysis.get("Parameters"))) {
            if (entry.name == name) return entry;
        }
        return {};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_work.isValid());
        QVERIFY(dorvane::guitest::installParserDefinition(QString(DORVANE_SOURCE_DIR) + "/examples/demo/parsers/demo-two-column.toml"));
    }

    // A thickness typed into the Parameters table is held to what the fit
    // may reach: a fixed value alone (its bounds are never reached), a
    // fitted value with its bounds; each finite and not below 0. An infinite
    // layer simulated alike for every candidate, and the run reported every
    // point Finished at its start values.
    void aThicknessIsHeldToWhatTheFitMayReach_data() {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QStringList>("typed");  // value, lower and upper bound; empty keeps the cell
        QTest::addColumn<QString>("refusal");
        QTest::newRow("inf as a fixed thickness and its upper bound")
            << "Thickness_2" << QStringList{"inf", "", "inf"}
            << "Analysis.Parameters: Parameter Thickness_2 is a layer thickness: its value must be a finite number.";
        QTest::newRow("a negative lower bound of a fixed thickness") << "Thickness_2" << QStringList{"", "-1", ""}
                                                                     << "";
        QTest::newRow("inf as the upper bound of a fitted thickness")
            << "Thickness_1" << QStringList{"", "", "inf"}
            << "Analysis.Parameters: Parameter Thickness_1 is a layer thickness: its value and bounds must be finite "
               "numbers.";
        QTest::newRow("a negative value of a fixed thickness")
            << "Thickness_2" << QStringList{"-5", "-10", ""}
            << "Analysis.Parameters: Parameter Thickness_2 is a layer thickness: its value must not be negative.";
    }
    void aThicknessIsHeldToWhatTheFitMayReach() {
        QFETCH(QString, parameter);
        QFETCH(QStringList, typed);
        QFETCH(QString, refusal);
        OpenDialog open(demoProject());
        for (int i = 0; i < typed.size(); ++i) {
            if (!typed[i].isEmpty()) open.typeInto(parameter, Value + i, typed[i]);
        }
        ModalDriver driver;
        open.saveExpecting(driver, refusal);
        if (QTest::currentTestFailed() || !refusal.isEmpty()) return;
        const auto stored = storedParameter(open.config, parameter.toStdString());
        QCOMPARE(stored.lower, -1.0);
        QCOMPARE(stored.status, std::string("FIXED"));
    }

    // A thickness a link reaches is refused naming the link, as the check of
    // a project file does: also through a negative ratio, which turns the
    // link's bounds round on the thickness (that was refused as "Parameter
    // Thickness_1 lower > upper", naming neither the link nor the fault).
    void aThicknessALinkReachesIsRefusedNamingTheLink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QStringList>("valueAndBounds");
        QTest::addColumn<bool>("fitted");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a negative ratio")
            << "L2" << "Thickness_1" << "-1" << QStringList{"5", "1", "10"} << true
            << "Analysis.Parameter_constraints: Constraint L2: the layer thickness Thickness_1 (the link's value and "
               "bounds times its ratio) must not be negative.";
        QTest::newRow("a fixed link whose value times its ratio is no number")
            << "Thick" << "Thickness_2" << "2" << QStringList{"1e308", "0", "1e308"} << false
            << "Analysis.Parameter_constraints: Constraint Thick: the layer thickness Thickness_2 (the link's value "
               "times its ratio) must be finite.";
        QTest::newRow("a fixed link whose bounds reach below 0")
            << "Thick" << "Thickness_2" << "1" << QStringList{"5000", "-1", "10000"} << false << "";
    }
    void aThicknessALinkReachesIsRefusedNamingTheLink() {
        QFETCH(QString, link);
        QFETCH(QString, parameter);
        QFETCH(QString, ratio);
        QFETCH(QStringList, valueAndBounds);
        QFETCH(bool, fitted);
        QFETCH(QString, refusal);
        OpenDialog open(demoProject());
        ModalDriver driver;
        open.addLink(driver, link, parameter, ratio, valueAndBounds, fitted);
        QVERIFY(rowNamed(open.parameters(), parameter) < 0);
        QVERIFY(rowNamed(open.parameters(), link) >= 0);
        open.saveExpecting(driver, refusal);
        if (QTest::currentTestFailed() || !refusal.isEmpty()) return;
        const auto stored = storedParameter(open.config, parameter.toStdString());
        QCOMPARE(stored.value, 5000.0);
        QCOMPARE(stored.status, std::string("FIXED"));
    }

    // Numbers a link would write that the project cannot use are refused,
    // naming the row or the link: text that is no number in a row a link
    // takes over (it was saved as 0), a ratio that makes the link's value
    // infinite, in the dialog or in the file (where the member has no row of
    // its own), and a negative ratio on a concentration; a concentration
    // typed below 0 is refused as well. The project keeps what it held.
    void numbersALinkWouldWriteAreRefused_data() {
        QTest::addColumn<bool>("bigLinkInFile");
        QTest::addColumn<QStringList>("typed");  // parameter, column, text; repeated
        QTest::addColumn<QStringList>("link");   // name, parameter, ratio, value, lower, upper; a fixed link
        QTest::addColumn<QString>("refusal");
        QTest::newRow("text in a row a link takes over")
            << false << QStringList{"Thickness_2", "2", "abc"}
            << QStringList{"Thick", "Thickness_2", "1", "5000", "500", "10000"}
            << "Analysis.Parameters: Value of Thickness_2, which the link Thick holds, is not a number: 'abc'.";
        QTest::newRow("a ratio that makes the link's value infinite")
            << false << QStringList() << QStringList{"Big", "NRA_fwhm", "999999999999", "1e300", "1e299", "1e301"}
            << "Analysis.Parameter_constraints: Constraint Big: the parameter NRA_fwhm (the link's value times its "
               "ratio) must be finite.";
        QTest::newRow("a ratio of 1e308 in the file, on a member without a row")
            << true << QStringList() << QStringList()
            << "Analysis.Parameter_constraints: Constraint Big: the concentration Cons_2_Si (the link's value times "
               "its ratio) must be finite.";
        QTest::newRow("a negative ratio on a concentration")
            << false << QStringList() << QStringList{"Neg", "Cons_2_Si", "-2", "2", "1", "3"}
            << "Analysis.Parameter_constraints: Constraint Neg: the concentration Cons_2_Si (the link's value times "
               "its ratio) must not be negative.";
        QTest::newRow("a concentration typed below 0")
            << false << QStringList{"Cons_2_Si", "3", "-1", "Cons_2_Si", "2", "-0.5"} << QStringList()
            << "Analysis.Parameters: Parameter Cons_2_Si is a concentration: its value must not be negative.";
    }
    void numbersALinkWouldWriteAreRefused() {
        QFETCH(bool, bigLinkInFile);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, link);
        QFETCH(QString, refusal);
        OpenDialog open(demoProject([bigLinkInFile](QString text) {
            if (!bigLinkInFile) return text;
            const QString tio2 = R"(["TiO2", ["Cons_1_Ti", "Cons_1_O"], [1.0, 2.0], 0.3, "FREE", 0.1, 0.45],)";
            text.replace(tio2, tio2 + "\n    " + R"(["Big", ["Cons_2_Si"], [1e308], 2.0, "FIXED", 1.0, 3.0],)");
            return text.replace("    [\"Cons_2_Si\", 1.0, 0.0, 1.0, \"FIXED\"],\n", "");
        }));
        ModalDriver driver;
        for (int i = 0; i + 2 < typed.size(); i += 3) open.typeInto(typed[i], typed[i + 1].toInt(), typed[i + 2]);
        if (!link.isEmpty()) open.addLink(driver, link[0], link[1], link[2], link.mid(3), false);
        open.saveExpecting(driver, refusal);
        if (QTest::currentTestFailed() || typed.isEmpty() || link.isEmpty()) return;
        // The link let go, the row comes back as it was typed.
        auto* links = open.links();
        QTest::mouseClick(links->viewport(), Qt::LeftButton, Qt::NoModifier,
                          links->visualItemRect(links->item(rowNamed(links, link[0]), LinkName)).center());
        open.dialog.findChild<QPushButton*>("removeLinkButton")->click();
        const int row = rowNamed(open.parameters(), typed[0]);
        QVERIFY(row >= 0);
        QCOMPARE(open.parameters()->item(row, typed[1].toInt())->text(), typed[2]);
    }

    // Save refuses the names a run refuses, each by name, with the words the
    // run uses, and says what mends them as the run says it: a link named
    // like the parameter it holds, a parameter renamed with a blank before
    // its name (whose negative value had passed as no thickness), a method
    // deleted while the Parameters still name its parameters.
    void namesARunRefusesAreRefusedAtSave_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("mends");
        QTest::newRow("a link named like its own parameter")
            << "link"
            << "Analysis.Parameter_constraints: Constraint Thickness_2: the link has the name of the parameter "
               "'Thickness_2'; a link needs a name of its own."
            << linkAdvice("Thickness_2", true);
        QTest::newRow("a parameter renamed with a blank before its name")
            << "blank"
            << "Analysis.Parameters: Unknown parameter ' Thickness_1': the model has no parameter of this name; "
               "without the blanks around it, it names 'Thickness_1'.\n"
               "Analysis.Parameters: Missing parameter 'Thickness_1': the model has this parameter, and neither a row "
               "of Parameters nor a link gives its value."
            << refreshAdvice();
        QString deleted;
        for (const char* setup : {"particlesSr", "calibrationOffset", "calibrationLinear", "calibrationQuadratic",
                                  "fwhm", "beamEnergy", "beamSpread"}) {
            deleted += QString("\nAnalysis.Parameters: Unknown parameter 'NRA_%1': the model has no parameter of "
                               "this name; known names of this kind: RBS_%1.")
                           .arg(setup);
        }
        QTest::newRow("a method deleted while the Parameters name it") << "delete" << deleted.mid(1) << refreshAdvice();
    }
    void namesARunRefusesAreRefusedAtSave() {
        QFETCH(QString, edit);
        QFETCH(QString, refusal);
        QFETCH(QString, mends);
        OpenDialog open(demoProject());
        ModalDriver driver;
        if (edit == "link") {
            open.addLink(driver, "Thickness_2", "Thickness_2", "1", {"5000", "500", "10000"}, false);
        } else if (edit == "blank") {
            open.typeInto("Thickness_1", Lower, "-1000");
            open.typeInto("Thickness_1", Value, "-100");
            open.typeInto("Thickness_1", Upper, "-10");
            open.typeInto("Thickness_1", Name, " Thickness_1");
        } else {
            dorvane::guitest::clickTab(open.dialog.findChild<QTabWidget*>("settingsTabs"), "IBA");
            auto* group = open.dialog.findChild<QGroupBox*>("IBA.Methods.NRA");
            QVERIFY(group && group->isVisible());
            driver.chooseNextMenuItem("Delete This Method");
            driver.pressNext(QMessageBox::Yes);
            const QPoint at(5, 5);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, group->mapToGlobal(at));
            QApplication::sendEvent(group, &event);
            QVERIFY(driver.allAnswered());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!open.dialog.findChild<QGroupBox*>("IBA.Methods.NRA"));
        }
        open.saveExpecting(driver, refusal, mends);
    }

    // A layer name of the project file that reads two ways (H2: hydrogen or
    // deuterium) is refused at Save by its layer, as a run refuses it; the
    // same layer written as meant is saved.
    void aLayerNameThatReadsTwoWaysIsRefusedAtSave() {
        const auto withLayer = [](const QString& layer) {
            return [layer](QString text) {
                text.replace("ElementsPerLayer = [\"Ti:0.3,O:0.6\"", "ElementsPerLayer = [\"" + layer + "\"");
                return text;
            };
        };
        {
            OpenDialog open(demoProject(withLayer("Ti:0.3,O:0.6,H2:0.1")));
            ModalDriver driver;
            open.saveExpecting(driver, "Layers.ElementsPerLayer: Layer 1: 'H2' may mean hydrogen or deuterium: write H "
                                       "for hydrogen, or D, 2H or H-2 for deuterium.");
        }
        {
            // The hydrogen the layer now holds has its row, as Refresh from Config gives it.
            OpenDialog open(demoProject([&withLayer](const QString& text) {
                return dorvane::guitest::withEveryParameterRow(withLayer("Ti:0.3,O:0.6,H:0.1")(text));
            }));
            ModalDriver driver;
            open.saveExpecting(driver, "");
        }
    }

    // A layer formula of the project file whose count no number holds (O and
    // 400 nines) is refused at Save by its layer and entry, as a run refuses
    // it.
    void aLayerCountNoNumberHoldsIsRefusedAtSave() {
        OpenDialog open(demoProject(withCountNoNumberHolds));
        ModalDriver driver;
        open.saveExpecting(driver, "Layers.ElementsPerLayer: Layer 1: " + countNoNumberHolds());
    }

    // The species editor opens on such a formula, as a compound; OK names it
    // with its count in either mode and the editor stays open, and Cancel
    // leaves the cell as it was.
    void theSpeciesEditorNamesACountNoNumberHolds() {
        OpenDialog open(demoProject(withCountNoNumberHolds));
        dorvane::guitest::clickTab(open.dialog.findChild<QTabWidget*>("settingsTabs"), "LayerModel");
        QTableWidget* layers = open.dialog.findChild<QTableWidget*>("layerTable");
        QTableWidgetItem* cell = layers->item(0, kSpeciesColumn);
        const QString held = cell->text();
        QCOMPARE(held, "Ti:0.3,O" + QString(400, '9') + ":0.6");
        ModalDriver driver;
        driver.answerNext([](QWidget* widget) {
            QTimer::singleShot(0, widget, [widget] {
                auto* table = widget->findChild<QTableWidget*>("speciesTable");
                QCOMPARE(table->rowCount(), 2);
                auto* kind = qobject_cast<QComboBox*>(table->cellWidget(1, 0));
                QCOMPARE(kind->currentText(), QString("Compound"));
                QPushButton* ok = widget->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                ok->click();
                QVERIFY(widget->isVisible());
                dorvane::guitest::pickInSelector(kind, "Element");
                ok->click();
                QVERIFY(widget->isVisible());
                widget->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            });
        });
        driver.answerNext([](QWidget* box) { qobject_cast<QMessageBox*>(box)->accept(); });
        driver.answerNext([](QWidget* box) { qobject_cast<QMessageBox*>(box)->accept(); });
        layers->scrollToItem(cell);
        QTest::mouseClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier, layers->visualItemRect(cell).center());
        QVERIFY(driver.allAnswered());
        QCOMPARE(driver.seen().size(), std::size_t{3});
        for (std::size_t i = 1; i < 3; ++i) {
            QCOMPARE(driver.seen()[i].title, QString("Invalid Symbol"));
            QCOMPARE(driver.seen()[i].text, countNoNumberHolds());
        }
        QCOMPARE(cell->text(), held);
    }

    // An amount is what the Layers section reads as one, however it is
    // written ("0x1", "6e-1"): the species editor shows it, OK with nothing
    // touched leaves the cell as it was, and an amount the user changes is
    // written as shown beside the others as written.
    void theSpeciesEditorReadsAnAmountAsTheLayersDo() {
        OpenDialog open(demoProject([](QString text) {
            text.replace("ElementsPerLayer = [\"Ti:0.3,O:0.6\"", "ElementsPerLayer = [\"Ti:0x1,O:6e-1\"");
            return text;
        }));
        dorvane::guitest::clickTab(open.dialog.findChild<QTabWidget*>("settingsTabs"), "LayerModel");
        QTableWidget* layers = open.dialog.findChild<QTableWidget*>("layerTable");
        QTableWidgetItem* cell = layers->item(0, kSpeciesColumn);
        QCOMPARE(cell->text(), QString("Ti:0x1,O:6e-1"));
        // The cell clicked, `step` taken in the editor, then OK.
        const auto editInTheSpeciesEditor = [&](const std::function<void(QTableWidget*)>& step) {
            ModalDriver driver;
            driver.answerNext([&step](QWidget* widget) {
                QTimer::singleShot(0, widget, [widget, &step] {
                    step(widget->findChild<QTableWidget*>("speciesTable"));
                    widget->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                });
            });
            layers->scrollToItem(cell);
            QTest::mouseClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier, layers->visualItemRect(cell).center());
            QVERIFY(driver.allAnswered());
            QCOMPARE(driver.seen().size(), std::size_t{1});
        };
        QList<double> shown;
        editInTheSpeciesEditor([&shown](QTableWidget* table) {
            for (int row = 0; row < table->rowCount(); ++row) {
                shown << qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, 2))->value();
            }
        });
        QCOMPARE(shown, QList<double>({1.0, 0.6}));
        QCOMPARE(cell->text(), QString("Ti:0x1,O:6e-1"));
        editInTheSpeciesEditor([](QTableWidget* table) {
            auto* amount = qobject_cast<QDoubleSpinBox*>(table->cellWidget(1, 2));
            amount->setFocus();
            amount->selectAll();
            QTest::keyClicks(amount, "0.25");
        });
        QCOMPARE(cell->text(), QString("Ti:0x1,O:0.25"));
    }

    // The species editor reads a layer's cell as the layer model and the
    // section do, blanks around names and amounts passed over, and writes
    // back what that reading gives: a composition its own Save takes, whose
    // entries keep the names the parameters have. A piece that is no entry
    // goes back as it was, and Save refuses it naming its layer.
    void theSpeciesEditorWritesWhatItsSaveTakes_data() {
        QTest::addColumn<QString>("written");   // the first layer's composition in the project
        QTest::addColumn<QStringList>("shown");  // the editor's rows: symbol and amount
        QTest::addColumn<int>("row");            // the row whose amount is typed
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");       // the cell after OK
        QTest::addColumn<QString>("refusal");    // Save's box; empty: Save takes it
        QTest::newRow("one amount of two changed")
            << "Ti:0.3,O:0.6" << QStringList{"Ti", "0.3", "O", "0.6"} << 0 << "0.35" << "Ti:0.35,O:0.6" << QString();
        QTest::newRow("written by hand with blanks")
            << "Ti:0.3 , O : 6e-1" << QStringList{"Ti", "0.3", "O", "0.6"} << 1 << "0.5" << "Ti:0.3,O:0.5"
            << QString();
        QTest::newRow("a piece without its amount beside them")
            << "Ti:0.3, O:0.6, GaN" << QStringList{"Ti", "0.3", "O", "0.6", "GaN", "0"} << 0 << "0.35"
            << "Ti:0.35,O:0.6,GaN"
            << "Layers.ElementsPerLayer: Layer 1: 'GaN' has no amount; a layer's entry is a species or a formula with "
               "its amount, as Si:1, C-12:0.5 or GaN:1.";
    }
    void theSpeciesEditorWritesWhatItsSaveTakes() {
        QFETCH(QString, written);
        QFETCH(QStringList, shown);
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, refusal);
        OpenDialog open(demoProject());
        QTableWidget* layers = open.dialog.findChild<QTableWidget*>("layerTable");
        dorvane::guitest::clickTab(open.dialog.findChild<QTabWidget*>("settingsTabs"), "LayerModel");
        QTableWidgetItem* species = layers->item(0, kSpeciesColumn);
        layers->scrollToItem(species);
        const QPoint at = layers->visualItemRect(species).center();
        ModalDriver driver;
        // The composition as written, pasted into the cell with its menu.
        QApplication::clipboard()->setText(written);
        driver.chooseNextMenuItem("Paste");
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, layers->viewport()->mapToGlobal(at));
        QApplication::sendEvent(layers->viewport(), &menu);
        QVERIFY(driver.allAnswered());
        QCOMPARE(species->text(), written);
        QStringList rows;
        driver.answerNext([&rows, row, typed](QWidget* widget) {
            QTimer::singleShot(0, widget, [widget, &rows, row, typed] {
                auto* table = widget->findChild<QTableWidget*>("speciesTable");
                for (int r = 0; r < table->rowCount(); ++r) {
                    rows << table->item(r, 1)->text()
                         << QString::number(qobject_cast<QDoubleSpinBox*>(table->cellWidget(r, 2))->value());
                }
                auto* amount = qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, 2));
                amount->setFocus();
                amount->selectAll();
                QTest::keyClicks(amount, typed);
                widget->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
        });
        QTest::mouseClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(driver.allAnswered());
        QCOMPARE(rows, shown);
        QCOMPARE(species->text(), cell);
        open.saveExpecting(driver, refusal);
        if (!refusal.isEmpty()) return;
        QCOMPARE(std::get<std::vector<std::string>>(open.config.layers.get("ElementsPerLayer")).front(),
                 cell.toStdString());
        // The parameters keep the names the editor's entries give them.
        for (const char* name : {"Cons_1_Ti", "Cons_1_O"}) QCOMPARE(storedParameter(open.config, name).name, std::string(name));
    }

    // Links from a project file that hold other links, or a name the model
    // does not have, are refused at Save by the links' names, a cycle named
    // as one, once a parameter is edited (Save took the links' members into
    // the Parameters then: rows named after the links). The project keeps
    // what it held.
    void linksARunRefusesAreRefusedAtSave_data() {
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("mends");
        const QString onlyParameters = " is a link, not a parameter; a link holds parameters only";
        QTest::newRow("two links holding each other")
            << R"(["A", ["B"], [1.0], 0.5, "FIXED", 0.0, 1.0], ["B", ["A"], [1.0], 0.5, "FIXED", 0.0, 1.0])"
            << "Analysis.Parameter_constraints: Constraint A: 'B'" + onlyParameters +
                   ", and A to B to A is a cycle.\n"
                   "Analysis.Parameter_constraints: Constraint B: 'A'" + onlyParameters +
                   ", and B to A to B is a cycle."
            << linkAdvice("A and B", false);
        QTest::newRow("three links in a cycle")
            << R"(["A", ["B"], [1.0], 0.5, "FIXED", 0.0, 1.0], ["B", ["C"], [1.0], 0.5, "FIXED", 0.0, 1.0],
                  ["C", ["A"], [1.0], 0.5, "FIXED", 0.0, 1.0])"
            << "Analysis.Parameter_constraints: Constraint A: 'B'" + onlyParameters +
                   ", and A to B to C to A is a cycle.\n"
                   "Analysis.Parameter_constraints: Constraint B: 'C'" + onlyParameters +
                   ", and B to C to A to B is a cycle.\n"
                   "Analysis.Parameter_constraints: Constraint C: 'A'" + onlyParameters +
                   ", and C to A to B to C is a cycle."
            << linkAdvice("A, B and C", false);
        QTest::newRow("a link to a name the model does not have")
            << R"(["Gold", ["Cons_1_Au"], [1.0], 0.5, "FIXED", 0.0, 1.0])"
            << "Analysis.Parameter_constraints: Constraint Gold: Unknown parameter 'Cons_1_Au': the model has no "
               "parameter of this name; layer 1 has no entry Au, its composition being \"Ti:0.3,O:0.6\"; known names "
               "of this kind: Cons_1_O, Cons_1_Ti, Cons_2_Si."
            << linkAdvice("Gold", true);
    }
    void linksARunRefusesAreRefusedAtSave() {
        QFETCH(QString, links);
        QFETCH(QString, refusal);
        QFETCH(QString, mends);
        OpenDialog open(demoProject([&links](QString text) {
            const QString tio2 = R"(["TiO2", ["Cons_1_Ti", "Cons_1_O"], [1.0, 2.0], 0.3, "FREE", 0.1, 0.45],)";
            return text.replace(tio2, tio2 + "\n    " + links + ",");
        }));
        ModalDriver driver;
        open.typeInto("Thickness_1", Value, "1200");
        open.saveExpecting(driver, refusal, mends);
    }

    // A layer's roughness or porosity switched on or off in the layer table
    // changes the model's parameters: Save refuses the rows the model no
    // longer has, or the ones it lacks, by name, and says that "Refresh from
    // Config" makes the rows match, as Run says it; pressed, it does, and
    // Save takes the project with the rows of the model.
    void aModelChangedWithoutItsRowsIsToldWhatMendsThem_data() {
        QTest::addColumn<bool>("roughAtOpen");
        QTest::addColumn<int>("column");  // of the layer table: 0 roughness, 1 porosity
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("rowsAfter");  // the rows of layer 1's switches after the refresh
        QTest::newRow("roughness turned off")
            << true << 0
            << "Analysis.Parameters: Unknown parameter 'LayerRoughness_1': the model has no parameter of this name; "
               "known parameter names: %1."
            << QStringList{};
        QTest::newRow("roughness turned on")
            << false << 0
            << "Analysis.Parameters: Missing parameter 'LayerRoughness_1': the model has this parameter, and neither "
               "a row of Parameters nor a link gives its value."
            << QStringList{"LayerRoughness_1"};
        QTest::newRow("porosity turned on")
            << false << 1
            << "Analysis.Parameters: Missing parameter 'PorosityDiameter_1': the model has this parameter, and "
               "neither a row of Parameters nor a link gives its value.\n"
               "Analysis.Parameters: Missing parameter 'PorosityFraction_1': the model has this parameter, and "
               "neither a row of Parameters nor a link gives its value."
            << QStringList{"PorosityDiameter_1", "PorosityFraction_1"};
    }
    void aModelChangedWithoutItsRowsIsToldWhatMendsThem() {
        QFETCH(bool, roughAtOpen);
        QFETCH(int, column);
        QFETCH(QString, refusal);
        QFETCH(QStringList, rowsAfter);
        OpenDialog open(demoProject([roughAtOpen](QString text) {
            if (!roughAtOpen) return text;
            text.replace("UseLayerRoughness = [false, false]", "UseLayerRoughness = [true, false]");
            return text.replace("    [\"Thickness_1\"",
                                "    [\"LayerRoughness_1\", 0.01, 0.0, 0.1, \"FIXED\"],\n    [\"Thickness_1\"");
        }));
        QCOMPARE(rowNamed(open.parameters(), "LayerRoughness_1") >= 0, roughAtOpen);
        std::vector<std::string> known;
        for (const auto& [name, value] : dorvane::get_all_parameters(open.config)) {
            if (name != "LayerRoughness_1") known.push_back(name);
        }
        QString knownText;
        for (const std::string& name : known) knownText += (knownText.isEmpty() ? "" : ", ") + QString::fromStdString(name);
        refusal = refusal.arg(knownText);

        // The switch clicked on its tick, as a user clicks it.
        dorvane::guitest::clickTab(open.dialog.findChild<QTabWidget*>("settingsTabs"), "LayerModel");
        QTableWidget* layers = open.dialog.findChild<QTableWidget*>("layerTable");
        auto* box = qobject_cast<QCheckBox*>(layers->cellWidget(0, column));
        QVERIFY(box);
        QStyleOptionButton option;
        option.initFrom(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
        QCOMPARE(box->isChecked(), column == 0 ? !roughAtOpen : true);

        ModalDriver driver;
        open.saveExpecting(driver, refusal, refreshAdvice());

        // What the box says: Refresh from Config, then Save.
        dorvane::guitest::clickTab(open.dialog.findChild<QTabWidget*>("settingsTabs"), "Fit");
        open.dialog.findChild<QPushButton*>("refreshFromConfigButton")->click();
        QStringList switchRows;
        for (const char* name : {"LayerRoughness_1", "PorosityDiameter_1", "PorosityFraction_1"}) {
            if (rowNamed(open.parameters(), name) >= 0) switchRows << name;
        }
        QCOMPARE(switchRows, rowsAfter);
        open.saveExpecting(driver, QString());
        QCOMPARE(std::get<std::vector<bool>>(open.config.layers.get(column == 0 ? "UseLayerRoughness"
                                                                                : "UseLayerPorosity"))
                     .front(),
                 column == 0 ? !roughAtOpen : true);
        for (const char* name : {"LayerRoughness_1", "PorosityDiameter_1", "PorosityFraction_1"}) {
            QCOMPARE(storedParameter(open.config, name).name == name, rowsAfter.contains(name));
        }
    }

    // Links a run refuses are not mended by "Refresh from Config", which
    // leaves links as they are: its box names them as links, with what
    // mends them, in the words of the window's Run, never as parameters the
    // model lacks. Removing them in the Parameter Links table, as the box
    // says, gives a project Save takes. A link holding a name the model
    // lacks is one of them.
    void refreshNamesTheLinksItCannotMend_data() {
        QTest::addColumn<QString>("links");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("box");
        const QString onlyParameters = " is a link, not a parameter; a link holds parameters only";
        const QString leftAsTheyAre = " cannot be fitted as it is, and \"Refresh from Config\" leaves links as they "
                                      "are.\nPlease change it in the Parameter Links table (Settings > Dorvane Settings, "
                                      "Fit).\n[Error] Analysis.Parameter_constraints: ";
        QTest::newRow("two links holding each other")
            << R"(["A", ["B"], [1.0], 0.5, "FIXED", 0.0, 1.0], ["B", ["A"], [1.0], 0.5, "FIXED", 0.0, 1.0])"
            << QStringList{"A", "B"}
            << "Analysis.Parameter_constraints: the links A and B cannot be fitted as they are, and \"Refresh from "
               "Config\" leaves links as they are.\nPlease change them in the Parameter Links table (Settings > "
               "Dorvane Settings, Fit).\n"
               "[Error] Analysis.Parameter_constraints: Constraint A: 'B'" + onlyParameters + ", and A to B to A is a "
               "cycle.\n"
               "[Error] Analysis.Parameter_constraints: Constraint B: 'A'" + onlyParameters + ", and B to A to B is a "
               "cycle.";
        QTest::newRow("a link holding a link")
            << R"(["Oxide", ["TiO2"], [1.0], 0.5, "FIXED", 0.0, 1.0])" << QStringList{"Oxide"}
            << "Analysis.Parameter_constraints: the link Oxide" + leftAsTheyAre + "Constraint Oxide: 'TiO2'" +
                   onlyParameters + ".";
        QTest::newRow("a link named like a parameter")
            << R"(["Thickness_2", ["Cons_2_Si"], [1.0], 1.0, "FIXED", 0.0, 1.0])" << QStringList{"Thickness_2"}
            << "Analysis.Parameter_constraints: the link Thickness_2" + leftAsTheyAre +
                   "Constraint Thickness_2: the link has the name of the parameter 'Thickness_2'; a link needs a "
                   "name of its own.";
        QTest::newRow("a link holding a name the model lacks")
            << R"(["Gold", ["Cons_1_Au"], [1.0], 0.5, "FIXED", 0.0, 1.0])" << QStringList{"Gold"}
            << "Analysis.Parameter_constraints: the link Gold" + leftAsTheyAre +
                   "Constraint Gold: Unknown parameter 'Cons_1_Au': the model has no parameter of this name; layer 1 "
                   "has no entry Au, its composition being \"Ti:0.3,O:0.6\"; known names of this kind: Cons_1_O, "
                   "Cons_1_Ti, Cons_2_Si.";
    }
    void refreshNamesTheLinksItCannotMend() {
        QFETCH(QString, links);
        QFETCH(QStringList, removed);
        QFETCH(QString, box);
        OpenDialog open(demoProject([&links](QString text) {
            const QString tio2 = R"(["TiO2", ["Cons_1_Ti", "Cons_1_O"], [1.0, 2.0], 0.3, "FREE", 0.1, 0.45],)";
            return text.replace(tio2, tio2 + "\n    " + links + ",");
        }));
        const auto linkRows = [&open] {
            QStringList rows;
            for (int row = 0; row < open.links()->rowCount(); ++row) {
                rows << dorvane::guitest::rowShown(open.links(), row).join(" | ");
            }
            return rows;
        };
        const QStringList linksBefore = linkRows();
        QCOMPARE(linksBefore.size(), 1 + removed.size());

        ModalDriver driver;
        open.dialog.findChild<QPushButton*>("refreshFromConfigButton")->click();
        QCOMPARE(int(dorvane::guitest::boxes(driver).size()), 1);
        QCOMPARE(dorvane::guitest::boxes(driver).front().title, QString("Parameter Constraints"));
        QCOMPARE(dorvane::guitest::boxes(driver).front().text, box);
        QCOMPARE(linkRows(), linksBefore);

        // What the box says: each link changed (here removed) in the Parameter Links table.
        for (const QString& link : removed) {
            const int row = rowNamed(open.links(), link);
            QVERIFY2(row >= 0, qPrintable(link));
            QTableWidgetItem* name = open.links()->item(row, LinkName);
            QTest::mouseClick(open.links()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              open.links()->visualItemRect(name).center());
            open.dialog.findChild<QPushButton*>("removeLinkButton")->click();
        }
        QCOMPARE(linkRows(), QStringList{linksBefore.front()});
        open.saveExpecting(driver, QString());
        const auto saved = std::get<std::vector<dorvane::ParameterConstraint>>(
            open.config.analysis.get("Parameter_constraints"));
        QCOMPARE(int(saved.size()), 1);
        QCOMPARE(QString::fromStdString(saved.front().name), QString("TiO2"));
    }

    // Load Samples follows the rule of every door: a setting the file gave
    // that cannot be used stops it, named as the doors name it, whatever its
    // table, until it is changed; the list stays as it was.
    void loadSamplesStopsOnEverySettingTheFileGaveUnusable_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("a method's form of chi-square") << "Chi2_form = \"Neyman\"" << "Chi2_form = 5";
        QTest::newRow("a count written as text") << "Nthreads = 2" << "Nthreads = \"2\"";
        QTest::newRow("a stage misspelt") << "Pipeline = [\"ARRDE\", \"L-BFGS-B\"]" << "Pipeline = [\"ARRDE\", \"LBFGSB\"]";
        QTest::newRow("a row of Parameters") << "[\"RBS_fwhm\", 25.0, 10.0, 40.0, \"FIXED\"]"
                                             << "[\"RBS_fwhm\", 25.0, \"10\", 40.0, \"FIXED\"]";
    }
    void loadSamplesStopsOnEverySettingTheFileGaveUnusable() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString project = demoProject([&](QString text) {
            const int at = text.indexOf(from);
            return at < 0 ? text : text.replace(at, from.size(), to);
        });
        QVERIFY2(readText(project).contains(to), qPrintable(to));
        InputConfig config;
        config.loadConfig(project.toStdString());
        const std::vector<dorvane::Diagnostic> unusable = config.unusableSettings();
        QVERIFY(!unusable.empty());
        SettingsDialog dialog;
        dialog.m_config = &config;
        dialog.loadFromConfig(&config);
        SettingsDialog::Choosers choosers;
        bool asked = false;
        choosers.openFiles = [&asked](QWidget*, const QString&, const QString&, const QString&) {
            asked = true;
            return QStringList{"/spectra/Q_1_X_2_Y_RBS.txt", "/spectra/Q_1_X_2_Y_NRA.txt"};
        };
        dialog.setChoosers(choosers);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = dialog.findChild<QListWidget*>("sampleList");
        const int listed = list->count();
        ModalDriver driver;
        QTest::mouseClick(dialog.findChild<QPushButton*>("loadSamplesButton"), Qt::LeftButton);
        QVERIFY(!asked);
        QCOMPARE(int(driver.seen().size()), 1);
        QCOMPARE(driver.seen().front().title, QString("Load Samples"));
        for (const dorvane::Diagnostic& finding : unusable) {
            const QString line = QString::fromStdString(dorvane::findingLine(finding));
            QVERIFY2(driver.seen().front().text.contains(line) || driver.seen().front().detailedText.contains(line),
                     qPrintable(line + "\nThe box said:\n" + driver.seen().front().text));
        }
        QCOMPARE(list->count(), listed);
    }
};

DORVANE_GUI_TEST_MAIN(SettingsDialogChecksQtTest)
#include "SettingsDialogChecksQtTest.moc"
