// The settings dialog changes a value only through input meant for its
// editor: a wheel turned over a table or a page while the focus is elsewhere
// scrolls it, Page Up and Page Down in a table's cell move the view, Enter
// ends the edit of a cell or field without saving or closing the dialog, and
// deleting a row whose editor holds the focus sends the next key to no other
// row. Each test opens a project file in the shown dialog, takes a user's
// steps and compares the project that Save leaves, written to a file, with
// the file as the project was opened.
#include "config/InputConfig.h"
#include "gui/settings/SettingsDialog.h"
#include "tests/gui/GuiTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using dorvane::InputConfig;
using dorvane::SettingsDialog;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::boxes;
using dorvane::guitest::fileText;
using dorvane::guitest::tomlList;
using dorvane::guitest::withLayerSection;
using dorvane::guitest::withEveryParameterRow;
using dorvane::guitest::turnWheel;

namespace {

enum LayerColumn { Roughness, Porosity, Sublayers, Discretization, Parameterization, Degree, Thickness, Species };

QString sourcePath(const QString& relative) { return QString(DORVANE_SOURCE_DIR) + "/" + relative; }

void writeText(const QString& path, const QString& text) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
}

// What an editor shows: a spin box's text, a choice box's entry, a field's text.
QString shownBy(const QWidget* editor) {
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(editor)) return spin->text();
    if (const auto* choice = qobject_cast<const QComboBox*>(editor)) return choice->currentText();
    if (const auto* field = qobject_cast<const QLineEdit*>(editor)) return field->text();
    return QString();
}

// A name for an editor in a failure message.
QString nameOf(const QWidget* editor) {
    QString name = QString::fromLatin1(editor->metaObject()->className());
    for (const QWidget* at = editor; at != nullptr; at = at->parentWidget()) {
        if (!at->objectName().isEmpty() && !at->objectName().startsWith("qt_")) {
            return name + " in " + at->objectName();
        }
    }
    return name;
}

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The middle of what shows of a widget: a point the pointer can be over.
QPoint shownMiddle(const QWidget* widget) { return widget->visibleRegion().boundingRect().center(); }

// Gives an editor the keyboard focus as a user does, with a click; a choice
// box's list that the click opened is closed again, as with a click beside it.
void clickInto(QWidget* editor) {
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, shownMiddle(editor));
    if (auto* choice = qobject_cast<QComboBox*>(editor)) {
        choice->hidePopup();
        // The offscreen platform activates the list's window after it was
        // shown, and hands nothing back when it is hidden.
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(editor->window());
        QVERIFY(QTest::qWaitForWindowActive(editor->window()));
    }
    QVERIFY2(editor->hasFocus(), qPrintable(nameOf(editor)));
}

}  // namespace

class SettingsDialogInputQtTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_work;

    // The every-feature project in a folder of its own; with more than its
    // three layers, each further layer its own values (thickness 1000 plus
    // its number).
    QString projectFile(int layers = 3) {
        const QString folder = m_work.path() + "/project";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile::copy(sourcePath("examples/demo/dummy_reference.txt"), folder + "/dummy_reference.txt");
        QString text = fileText(sourcePath("tests/gui/settings/data/every_feature.toml"));
        if (layers > 3) {
            QStringList thickness{"1200", "5000", "1000000000000"};
            QStringList species{"\"Ti:0.3,O:0.6\"", "\"C-12:0.123456789, D:0.5,Si:1\"", "\"SiO2:1\""};
            QStringList sublayers{"1", "4", "10000"};
            QStringList scaling{"\"Linear\"", "\"Log\"", "\"Linear\""};
            QStringList parameterization{"\"Constant\"", "\"Polynomial\"", "\"Erf-polynomial\""};
            QStringList degree{"0", "2", "3"};
            QStringList roughness{"false", "true", "false"};
            QStringList porosity{"true", "false", "false"};
            for (int layer = 4; layer <= layers; ++layer) {
                thickness << QString::number(1000 + layer);
                species << "\"Au:1\"";
                sublayers << QString::number(1 + layer % 5);
                scaling << (layer % 2 == 0 ? "\"Log\"" : "\"Linear\"");
                parameterization << parameterization[layer % 3];
                degree << QString::number(layer % 4);
                roughness << (layer % 3 == 0 ? "true" : "false");
                porosity << "false";
            }
            text = withLayerSection(text, {{"NumberOfLayers", QString::number(layers)},
                                           {"Density", "2.3456789"},
                                           {"MassDensity", "-1.0"},
                                           {"ThicknessPerLayer", tomlList(thickness)},
                                           {"ElementsPerLayer", tomlList(species)},
                                           {"N_sublayers", tomlList(sublayers)},
                                           {"Discretization_scaling", tomlList(scaling)},
                                           {"Parameterization", tomlList(parameterization)},
                                           {"Parameterization_Degree", tomlList(degree)},
                                           {"UseLayerRoughness", tomlList(roughness)},
                                           {"UseLayerPorosity", tomlList(porosity)}});
            text = withEveryParameterRow(text);
        }
        writeText(folder + "/project.toml", text);
        return folder + "/project.toml";
    }

    // A project file loaded without a finding, open in a shown, active
    // dialog that edits it.
    struct Opened {
        explicit Opened(const QString& path) : folder(QFileInfo(path).absolutePath()) {
            previous = QDir::currentPath();
            QDir::setCurrent(folder);
            const auto report = config.loadConfig(path.toStdString());
            for (const auto& finding : report.diagnostics) QVERIFY2(finding.level != 1, finding.message.c_str());
            before = written();
            dialog.m_config = &config;
            dialog.loadFromConfig(&config);
            dialog.resize(900, 600);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
        }
        ~Opened() { QDir::setCurrent(previous); }

        // The project as a file: written by the project's own Save and read back.
        QString written() {
            const QString path = folder + "/written.toml";
            QFile::remove(path);
            if (!config.save(path.toStdString())) return QStringLiteral("(not written)");
            return fileText(path);
        }
        QTableWidget* table(const char* name) { return dialog.findChild<QTableWidget*>(name); }
        QTabWidget* tabs() { return dialog.findChild<QTabWidget*>("settingsTabs"); }
        void showPage(const QString& page) { dorvane::guitest::clickTab(tabs(), page); }
        // Refresh from Config pressed on the Fit page, as a user does once
        // the layers changed: the Parameters then name the model's.
        void refreshParameters() {
            showPage("Fit");
            dialog.findChild<QPushButton*>("refreshFromConfigButton")->click();
        }
        // Save pressed: the project it leaves is the file as it was opened.
        void saveKeepsTheFile() {
            ModalDriver driver;
            save(driver);
            QCOMPARE(written(), before);
        }
        // Save pressed as a user does: taken without a box, and the dialog closed.
        void save(const ModalDriver& driver) {
            const std::size_t asked = driver.seen().size();
            dialog.findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
            QVERIFY2(driver.seen().size() == asked,
                     driver.seen().size() == asked ? "" : qPrintable(driver.seen().back().text));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }

        QString folder;
        QString previous;
        InputConfig config;
        SettingsDialog dialog;
        QString before;
    };

    static std::vector<std::int64_t> thicknesses(const InputConfig& config) {
        return std::get<std::vector<std::int64_t>>(config.layers.get("ThicknessPerLayer"));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_work.isValid());
        QVERIFY(dorvane::guitest::installParserDefinition(sourcePath("examples/demo/parsers/demo-two-column.toml")));
    }

    // Every spin box and choice box of every page, the wheel turned both
    // ways over it while the focus is on the tab bar: none changes or takes
    // the focus, and the project Save leaves is the file it was opened from.
    void aWheelOverAnEditorWithoutTheFocusChangesNothing() {
        Opened opened(projectFile());
        QStringList changed;
        int turned = 0;
        for (int page = 0; page < opened.tabs()->count(); ++page) {
            opened.showPage(opened.tabs()->tabText(page));
            QWidget* shownPage = opened.tabs()->widget(page);
            QList<QWidget*> editors;
            for (QWidget* editor : shownPage->findChildren<QWidget*>()) {
                if (qobject_cast<QAbstractSpinBox*>(editor) == nullptr && qobject_cast<QComboBox*>(editor) == nullptr) {
                    continue;
                }
                if (editor->isVisibleTo(shownPage)) editors << editor;
            }
            for (QWidget* editor : editors) {
                // Scrolled into view as a user scrolls a page or a table to
                // what is below or beside.
                for (QWidget* at = editor->parentWidget(); at != nullptr; at = at->parentWidget()) {
                    if (auto* view = qobject_cast<QAbstractItemView*>(at)) {
                        view->scrollTo(view->indexAt(editor->geometry().center()));
                    } else if (auto* area = qobject_cast<QScrollArea*>(at)) {
                        area->ensureWidgetVisible(editor);
                    }
                }
                const QString shown = shownBy(editor);
                for (const int notches : {-1, 1, 1, -1}) {
                    opened.tabs()->tabBar()->setFocus();
                    if (editor->visibleRegion().isEmpty()) continue;
                    turnWheel(editor, shownMiddle(editor), notches);
                    ++turned;
                    if (editor->hasFocus()) changed << nameOf(editor) + " took the focus";
                }
                if (shownBy(editor) != shown) changed << nameOf(editor) + ": " + shown + " became " + shownBy(editor);
            }
        }
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
        QVERIFY2(turned > 60, qPrintable(QString::number(turned)));  // every page's editors were met
        opened.saveKeepsTheFile();
    }

    // A wheel turn over a layer row of a long table scrolls the table, over
    // every column whose editor a wheel can change, down from the top and
    // up from the bottom; an editor that holds the focus is edited by it.
    void aWheelOverTheLayerTableScrollsIt_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("fromTheBottom");
        QTest::addColumn<bool>("focused");
        QTest::newRow("thickness") << int(Thickness) << false << false;
        QTest::newRow("thickness, from the bottom") << int(Thickness) << true << false;
        QTest::newRow("sublayers") << int(Sublayers) << false << false;
        QTest::newRow("degree") << int(Degree) << false << false;
        QTest::newRow("discretization") << int(Discretization) << false << false;
        QTest::newRow("parameterization") << int(Parameterization) << false << false;
        QTest::newRow("parameterization, from the bottom") << int(Parameterization) << true << false;
        QTest::newRow("roughness") << int(Roughness) << false << false;
        QTest::newRow("thickness clicked into first") << int(Thickness) << false << true;
    }
    void aWheelOverTheLayerTableScrollsIt() {
        QFETCH(int, column);
        QFETCH(bool, fromTheBottom);
        QFETCH(bool, focused);
        Opened opened(projectFile(300));
        QTableWidget* layers = opened.table("layerTable");
        QScrollBar* bar = layers->verticalScrollBar();
        if (fromTheBottom) bar->setValue(bar->maximum());
        const int row = layers->rowAt(layers->viewport()->height() / 2);
        layers->scrollTo(layers->model()->index(row, column));
        QWidget* editor = layers->cellWidget(row, column);
        QVERIFY(editor && editor->visibleRegion().boundingRect() == editor->rect());
        const QString shown = shownBy(editor);
        if (focused) {
            clickInto(editor);
        } else {
            opened.tabs()->tabBar()->setFocus();
        }
        const int scrolled = bar->value();
        const int notches = fromTheBottom ? 1 : -1;
        turnWheel(editor, shownMiddle(editor), notches);
        turnWheel(editor, shownMiddle(editor), notches);
        if (focused) {
            // The user's own edit: two steps down, the table where it was.
            QCOMPARE(bar->value(), scrolled);
            QCOMPARE(shownBy(editor), QString::number(shown.toInt() - 2));
            ModalDriver driver;
            opened.save(driver);
            QCOMPARE(thicknesses(opened.config)[row], std::int64_t(shown.toInt() - 2));
            return;
        }
        QVERIFY2(fromTheBottom ? bar->value() < scrolled : bar->value() > scrolled,
                 qPrintable(QString("%1 to %2").arg(scrolled).arg(bar->value())));
        QVERIFY(!layers->viewport()->isAncestorOf(QApplication::focusWidget()));
        flushDeletes();
        if (QWidget* still = layers->cellWidget(row, column)) QCOMPARE(shownBy(still), shown);
        opened.saveKeepsTheFile();
    }

    // Page Up and Page Down in an editor of a table's cell move the current
    // cell and the view a page, as over the table's other cells, and leave
    // the value.
    void pageKeysInACellMoveTheViewAndKeepTheValue_data() {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::newRow("layer thickness, Page Down") << "layerTable" << int(Thickness) << int(Qt::Key_PageDown);
        QTest::newRow("layer thickness, Page Up") << "layerTable" << int(Thickness) << int(Qt::Key_PageUp);
        QTest::newRow("layer sublayers, Page Down") << "layerTable" << int(Sublayers) << int(Qt::Key_PageDown);
        QTest::newRow("layer degree, Page Up") << "layerTable" << int(Degree) << int(Qt::Key_PageUp);
        QTest::newRow("layer parameterization, Page Down")
            << "layerTable" << int(Parameterization) << int(Qt::Key_PageDown);
        QTest::newRow("layer discretization, Page Up") << "layerTable" << int(Discretization) << int(Qt::Key_PageUp);
        QTest::newRow("pipeline evaluations, Page Down") << "pipelineTable" << 1 << int(Qt::Key_PageDown);
        QTest::newRow("pipeline optimizer, Page Up") << "pipelineTable" << 0 << int(Qt::Key_PageUp);
    }
    void pageKeysInACellMoveTheViewAndKeepTheValue() {
        QFETCH(QString, tableName);
        QFETCH(int, column);
        QFETCH(int, key);
        Opened opened(projectFile(300));
        QTableWidget* table = opened.table(qPrintable(tableName));
        const bool layers = tableName == "layerTable";
        if (!layers) opened.showPage("Fit");
        QScrollBar* bar = table->verticalScrollBar();
        if (layers) bar->setValue(bar->maximum() / 2);
        const int row = layers ? table->rowAt(table->viewport()->height() / 2) : 1;
        table->scrollTo(table->model()->index(row, column));
        QWidget* editor = table->cellWidget(row, column);
        QVERIFY(editor && !editor->visibleRegion().isEmpty());
        const QString shown = shownBy(editor);
        clickInto(editor);
        const int scrolled = bar->value();
        QTest::keyClick(editor, Qt::Key(key));
        QCOMPARE(shownBy(editor), shown);
        if (layers) {
            // The current cell a page away, its editor with the focus, as
            // after Page Down over the table's other cells.
            QVERIFY2(key == Qt::Key_PageDown ? bar->value() > scrolled : bar->value() < scrolled,
                     qPrintable(QString("%1 to %2").arg(scrolled).arg(bar->value())));
            const int now = table->currentRow();
            QVERIFY2(key == Qt::Key_PageDown ? now > row + 5 : now < row - 5, qPrintable(QString::number(now)));
            QCOMPARE(QApplication::focusWidget(), table->cellWidget(now, column));
        }
        opened.saveKeepsTheFile();
    }

    // Enter and the keypad's Enter typed after a value end its edit: the
    // dialog stays open and stores nothing until Save, which stores what
    // was typed.
    void enterEndsTheEditWithoutSavingOrClosing_data() {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::newRow("a layer's thickness, Return") << "thickness" << "4242" << int(Qt::Key_Return);
        QTest::newRow("a layer's thickness, Enter") << "thickness" << "4242" << int(Qt::Key_Enter);
        QTest::newRow("a selection rule's threshold") << "threshold" << "77" << int(Qt::Key_Return);
        QTest::newRow("a pipeline stage's evaluations") << "evaluations" << "3000" << int(Qt::Key_Return);
        QTest::newRow("the number of threads") << "threads" << "6" << int(Qt::Key_Return);
        QTest::newRow("the density") << "density" << "1.5" << int(Qt::Key_Enter);
    }
    void enterEndsTheEditWithoutSavingOrClosing() {
        QFETCH(QString, edited);
        QFETCH(QString, typed);
        QFETCH(int, key);
        Opened opened(projectFile());
        QWidget* editor = nullptr;
        if (edited == "thickness") {
            editor = opened.table("layerTable")->cellWidget(1, Thickness);
        } else if (edited == "threshold") {
            opened.showPage("Analysis");
            editor = opened.table("selectionTable")->cellWidget(0, 2);
        } else if (edited == "evaluations") {
            opened.showPage("Fit");
            editor = opened.table("pipelineTable")->cellWidget(0, 1);
        } else if (edited == "threads") {
            opened.showPage("Fit");
            editor = opened.dialog.findChild<QLineEdit*>("Fit.Nthreads");
        } else {
            editor = opened.dialog.findChild<QDoubleSpinBox*>("densitySpin");
        }
        QVERIFY(editor);
        clickInto(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        ModalDriver driver;
        QTest::keyClick(editor, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(boxes(driver).empty());
        QVERIFY(opened.dialog.isVisible());
        QCOMPARE(opened.written(), opened.before);

        opened.save(driver);
        const InputConfig& saved = opened.config;
        if (edited == "thickness") {
            QCOMPARE(thicknesses(saved), (std::vector<std::int64_t>{1200, 4242, 1000000000000}));
        } else if (edited == "threshold") {
            const auto rules = std::get<std::vector<dorvane::SelectionMethodEntry>>(
                saved.analysis.get("Sample_selection_method"));
            QCOMPARE(rules.front().threshold, 77.0);
        } else if (edited == "evaluations") {
            QCOMPARE(std::get<std::vector<std::int64_t>>(saved.fit.get("MaxEvals")).front(), std::int64_t{3000});
        } else if (edited == "threads") {
            QCOMPARE(std::get<std::int64_t>(saved.fit.get("Nthreads")), std::int64_t{6});
        } else {
            QCOMPARE(std::get<double>(saved.layers.get("Density")), 1.5);
        }
    }

    // A layer deleted with its menu while the editor of one of its cells
    // holds the focus: the next key goes to no other layer, and Save writes
    // the other layers as they were.
    void deletingALayerWhoseEditorHasTheFocusLeavesTheOthers_data() {
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("thickness of the second of three") << 3 << 1 << int(Thickness);
        QTest::newRow("sublayers of the last of three") << 3 << 2 << int(Sublayers);
        QTest::newRow("thickness in the middle of 300") << 300 << 150 << int(Thickness);
        QTest::newRow("parameterization in the middle of 300") << 300 << 150 << int(Parameterization);
    }
    void deletingALayerWhoseEditorHasTheFocusLeavesTheOthers() {
        QFETCH(int, layers);
        QFETCH(int, row);
        QFETCH(int, column);
        Opened opened(projectFile(layers));
        QTableWidget* table = opened.table("layerTable");
        std::vector<std::int64_t> expected = thicknesses(opened.config);
        expected.erase(expected.begin() + row);
        table->scrollToItem(table->item(row, Species));
        clickInto(table->cellWidget(row, column));

        ModalDriver driver;
        driver.chooseNextMenuItem("Delete layer");
        const QPoint at = table->visualItemRect(table->item(row, Species)).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &menuEvent);
        QVERIFY(driver.allAnswered());
        flushDeletes();
        QCOMPARE(table->rowCount(), layers - 1);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus != nullptr && !table->viewport()->isAncestorOf(focus), focus ? qPrintable(nameOf(focus)) : "");
        QTest::keyClicks(focus, "9");
        QTest::keyClick(focus, Qt::Key_Up);

        opened.refreshParameters();
        opened.save(driver);
        QCOMPARE(thicknesses(opened.config), expected);
        QCOMPARE(std::get<std::int64_t>(opened.config.layers.get("NumberOfLayers")), std::int64_t(layers - 1));
    }

    // The small row editors of the dialog (regions of interest, link ratios,
    // a layer's species) follow the same rules: the wheel over an editor
    // without the focus, Page Down and Enter in an editor change nothing
    // and keep the editor open, and a row deleted while its editor holds the
    // focus leaves the next row's value as it was.
    void theRowEditorsKeepWhatTheUserDidNotEdit_data() {
        QTest::addColumn<QString>("rowEditor");
        QTest::newRow("regions of interest") << "roi";
        QTest::newRow("link ratios") << "ratio";
        QTest::newRow("species") << "species";
    }
    void theRowEditorsKeepWhatTheUserDidNotEdit() {
        QFETCH(QString, rowEditor);
        Opened opened(projectFile());
        ModalDriver driver;
        QString problem;
        const char* tableName = rowEditor == "roi" ? "roiTable" : rowEditor == "ratio" ? "ratioTable" : "speciesTable";
        // Row 0 is deleted; column `kept` of row 1 is watched.
        const int kept = rowEditor == "species" ? 2 : 1;
        driver.answerNext([&](QWidget* modal) {
            QApplication::setActiveWindow(modal);
            if (!QTest::qWaitForWindowActive(modal)) problem = "the editor was never active";
            auto* table = modal->findChild<QTableWidget*>(tableName);
            if (table == nullptr || table->rowCount() < 2) {
                problem = "no table of two rows";
                modal->close();
                return;
            }
            const int rows = table->rowCount();
            const auto rowShown = [table](int row) {
                QStringList shown;
                for (int column = 0; column < table->columnCount(); ++column) {
                    if (QWidget* editor = table->cellWidget(row, column)) shown << shownBy(editor);
                }
                return shown;
            };
            const QStringList shown = rowShown(1);
            for (int column = 0; column < table->columnCount(); ++column) {
                QWidget* editor = table->cellWidget(1, column);
                if (editor == nullptr) continue;
                table->setFocus();
                turnWheel(editor, shownMiddle(editor), -1);
                turnWheel(editor, shownMiddle(editor), 1);
            }
            QWidget* watched = table->cellWidget(1, kept);
            clickInto(watched);
            QTest::keyClick(watched, Qt::Key_Return);
            if (!modal->isVisible()) {
                problem = "Enter closed the editor";
                return;
            }
            clickInto(watched);
            QTest::keyClick(watched, Qt::Key_PageDown);
            if (rowShown(1) != shown) problem = shown.join(", ") + " became " + rowShown(1).join(", ");
            // Row 0 deleted with the focus in it.
            QWidget* first = table->cellWidget(0, kept);
            clickInto(first);
            QMenu* menu = nullptr;
            QTimer::singleShot(0, [&menu] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu == nullptr) return;
                for (QAction* action : menu->actions()) {
                    if (action->text().startsWith("Delete")) {
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                }
                menu->close();
            });
            if (rowEditor == "species") {
                const QPoint at = table->visualItemRect(table->item(0, 1)).center();
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
                table->selectRow(0);
                QApplication::sendEvent(table->viewport(), &event);
            } else {
                const QPoint at = first->rect().center();
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, first->mapToGlobal(at));
                QApplication::sendEvent(first, &event);
            }
            flushDeletes();
            if (table->rowCount() != rows - 1) {
                problem = QString("%1 rows after the deletion").arg(table->rowCount());
            } else if (QWidget* focus = QApplication::focusWidget()) {
                QTest::keyClicks(focus, "5");
                if (rowShown(0) != shown) problem = "the key went into the next row: " + rowShown(0).join(", ");
            }
            modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        if (rowEditor == "roi") {
            opened.showPage("IBA");
            auto* field = opened.dialog.findChild<QLineEdit*>("IBA.Methods.RBS.ROIs");
            QVERIFY(field);
            QTest::mouseClick(field, Qt::LeftButton);
        } else if (rowEditor == "ratio") {
            opened.showPage("Fit");
            auto* field = qobject_cast<QLineEdit*>(opened.table("linkTable")->cellWidget(0, 2));
            QVERIFY(field);
            QTest::mouseClick(field, Qt::LeftButton);
        } else {
            QTableWidget* layers = opened.table("layerTable");
            QTest::mouseClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier,
                              layers->visualItemRect(layers->item(1, Species)).center());
        }
        QVERIFY(driver.allAnswered());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (rowEditor == "species") opened.refreshParameters();
        opened.save(driver);
        if (rowEditor == "roi") {
            const auto& methods = std::get<std::shared_ptr<dorvane::SettingTable>>(opened.config.iba.get("Methods"));
            const auto& rbs = std::get<dorvane::SettingIBAMethod>(methods->map.at("RBS"));
            QCOMPARE(std::get<std::vector<std::vector<double>>>(rbs.map.at("ROIs")),
                     (std::vector<std::vector<double>>{{400, 500, 0.333333333333}}));
        } else if (rowEditor == "ratio") {
            const auto links = std::get<std::vector<dorvane::ParameterConstraint>>(
                opened.config.analysis.get("Parameter_constraints"));
            QCOMPARE(links.front().parameters, std::vector<std::string>{"Cons_1_O"});
            QCOMPARE(links.front().ratios, std::vector<double>{2.0});
        } else {
            QCOMPARE(std::get<std::vector<std::string>>(opened.config.layers.get("ElementsPerLayer"))[1],
                     std::string("D:0.5, Si:1"));
        }
    }
};

DORVANE_GUI_TEST_MAIN(SettingsDialogInputQtTest)
#include "SettingsDialogInputQtTest.moc"
