// The settings dialog changes a value only by typing or choosing: the wheel
// turned over a table or a page scrolls it, also over an editor that holds
// the focus; Up, Down, Page Up and Page Down, and Home and End in a choice,
// move through a table or a page and change no value; Enter ends the edit of
// a cell or field without saving or closing the dialog; and deleting a row
// whose editor holds the focus, or a layer count that leaves the focused
// layer out, sends the next key to no other row. Each test opens a project
// file in the shown dialog, takes a user's steps and compares the project
// that Save leaves, written to a file, with the file as the project was
// opened.
#include "config/InputConfig.h"
#include "gui/settings/SettingsDialog.h"
#include "tests/gui/GuiTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using dorvane::InputConfig;
using dorvane::SettingsDialog;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::boxes;
using dorvane::guitest::clickSpinArrow;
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

// What an editor shows: a spin box's text, a choice box's entry, a field's
// text, a check box's state.
QString shownBy(const QWidget* editor) {
    if (const auto* check = qobject_cast<const QCheckBox*>(editor)) return check->isChecked() ? "checked" : "unchecked";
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

// Scrolls every table and page that holds `widget` to it, as a user scrolls
// to what is below or beside.
void bringIntoView(QWidget* widget) {
    for (QWidget* at = widget->parentWidget(); at != nullptr; at = at->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(at)) {
            const QPoint inViewport = widget->mapTo(view->viewport(), widget->rect().center());
            view->scrollTo(view->indexAt(inViewport));
        } else if (auto* area = qobject_cast<QScrollArea*>(at)) {
            area->ensureWidgetVisible(widget);
        }
    }
}

bool isEditor(const QWidget* widget) {
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QCheckBox*>(widget) != nullptr;
}

// Widgets that take the focus and hold no value of the project.
bool holdsNoValue(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return (button != nullptr && !button->isCheckable()) || qobject_cast<const QAbstractScrollArea*>(widget) != nullptr ||
           qobject_cast<const QTabBar*>(widget) != nullptr || qobject_cast<const QScrollBar*>(widget) != nullptr;
}

// A spin box's text field and a choice box's list are parts of that editor.
bool isPartOfAnEditor(const QWidget* widget) {
    for (const QWidget* at = widget->parentWidget(); at != nullptr; at = at->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(at) != nullptr || qobject_cast<const QComboBox*>(at) != nullptr) {
            return true;
        }
    }
    return false;
}

// The table whose cell holds `widget`, or none.
const QTableWidget* tableOfCell(const QWidget* widget) {
    const QWidget* viewport = widget->parentWidget();
    const auto* table = viewport != nullptr ? qobject_cast<const QTableWidget*>(viewport->parentWidget()) : nullptr;
    return table != nullptr && table->viewport() == viewport ? table : nullptr;
}

// The editors `root` shows (a page or a small editor), in a fixed order.
// Every other widget there that takes the focus and is not known to hold no
// value is an editor this test does not know how to try: it goes into
// `strangers`, so that a new kind of editor cannot pass unseen.
QList<QWidget*> editorsShownIn(QWidget* root, QStringList* strangers) {
    QList<QWidget*> editors;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || isPartOfAnEditor(widget)) continue;
        if (isEditor(widget)) {
            editors << widget;
        } else if (widget->focusPolicy() != Qt::NoFocus && !holdsNoValue(widget)) {
            *strangers << nameOf(widget);
        }
    }
    return editors;
}

// Every value `root` shows, by where it shows: every cell of its tables (an
// editor's value, or an item's text and check state) and every editor
// outside a table.
QMap<QString, QString> everythingShown(const QWidget* root) {
    QMap<QString, QString> shown;
    for (const QTableWidget* table : root->findChildren<QTableWidget*>()) {
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                QString& cell = shown[QString("%1[%2,%3]").arg(table->objectName()).arg(row).arg(column)];
                if (const QWidget* editor = table->cellWidget(row, column)) {
                    cell = shownBy(editor);
                } else if (const QTableWidgetItem* item = table->item(row, column)) {
                    cell = item->text();
                    if (item->flags() & Qt::ItemIsUserCheckable) cell += QString(" (%1)").arg(int(item->checkState()));
                }
            }
        }
    }
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!isEditor(widget) || isPartOfAnEditor(widget) || tableOfCell(widget) != nullptr) continue;
        QString where = nameOf(widget);
        for (int repeat = 2; shown.contains(where); ++repeat) where = nameOf(widget) + QString(" #%1").arg(repeat);
        shown[where] = shownBy(widget);
    }
    return shown;
}

// What shows otherwise in `after` than in `before`, each with what it was.
QString changesBetween(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    QStringList changes;
    for (auto was = before.begin(); was != before.end(); ++was) {
        if (!after.contains(was.key())) {
            changes << was.key() + " is gone";
        } else if (after.value(was.key()) != was.value()) {
            changes << was.key() + ": " + was.value() + " became " + after.value(was.key());
        }
    }
    for (auto now = after.begin(); now != after.end(); ++now) {
        if (!before.contains(now.key())) changes << now.key() + " came: " + now.value();
    }
    return changes.join("; ");
}

// The lines of a text that differ from another's, each with what it was.
QString changedLines(const QString& before, const QString& after) {
    const QStringList was = before.split('\n');
    const QStringList now = after.split('\n');
    QStringList changes;
    for (int line = 0; line < std::max(was.size(), now.size()); ++line) {
        if (was.value(line) != now.value(line)) changes << was.value(line) + " became " + now.value(line);
    }
    return changes.join("; ");
}

// Gives an editor the focus as a user does: a click into it; a check box,
// which a click toggles, and a read-only field, which a click may open a
// chooser for, are tabbed to. Says why it could not.
QString focusAsAUser(QWidget* editor) {
    bringIntoView(editor);
    const auto* field = qobject_cast<const QLineEdit*>(editor);
    if (qobject_cast<const QCheckBox*>(editor) != nullptr || (field != nullptr && field->isReadOnly())) {
        editor->setFocus(Qt::TabFocusReason);
    } else {
        clickInto(editor);
    }
    return editor->hasFocus() ? QString() : nameOf(editor) + " took no focus";
}

// One way of moving through a table or a page: a wheel turn or a key.
struct MovingInput {
    int key = 0;  // none for a wheel turn
    int notches = 0;
};

// Gives `input` to the widget with the focus, as a user's keyboard or
// wheel does: a turn goes to what is under the pointer over the widget.
void give(const MovingInput& input) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return;
    if (input.key == 0) {
        turnWheel(focus, shownMiddle(focus), input.notches);
    } else {
        QTest::keyClick(focus, Qt::Key(input.key));
    }
}

// Opens the editor of an item cell as a user does, with a click on the cell
// and F2; a cell that is only checked or unchecked is clicked beside its
// check mark and its table holds the focus. Returns what holds the focus.
QWidget* focusOnItem(QTableWidget* table, QTableWidgetItem* item) {
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(item).center());
    if (item->flags() & Qt::ItemIsEditable) QTest::keyClick(table, Qt::Key_F2);
    return QApplication::focusWidget();
}

// Tries `input` on each editor `page` shows and on each of its tables' item
// cells, given the focus as a user gives it, and checks after each that
// `whole` (the dialog or the small editor) shows every value it showed
// before, and that `saved`, when given, still tells what it told before (the
// project the dialog would save). Returns what changed, one line per try;
// `kinds` receives the kinds of editor met.
QStringList tryOnEveryEditor(QWidget* page, const QWidget* whole, const MovingInput& input,
                             const std::function<QString()>& saved, QSet<QString>* kinds) {
    QStringList problems;
    QStringList strangers;
    const QMap<QString, QString> shown = everythingShown(whole);
    const QString savedBefore = saved ? saved() : QString();
    auto check = [&](const QString& tried) {
        flushDeletes();
        const QString changes = changesBetween(shown, everythingShown(whole));
        if (!changes.isEmpty()) problems << tried + ": " + changes;
        if (saved && saved() != savedBefore) problems << tried + ": the project to save changed";
    };
    QList<QPointer<QWidget>> editors;
    for (QWidget* editor : editorsShownIn(page, &strangers)) editors << editor;
    for (const QPointer<QWidget>& editor : editors) {
        // Gone when a changed value took its row.
        if (editor.isNull()) continue;
        const QString problem = focusAsAUser(editor);
        if (!problem.isEmpty()) {
            problems << problem;
            continue;
        }
        *kinds << QString::fromLatin1(editor->metaObject()->className());
        give(input);
        check(nameOf(editor));
    }
    for (QTableWidget* table : page->findChildren<QTableWidget*>()) {
        if (!table->isVisibleTo(page)) continue;
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                QTableWidgetItem* item = table->item(row, column);
                // Cells of editors were tried above; a cell that can be
                // neither edited nor checked holds nothing to try (a
                // layer's species opens its own editor).
                if (item == nullptr || table->cellWidget(row, column) != nullptr) continue;
                if (!(item->flags() & Qt::ItemIsEnabled)) continue;
                if (!(item->flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) continue;
                const QString tried = QString("%1[%2,%3]").arg(table->objectName()).arg(row).arg(column);
                const QPointer<QWidget> focus = focusOnItem(table, item);
                if (focus == nullptr || (focus != table && !table->viewport()->isAncestorOf(focus))) {
                    problems << tried + " took no focus";
                    continue;
                }
                *kinds << (focus == table ? "checked cell" : "edited cell");
                give(input);
                // An editor the input left open is closed without taking
                // anything.
                if (focus != table && focus != nullptr && focus->isVisible()) QTest::keyClick(focus, Qt::Key_Escape);
                check(tried);
            }
        }
    }
    if (!strangers.isEmpty()) problems << "editors not tried: " + strangers.join(", ");
    return problems;
}

// Where the keyboard focus is: a table's cell ("layerTable[2,6]") when it is
// in a cell's editor or on the table itself, else the widget's name or, for a
// button, its text.
QString focusPlace() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return QStringLiteral("nothing");
    for (const QWidget* at = focus; at != nullptr; at = at->parentWidget()) {
        const auto* table = qobject_cast<const QTableWidget*>(at);
        if (table == nullptr) continue;
        QModelIndex cell = table->currentIndex();
        for (const QWidget* inCell = focus; inCell != nullptr; inCell = inCell->parentWidget()) {
            if (inCell->parentWidget() == table->viewport()) cell = table->indexAt(inCell->geometry().center());
        }
        return QString("%1[%2,%3]").arg(table->objectName()).arg(cell.row()).arg(cell.column());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus); button && focus->objectName().isEmpty()) {
        return button->text().remove('&');
    }
    return focus->objectName();
}

// The cells of a table that Tab stops at, in reading order: those holding an
// editor, and those whose item can be edited or checked.
QStringList cellsTabStopsAt(const QTableWidget* table) {
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            const bool stop = table->cellWidget(row, column) != nullptr ||
                              (item != nullptr && (item->flags() & Qt::ItemIsEnabled) &&
                               (item->flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)));
            if (stop) cells << QString("%1[%2,%3]").arg(table->objectName()).arg(row).arg(column);
        }
    }
    return cells;
}

// Presses `key` in the focused widget, as a keyboard does, until the focus
// is no longer in `table` (at most `limit` times); returns where the focus
// was after each press.
QStringList pressUntilOut(const QTableWidget* table, Qt::Key key, Qt::KeyboardModifiers modifiers, int limit) {
    QStringList places;
    for (int press = 0; press < limit; ++press) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        places << focusPlace();
        if (!places.back().startsWith(table->objectName() + "[")) break;
    }
    return places;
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
        // The project as the dialog would save it now, written to a file.
        QString wouldSave() {
            InputConfig edited;
            edited.copyFrom(config);
            dialog.applyToConfig(edited, false);
            const QString path = folder + "/would.toml";
            QFile::remove(path);
            if (!edited.save(path.toStdString())) return QStringLiteral("(not written)");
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
            const QString now = written();
            QVERIFY2(now == before, qPrintable(changedLines(before, now)));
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
    // up from the bottom, also over an editor that holds the focus.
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
        QVERIFY2(fromTheBottom ? bar->value() < scrolled : bar->value() > scrolled,
                 qPrintable(QString("%1 to %2").arg(scrolled).arg(bar->value())));
        if (focused) {
            // The editor keeps the focus, and its row its editors.
            QCOMPARE(QApplication::focusWidget(), editor);
            QCOMPARE(shownBy(editor), shown);
        } else {
            QVERIFY(!layers->viewport()->isAncestorOf(QApplication::focusWidget()));
        }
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
                     std::string("D:0.5,Si:1"));
        }
    }

    // Every editor of the dialog, on every page and in each small editor
    // (regions of interest, link ratios, a layer's species), and every item
    // cell of their tables, is given the focus as a user gives it and then
    // one key or wheel turn that moves through a table or a page: no value
    // shown changes, nor the project the dialog would save, and Save keeps
    // the file. A number changes by typing or by its arrow buttons, a choice
    // by opening its list and picking or by typing; these do neither.
    void movingThroughTheDialogChangesNoValue_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("notches");
        QTest::newRow("wheel up") << 0 << 1;
        QTest::newRow("wheel down") << 0 << -1;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0;
        QTest::newRow("End") << int(Qt::Key_End) << 0;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0;
    }
    void movingThroughTheDialogChangesNoValue() {
        QFETCH(int, key);
        QFETCH(int, notches);
        const MovingInput input{key, notches};
        Opened opened(projectFile());
        const auto saved = [&opened] { return opened.wouldSave(); };
        QStringList problems;
        QSet<QString> kinds;
        for (int page = 0; page < opened.tabs()->count(); ++page) {
            opened.showPage(opened.tabs()->tabText(page));
            problems << tryOnEveryEditor(opened.tabs()->widget(page), &opened.dialog, input, saved, &kinds);
        }

        // The small editors, each opened as a user opens it and left with OK.
        ModalDriver driver;
        for (const QString& small : QStringList{"roiEditor", "ratioEditor", "speciesEditor"}) {
            driver.answerNext([&](QWidget* modal) {
                QApplication::setActiveWindow(modal);
                if (!QTest::qWaitForWindowActive(modal)) problems << small + " was never active";
                const QStringList changed = tryOnEveryEditor(modal, modal, input, {}, &kinds);
                problems << changed;
                // Left with Cancel once something changed: OK could then
                // refuse with a box of its own, which this answer cannot meet.
                modal->findChild<QDialogButtonBox*>()
                    ->button(changed.isEmpty() ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                    ->click();
            });
            QWidget* opener = nullptr;
            QPoint at;
            if (small == "roiEditor") {
                opened.showPage("IBA");
                opener = opened.dialog.findChild<QLineEdit*>("IBA.Methods.RBS.ROIs");
            } else if (small == "ratioEditor") {
                opened.showPage("Fit");
                opener = opened.table("linkTable")->cellWidget(0, 2);
            } else {
                opened.showPage("LayerModel");
                QTableWidget* layers = opened.table("layerTable");
                opener = layers->viewport();
                // The one layer whose species OK writes back as the file has
                // them: it joins several with ", ".
                at = layers->visualItemRect(layers->item(2, Species)).center();
            }
            QVERIFY(opener);
            bringIntoView(opener);
            QTest::mouseClick(opener, Qt::LeftButton, Qt::NoModifier, at.isNull() ? opener->rect().center() : at);
            QVERIFY2(driver.allAnswered(), qPrintable(small));
            QCOMPARE(driver.seen().back().className, QString("QDialog"));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        const QStringList everyKind{"QSpinBox",  "QDoubleSpinBox", "QComboBox",   "QLineEdit",
                                    "QCheckBox", "edited cell",    "checked cell"};
        for (const QString& kind : everyKind) {
            QVERIFY2(kinds.contains(kind), qPrintable(kind));
        }
        opened.saveKeepsTheFile();
        QCOMPARE(driver.seen().size(), std::size_t(3));
    }

    // Up and Down in an editor set into a table's cell move to the cell
    // above or below, and Home in a choice to the row's first cell, as over
    // the table's other cells: that cell becomes current and its editor takes
    // the focus; no value changes.
    void movingKeysInACellMoveToAnotherCell_data() {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toColumn");
        QTest::newRow("a layer's thickness, Down")
            << "layerTable" << 1 << int(Thickness) << int(Qt::Key_Down) << 2 << int(Thickness);
        QTest::newRow("a layer's thickness, Up") << "layerTable" << 1 << int(Thickness) << int(Qt::Key_Up) << 0
                                                 << int(Thickness);
        QTest::newRow("a layer's parameterisation, Down")
            << "layerTable" << 0 << int(Parameterization) << int(Qt::Key_Down) << 1 << int(Parameterization);
        QTest::newRow("a layer's parameterisation, Home")
            << "layerTable" << 1 << int(Parameterization) << int(Qt::Key_Home) << 1 << int(Roughness);
        QTest::newRow("a layer's roughness, Down")
            << "layerTable" << 0 << int(Roughness) << int(Qt::Key_Down) << 1 << int(Roughness);
        QTest::newRow("a stage's optimiser, Down") << "pipelineTable" << 0 << 0 << int(Qt::Key_Down) << 1 << 0;
        QTest::newRow("a stage's evaluations, Up") << "pipelineTable" << 2 << 1 << int(Qt::Key_Up) << 1 << 1;
        QTest::newRow("a selection rule's method, Down") << "selectionTable" << 0 << 1 << int(Qt::Key_Down) << 1 << 1;
        QTest::newRow("a selection rule's threshold, Up") << "selectionTable" << 1 << 2 << int(Qt::Key_Up) << 0 << 2;
    }
    void movingKeysInACellMoveToAnotherCell() {
        QFETCH(QString, tableName);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(int, toRow);
        QFETCH(int, toColumn);
        Opened opened(projectFile());
        if (tableName == "pipelineTable") opened.showPage("Fit");
        if (tableName == "selectionTable") opened.showPage("Analysis");
        QTableWidget* table = opened.table(qPrintable(tableName));
        QVERIFY(table);
        const QMap<QString, QString> shown = everythingShown(&opened.dialog);
        QWidget* editor = table->cellWidget(row, column);
        QVERIFY(editor);
        const QString focused = focusAsAUser(editor);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        QCOMPARE(table->currentIndex(), table->model()->index(row, column));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(table->currentIndex(), table->model()->index(toRow, toColumn));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus == table->cellWidget(toRow, toColumn), focus ? qPrintable(nameOf(focus)) : "no focus");
        const QString changes = changesBetween(shown, everythingShown(&opened.dialog));
        QVERIFY2(changes.isEmpty(), qPrintable(changes));
        opened.saveKeepsTheFile();
    }

    // Page Down and Up in an editor of a scrolled page (an optimiser's
    // choice) scroll the page a page down and a line up, as over the rest of
    // the page; the editor keeps the focus and its value.
    void movingKeysInAPageScrollIt() {
        Opened opened(projectFile());
        opened.showPage("Optimizer");
        auto* choice = opened.dialog.findChild<QComboBox*>("Optimizer.Methods.DA.bound_strategy");
        QVERIFY(choice);
        auto* page = qobject_cast<QScrollArea*>(opened.tabs()->currentWidget()->findChild<QScrollArea*>());
        QVERIFY(page);
        QScrollBar* bar = page->verticalScrollBar();
        bringIntoView(choice);
        QVERIFY(!choice->visibleRegion().isEmpty());
        QVERIFY(bar->value() < bar->maximum());
        const QString shown = choice->currentText();
        const QString focused = focusAsAUser(choice);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        const int before = bar->value();
        QTest::keyClick(choice, Qt::Key_PageDown);
        const int paged = bar->value();
        QVERIFY2(paged > before, qPrintable(QString("%1 to %2").arg(before).arg(paged)));
        QTest::keyClick(choice, Qt::Key_Up);
        QVERIFY2(bar->value() < paged, qPrintable(QString("%1 to %2").arg(paged).arg(bar->value())));
        QCOMPARE(QApplication::focusWidget(), choice);
        QCOMPARE(choice->currentText(), shown);
        opened.saveKeepsTheFile();
    }

    // One editor of each kind, with the focus: every key and wheel turn
    // that moves leaves it as it is; what chooses or types changes it, and
    // Save stores that: a number's arrow button clicked, a choice's list
    // opened with Alt+Down and an entry picked, a choice's first letter typed.
    void onlyTypingOrChoosingChangesAValue_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("the density, its up arrow") << "density" << "2.4457";
        QTest::newRow("a stage's optimiser, its list") << "optimizer" << "CMAES";
        QTest::newRow("the restart mode, its first letter") << "restart" << "New";
    }
    void onlyTypingOrChoosingChangesAValue() {
        QFETCH(QString, editor);
        QFETCH(QString, chosen);
        Opened opened(projectFile());
        QWidget* box = nullptr;
        if (editor == "density") {
            box = opened.dialog.findChild<QDoubleSpinBox*>("densitySpin");
        } else if (editor == "optimizer") {
            opened.showPage("Fit");
            box = opened.table("pipelineTable")->cellWidget(1, 0);
        } else {
            opened.showPage("Analysis");
            box = opened.dialog.findChild<QComboBox*>("Analysis.Restart_mode");
        }
        QVERIFY(box);
        const QString shown = shownBy(box);
        const MovingInput moves[] = {{0, 1},
                                     {0, -1},
                                     {int(Qt::Key_Home), 0},
                                     {int(Qt::Key_End), 0},
                                     {int(Qt::Key_PageUp), 0},
                                     {int(Qt::Key_PageDown), 0},
                                     {int(Qt::Key_Up), 0},
                                     {int(Qt::Key_Down), 0}};
        for (const MovingInput& input : moves) {
            const QString focused = focusAsAUser(box);
            QVERIFY2(focused.isEmpty(), qPrintable(focused));
            give(input);
            QVERIFY2(shownBy(box) == shown, qPrintable(QString("%1 after key %2, %3 notches")
                                                           .arg(shownBy(box))
                                                           .arg(input.key)
                                                           .arg(input.notches)));
        }

        clickInto(box);
        if (editor == "density") {
            clickSpinArrow(qobject_cast<QDoubleSpinBox*>(box), true);
        } else if (editor == "optimizer") {
            auto* choice = qobject_cast<QComboBox*>(box);
            QTest::keyClick(choice, Qt::Key_Down, Qt::AltModifier);
            QAbstractItemView* list = choice->view();
            QVERIFY(list->isVisible());
            list->setCurrentIndex(list->model()->index(choice->findText(chosen), 0));
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            QTest::keyClicks(box, chosen.left(1));
        }
        QCOMPARE(shownBy(box), chosen);

        ModalDriver driver;
        opened.save(driver);
        const InputConfig& saved = opened.config;
        if (editor == "density") {
            QCOMPARE(std::get<double>(saved.layers.get("Density")), 2.4457);
        } else if (editor == "optimizer") {
            QCOMPARE(std::get<std::vector<std::string>>(saved.fit.get("Pipeline")),
                     (std::vector<std::string>{"ARRDE", "CMAES", "CMAES", "Nelder-Mead", "LSHADE"}));
            QCOMPARE(std::get<std::vector<std::int64_t>>(saved.fit.get("MaxEvals")),
                     (std::vector<std::int64_t>{4000, 2000, 1500, 10000000, 7}));
        } else {
            QCOMPARE(std::get<std::string>(saved.analysis.get("Restart_mode")), std::string("New"));
        }
    }

    // Every editor of the layer page holds the focus while the layer count
    // is lowered below the last layer and raised again: the count's arrow
    // clicked, or the count typed. What is typed next goes into the count,
    // the box the user used, and never into a layer; the table's current
    // cell is never one of another layer; every layer shows and saves what
    // it held.
    void aLowerCountLeavesTheTypingInTheCount_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("the count's down arrow") << false;
        QTest::newRow("the count typed") << true;
    }
    void aLowerCountLeavesTheTypingInTheCount() {
        QFETCH(bool, typed);
        Opened opened(projectFile());
        auto* count = opened.dialog.findChild<QSpinBox*>("layerCountSpin");
        QTableWidget* layers = opened.table("layerTable");
        QVERIFY(count && layers);
        QCOMPARE(count->value(), 3);
        const QMap<QString, QString> shown = everythingShown(&opened.dialog);
        const QString saved = opened.wouldSave();
        // The editors are looked up each time: a layer the count leaves out
        // and takes back has editors made anew.
        std::vector<std::pair<QString, std::function<QWidget*()>>> editors;
        for (int row = 0; row < 3; ++row) {
            for (int column = Roughness; column < Species; ++column) {
                editors.emplace_back(QString("layer %1, column %2").arg(row + 1).arg(column),
                                     [layers, row, column] { return layers->cellWidget(row, column); });
            }
        }
        editors.emplace_back("the density", [&opened] { return opened.dialog.findChild<QWidget*>("densitySpin"); });
        editors.emplace_back("the count", [count] { return count; });
        QStringList problems;
        for (const auto& [name, editorNow] : editors) {
            QWidget* editor = editorNow();
            QVERIFY2(editor, qPrintable(name));
            const QString focused = focusAsAUser(editor);
            QVERIFY2(focused.isEmpty(), qPrintable(focused));
            const QPersistentModelIndex current = layers->currentIndex();
            if (typed) {
                clickInto(count);
                QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(count, "2");
            } else {
                clickSpinArrow(count, false);
            }
            if (count->value() != 2) problems << name + ": the count became " + count->text();
            flushDeletes();
            QWidget* focus = QApplication::focusWidget();
            if (focus != count) problems << name + ": the focus went to " + (focus ? nameOf(focus) : "nothing");
            const QModelIndex now = layers->currentIndex();
            if (now.isValid() && !(current.isValid() && now == current)) {
                problems << name + QString(": the current cell became layer %1's").arg(now.row() + 1);
            }
            // Typed over the count: the left-out layer comes back.
            if (focus != nullptr) {
                QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(focus, "3");
            }
            flushDeletes();
            const QString changes = changesBetween(shown, everythingShown(&opened.dialog));
            if (!changes.isEmpty()) problems << name + ": " + changes;
            if (opened.wouldSave() != saved) problems << name + ": the project to save changed";
            if (count->value() != 3) {
                problems << name + ": the count stayed " + count->text();
                break;
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        opened.saveKeepsTheFile();
    }

    // The user's steps word for word: the count raised to a third layer with
    // its arrow, a click into that layer's thickness, the count lowered with
    // its arrow and 7 typed. The 7 goes into the count, whose text the arrow
    // left selected: seven layers, the first three as they were (the third
    // taken back), four new ones.
    void typingAfterTheCountsArrowGoesIntoTheCount() {
        Opened opened(projectFile());
        auto* count = opened.dialog.findChild<QSpinBox*>("layerCountSpin");
        QTableWidget* layers = opened.table("layerTable");
        QVERIFY(count && layers);
        clickInto(count);
        QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(count, "2");
        QCOMPARE(layers->rowCount(), 2);
        const QStringList firstTwo{dorvane::guitest::rowShown(layers, 0).join(", "),
                                   dorvane::guitest::rowShown(layers, 1).join(", ")};
        clickSpinArrow(count, true);
        QCOMPARE(layers->rowCount(), 3);
        clickInto(layers->cellWidget(2, Thickness));
        clickSpinArrow(count, false);
        QCOMPARE(layers->rowCount(), 2);
        QTest::keyClicks(QApplication::focusWidget(), "7");
        QCOMPARE(count->value(), 7);
        flushDeletes();
        QCOMPARE(dorvane::guitest::rowShown(layers, 0).join(", "), firstTwo[0]);
        QCOMPARE(dorvane::guitest::rowShown(layers, 1).join(", "), firstTwo[1]);

        // What Save would write (it refuses the new layers, which have no
        // species yet).
        InputConfig edited;
        edited.copyFrom(opened.config);
        opened.dialog.applyToConfig(edited, false);
        QCOMPARE(thicknesses(edited), (std::vector<std::int64_t>{1200, 5000, 1000000000000, 5000, 5000, 5000, 5000}));
        QCOMPARE(std::get<std::int64_t>(edited.layers.get("NumberOfLayers")), std::int64_t{7});
    }

    // Tab in a table goes from cell to cell in reading order, into each
    // cell's editor, and from the last cell on to the widget after the
    // table; Shift+Tab goes back through every cell and on to the widget
    // before it. Nothing the dialog shows changes, nor the project it would
    // save, and Save keeps the file. A long layer table is passed through
    // whole, its rows out of view too.
    void tabPassesThroughATable_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<int>("layers");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("before");
        QTest::newRow("pipeline") << "Fit" << "pipelineTable" << 3 << "linkTable[0,0]" << "qt_tabwidget_tabbar";
        QTest::newRow("layers") << "LayerModel" << "layerTable" << 3 << "Save" << "densitySpin";
        QTest::newRow("100 layers") << "LayerModel" << "layerTable" << 100 << "Save" << "densitySpin";
        QTest::newRow("selection rules") << "Analysis" << "selectionTable" << 3 << "addSelectionButton"
                                         << "Analysis.Sample_selection";
        QTest::newRow("links") << "Fit" << "linkTable" << 3 << "addLinkButton" << "pipelineTable[4,1]";
        QTest::newRow("parameters") << "Fit" << "parameterTable" << 3 << "refreshFromConfigButton"
                                    << "removeLinkButton";
    }
    void tabPassesThroughATable() {
        QFETCH(QString, page);
        QFETCH(QString, tableName);
        QFETCH(int, layers);
        QFETCH(QString, after);
        QFETCH(QString, before);
        Opened opened(projectFile(layers));
        opened.showPage(page);
        QTableWidget* table = opened.table(qPrintable(tableName));
        QVERIFY(table);
        const QMap<QString, QString> shown = everythingShown(&opened.dialog);
        const QString saved = opened.wouldSave();
        const QStringList stops = cellsTabStopsAt(table);
        QVERIFY(stops.size() > 1);

        // Into the first cell as a user goes there: a click into its editor,
        // or on the cell.
        if (QWidget* editor = table->cellWidget(0, 0)) {
            const QString focused = focusAsAUser(editor);
            QVERIFY2(focused.isEmpty(), qPrintable(focused));
        } else {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                              table->visualItemRect(table->item(0, 0)).center());
        }
        QCOMPARE(focusPlace(), stops.front());

        QStringList forward = pressUntilOut(table, Qt::Key_Tab, Qt::NoModifier, stops.size() + 1);
        QCOMPARE(forward.takeLast(), after);
        QCOMPARE(QStringList{stops.front()} + forward, stops);

        // Shift+Tab from the widget after the table comes back to its last
        // cell, and goes through every cell to the widget before it.
        QStringList backward = pressUntilOut(table, Qt::Key_Backtab, Qt::ShiftModifier, stops.size() + 1);
        QCOMPARE(backward.takeLast(), before);
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(backward, stops);

        flushDeletes();
        const QString changes = changesBetween(shown, everythingShown(&opened.dialog));
        QVERIFY2(changes.isEmpty(), qPrintable(changes));
        QCOMPARE(opened.wouldSave(), saved);
        opened.saveKeepsTheFile();
    }

    // Close, Escape and the window's close button never drop an edit
    // without a word: with an edit Save has not taken (a cell typed and
    // ended with Enter, a choice picked, a Save refused), they ask. Cancel
    // keeps the dialog open with the edit, Discard closes it and leaves the
    // project as it was (the next opening shows the file's values), Save
    // takes the edit and closes. Without an edit (nothing done, moving
    // through, a value typed back as it was) they close at once.
    void closingWithAnUnsavedEditAsksFirst_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer");  // the button pressed in the question; NoButton: no question
        const int cancel = QMessageBox::Cancel;
        const int discard = QMessageBox::Discard;
        const int save = QMessageBox::Save;
        const int none = QMessageBox::NoButton;
        QTest::newRow("thickness typed, Enter, Escape, Cancel") << "thickness" << "Escape" << cancel;
        QTest::newRow("thickness typed, Enter, Escape, Discard") << "thickness" << "Escape" << discard;
        QTest::newRow("thickness typed, Enter, Escape, Save") << "thickness" << "Escape" << save;
        QTest::newRow("parameter cell typed, Enter, Escape, Discard") << "parameter" << "Escape" << discard;
        QTest::newRow("optimiser picked, Close, Cancel") << "optimiser" << "Close" << cancel;
        QTest::newRow("optimiser picked, Close, Save") << "optimiser" << "Close" << save;
        QTest::newRow("thickness typed, window's close button, Cancel") << "thickness" << "window" << cancel;
        QTest::newRow("thickness typed, window's close button, Discard") << "thickness" << "window" << discard;
        QTest::newRow("Save refused, Escape, Discard") << "refused" << "Escape" << discard;
        QTest::newRow("nothing, Escape") << "nothing" << "Escape" << none;
        QTest::newRow("moved through, Escape") << "moved" << "Escape" << none;
        QTest::newRow("typed back as it was, Close") << "typed back" << "Close" << none;
        QTest::newRow("nothing, window's close button") << "nothing" << "window" << none;
    }
    void closingWithAnUnsavedEditAsksFirst() {
        QFETCH(QString, edit);
        QFETCH(QString, way);
        QFETCH(int, answer);
        Opened opened(projectFile());
        const QMap<QString, QString> shownAtOpen = everythingShown(&opened.dialog);
        QTableWidget* layers = opened.table("layerTable");
        const auto typeThickness = [&](const QString& text) {
            auto* thickness = qobject_cast<QAbstractSpinBox*>(layers->cellWidget(0, Thickness));
            clickInto(thickness);
            QTest::keyClick(thickness, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(thickness, text);
            QTest::keyClick(thickness, Qt::Key_Return);
        };
        ModalDriver driver;
        if (edit == "thickness") {
            typeThickness("1234");
        } else if (edit == "typed back") {
            typeThickness("1234");
            typeThickness("1200");
        } else if (edit == "parameter") {
            opened.showPage("Fit");
            QTableWidget* parameters = opened.table("parameterTable");
            dorvane::guitest::typeIntoCell(parameters, dorvane::guitest::rowNamed(parameters, "Thickness_1"), 2, "1500");
        } else if (edit == "optimiser") {
            opened.showPage("Fit");
            dorvane::guitest::pickInSelector(qobject_cast<QComboBox*>(opened.table("pipelineTable")->cellWidget(0, 0)),
                                             "CMAES");
        } else if (edit == "refused") {
            opened.showPage("Fit");
            QTableWidget* parameters = opened.table("parameterTable");
            dorvane::guitest::typeIntoCell(parameters, dorvane::guitest::rowNamed(parameters, "Thickness_1"), 2, "abc");
            opened.dialog.findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Save)->click();
            QCOMPARE(int(boxes(driver).size()), 1);
            QCOMPARE(boxes(driver).front().title, QString("Validation"));
            driver.clearSeen();
            QVERIFY(opened.dialog.isVisible());
            // The offscreen platform hands the dialog nothing back when the box closes.
            QApplication::setActiveWindow(&opened.dialog);
            QVERIFY(QTest::qWaitForWindowActive(&opened.dialog));
        } else if (edit == "moved") {
            clickInto(layers->cellWidget(0, Thickness));
            for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Backtab}) {
                QTest::keyClick(QApplication::focusWidget(), key);
            }
        }
        flushDeletes();
        const QMap<QString, QString> shownBeforeClosing = everythingShown(&opened.dialog);
        const QString wouldSave = opened.wouldSave();
        if (answer != QMessageBox::NoButton) driver.pressNext(answer);

        if (way == "Escape") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (way == "Close") {
            opened.dialog.findChild<QDialogButtonBox*>("settingsButtons")->button(QDialogButtonBox::Close)->click();
        } else {
            dorvane::guitest::clickWindowCloseButton(&opened.dialog);
        }

        if (answer == QMessageBox::NoButton) {
            QCOMPARE(int(boxes(driver).size()), 0);
        } else {
            QVERIFY(driver.allAnswered());
            QCOMPARE(int(boxes(driver).size()), 1);
            QCOMPARE(boxes(driver).front().title, dorvane::guitest::kUnsavedSettingsTitle);
            QCOMPARE(boxes(driver).front().text, dorvane::guitest::kUnsavedSettingsQuestion);
        }
        if (answer == QMessageBox::Cancel) {
            QVERIFY(opened.dialog.isVisible());
            const QString changes = changesBetween(shownBeforeClosing, everythingShown(&opened.dialog));
            QVERIFY2(changes.isEmpty(), qPrintable(changes));
            QCOMPARE(opened.written(), opened.before);
            return;
        }
        QVERIFY(!opened.dialog.isVisible());
        if (answer == QMessageBox::Save) {
            QCOMPARE(opened.dialog.result(), int(QDialog::Accepted));
            QVERIFY(opened.written() != opened.before);
            QCOMPARE(opened.written(), wouldSave);
            return;
        }
        QCOMPARE(opened.dialog.result(), int(QDialog::Rejected));
        QCOMPARE(opened.written(), opened.before);
        // Opened again, the dialog shows the project, not the dropped edit.
        opened.dialog.loadFromConfig(&opened.config);
        opened.dialog.show();
        flushDeletes();
        const QString changes = changesBetween(shownAtOpen, everythingShown(&opened.dialog));
        QVERIFY2(changes.isEmpty(), qPrintable(changes));
    }
};

DORVANE_GUI_TEST_MAIN(SettingsDialogInputQtTest)
#include "SettingsDialogInputQtTest.moc"
