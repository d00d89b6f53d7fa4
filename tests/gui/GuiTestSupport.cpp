#include "tests/gui/GuiTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "config/InputConfig.h"
#include "config/ParameterEntry.h"
#include "core/FitParameters.h"
#include "gui/settings/ParameterBounds.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>
#include <variant>

namespace dorvane::guitest {

ScratchEnvironment::ScratchEnvironment() {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_HASH_SEED", "0");
    qputenv("APPDATA", m_config.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QDir::setCurrent(m_work.path());
}

ModalDriver::ModalDriver() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isModal()) m_openBefore.emplace_back(widget);
    }
    // A short poll finds boxes opened inside nested event loops; what the
    // driver does does not depend on when it fires.
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

ModalDriver::~ModalDriver() = default;

bool installParserDefinition(const QString& definitionFile) {
    const QString formats = qEnvironmentVariable("APPDATA") + "/Dorvane/formats";
    const QString installed = formats + "/" + QFileInfo(definitionFile).fileName();
    if (!QDir().mkpath(formats)) return false;
    QFile::remove(installed);
    return QFile::copy(definitionFile, installed);
}

void ModalDriver::pressNext(int standardButton) {
    answerNext([standardButton](QWidget* widget) {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            if (auto* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton))) {
                button->click();
                return;
            }
        }
        widget->close();
    });
}

void ModalDriver::pressNextButtonText(const QString& buttonText) {
    answerNext([buttonText](QWidget* widget) {
        for (auto* button : widget->findChildren<QPushButton*>()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        widget->close();
    });
}

void ModalDriver::fillNextInput(const QString& value) {
    answerNext([value](QWidget* widget) {
        if (auto* dialog = qobject_cast<QInputDialog*>(widget)) {
            if (dialog->inputMode() == QInputDialog::IntInput)
                dialog->setIntValue(value.toInt());
            else if (dialog->inputMode() == QInputDialog::DoubleInput)
                dialog->setDoubleValue(value.toDouble());
            else
                dialog->setTextValue(value);
            dialog->accept();
            return;
        }
        widget->close();
    });
}

void ModalDriver::chooseNextMenuItem(const QString& text) {
    answerNext([text](QWidget* widget) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (QAction* action : menu->actions()) {
                if (action->text() == text && action->isEnabled()) {
                    menu->setActiveAction(action);
                    // Pressed from the event loop, not from inside the driver's
                    // poll: a dialog the entry opens is met by the next poll,
                    // which Qt does not run while this one is running.
                    QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Return); });
                    return;
                }
            }
        }
        widget->close();
    });
}

namespace {

// The dialog's name field, or nothing (and a failed test) when the widget is
// not a file dialog.
QLineEdit* fileNameField(QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    auto* nameField = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!nameField) {
        // Closed as well, so a wrong widget fails the test instead of hanging it.
        QTest::qFail("The modal widget is not a file dialog with a name field.", __FILE__, __LINE__);
        widget->close();
    }
    return nameField;
}

}  // namespace

void ModalDriver::chooseNextFile(const QString& path, QString* proposed) {
    answerNext([path, proposed](QWidget* widget) {
        QLineEdit* nameField = fileNameField(widget);
        if (!nameField) return;
        auto* dialog = static_cast<QFileDialog*>(widget);
        if (proposed) *proposed = dialog->selectedFiles().value(0);
        const QFileInfo chosen(path);
        dialog->setDirectory(chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath());
        nameField->setText(chosen.absoluteFilePath());
        // Accepted from the event loop, not from inside the driver's poll: a
        // question the dialog asks then (replace the existing file?) is met
        // by the next poll, which Qt does not run while this one is running.
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
    });
}

void ModalDriver::chooseNextFiles(const QStringList& paths) {
    answerNext([paths](QWidget* widget) {
        QLineEdit* nameField = fileNameField(widget);
        if (!nameField) return;
        auto* dialog = static_cast<QFileDialog*>(widget);
        QStringList quoted;
        for (const QString& path : paths) quoted << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
        dialog->setDirectory(QFileInfo(paths.value(0)).absolutePath());
        nameField->setText(quoted.join(QLatin1Char(' ')));
        static_cast<QDialog*>(dialog)->accept();
    });
}

void ModalDriver::answerNext(Answer answer) { m_answers.push_back(std::move(answer)); }

std::vector<ModalRecord> boxes(const ModalDriver& driver) {
    std::vector<ModalRecord> found;
    for (const ModalRecord& record : driver.seen()) {
        if (record.className == QLatin1String("QMessageBox")) found.push_back(record);
    }
    return found;
}

int rowNamed(const QTableWidget* table, const QString& name) {
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) != nullptr && table->item(row, 0)->text() == name) return row;
    }
    return -1;
}

QString valueBeside(const QTableWidget* table, const QString& label) {
    const int row = rowNamed(table, label);
    if (row < 0) return QStringLiteral("(no row)");
    return table->item(row, 1) ? table->item(row, 1)->text() : QStringLiteral("(none)");
}

QStringList rowShown(const QTableWidget* table, int row) {
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column) {
        QWidget* cell = table->cellWidget(row, column);
        if (auto* check = qobject_cast<QCheckBox*>(cell)) {
            cells << check->text();
        } else if (auto* choice = qobject_cast<QComboBox*>(cell)) {
            cells << choice->currentText();
        } else if (auto* number = qobject_cast<QAbstractSpinBox*>(cell)) {
            cells << number->text();
        } else if (const QTableWidgetItem* item = table->item(row, column)) {
            cells << item->text();
        } else {
            cells << QStringLiteral("(none)");
        }
    }
    return cells;
}

void pickInSelector(QComboBox* selector, const QString& text) {
    const int index = selector->findText(text);
    if (index < 0) {
        QTest::qFail(qPrintable(QStringLiteral("The selector has no entry \"%1\".").arg(text)), __FILE__, __LINE__);
        return;
    }
    selector->showPopup();
    QAbstractItemView* list = selector->view();
    list->setCurrentIndex(list->model()->index(index, selector->modelColumn(), selector->rootModelIndex()));
    QTest::keyClick(list, Qt::Key_Return);
}

QString fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

QString withLayerSection(const QString& projectText, const std::vector<std::pair<QString, QString>>& settings) {
    const int start = projectText.indexOf(QLatin1String("[Config.Layers]"));
    const int end = projectText.indexOf(QLatin1String("\n["), start) + 1;
    QString section = QStringLiteral("[Config.Layers]\n");
    for (const auto& [key, value] : settings) section += key + QStringLiteral(" = ") + value + '\n';
    return QString(projectText).replace(start, end - start, section + '\n');
}

QString tomlList(const QStringList& entries) { return '[' + entries.join(QStringLiteral(", ")) + ']'; }

namespace {

// A number as TOML writes a float: its shortest exact form, 1.0 and not 1.
QString tomlFloat(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<int>(written.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace

QString withEveryParameterRow(const QString& projectText) {
    InputConfig config;
    ValidationReport ignored;
    const toml::table document = toml::parse(projectText.toStdString());
    const toml::node* sections = document.get("Config");
    config.parseTable(sections != nullptr && sections->is_table() ? *sections->as_table() : document, ignored, false);
    std::set<std::string> given;
    if (const auto* rows = std::get_if<std::vector<ParameterEntry>>(&config.analysis.get("Parameters"))) {
        for (const ParameterEntry& row : *rows) given.insert(row.name);
    }
    if (const auto* links =
            std::get_if<std::vector<ParameterConstraint>>(&config.analysis.get("Parameter_constraints"))) {
        for (const ParameterConstraint& link : *links) given.insert(link.parameters.begin(), link.parameters.end());
    }
    std::map<std::string, std::pair<double, double>> bounds;
    for (const ParameterBound& bound : get_parameter_bounds(config)) bounds[bound.name] = {bound.lower, bound.upper};
    QString rows;
    for (const auto& [name, value] : get_all_parameters(config)) {
        if (!given.insert(name).second) continue;
        const auto [lower, upper] = bounds.at(name);
        rows += QStringLiteral("\n    [\"%1\", %2, %3, %4, \"FIXED\"],")
                    .arg(QString::fromStdString(name), tomlFloat(value), tomlFloat(lower), tomlFloat(upper));
    }
    const QString list = QStringLiteral("Parameters = [");
    const int at = projectText.indexOf(list);
    if (at < 0) {
        QTest::qFail("The project has no Parameters list.", __FILE__, __LINE__);
        return projectText;
    }
    return QString(projectText).insert(at + list.size(), rows);
}

void clickTab(QTabWidget* tabs, const QString& text) {
    QTabBar* bar = tabs->tabBar();
    for (int index = 0; index < bar->count(); ++index) {
        if (bar->tabText(index) != text) continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        return;
    }
    QTest::qFail(qPrintable(QStringLiteral("There is no tab \"%1\".").arg(text)), __FILE__, __LINE__);
}

void turnWheel(QWidget* widget, const QPoint& at, int notches) {
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    QWidget* under = window->childAt(inWindow);
    if (under == nullptr) under = window;
    const QPoint local = under->mapFrom(window, inWindow);
    QWheelEvent turn(QPointF(local), QPointF(window->mapToGlobal(inWindow)), QPoint(), QPoint(0, 120 * notches),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt passes a wheel turn on to the parents, and gives the focus for it,
    // only when it comes from the window system.
    QSpontaneKeyEvent::setSpontaneous(&turn);
    QApplication::instance()->notify(under, &turn);
}

void clickSpinArrow(QAbstractSpinBox* spin, bool up) {
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.frame = spin->hasFrame();
    option.buttonSymbols = spin->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                         QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect arrow = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                      up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, arrow.center());
}

void typeIntoCell(QTableWidget* table, int row, int column, const QString& text) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        QTest::qFail(qPrintable(QStringLiteral("The table has no cell %1, %2.").arg(row).arg(column)), __FILE__, __LINE__);
        return;
    }
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(item).center());
    // Cells of other columns may hold line edits of their own: the editor is
    // the one F2 opens.
    const QList<QLineEdit*> cellWidgets = table->viewport()->findChildren<QLineEdit*>();
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* opened : table->viewport()->findChildren<QLineEdit*>()) {
        if (!cellWidgets.contains(opened)) editor = opened;
    }
    if (!editor) {
        QTest::qFail("The cell opened no editor.", __FILE__, __LINE__);
        return;
    }
    editor->selectAll();
    // Typing nothing over a selection leaves it: an emptied cell is deleted.
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    const QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the text and closes its editor on the next turn
    // of the event loop, as it does for a user.
    if (!QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, 60000)) {
        QTest::qFail("The cell's editor stayed open after Return.", __FILE__, __LINE__);
    }
}

void clickWindowCloseButton(QWidget* window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    // Sent as the window system sends it: a spontaneous event, which
    // sendEvent would mark as the program's own.
    QApplication::instance()->notify(window, &close);
    if (close.isAccepted() && window->isVisible()) window->hide();
}

void ModalDriver::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // Qt goes on naming a dialog whose modality was dropped while it was
    // open until it is destroyed, also once it is hidden or shown again
    // without modality: such a dialog waits for nobody.
    if (modal && !modal->isModal()) modal = nullptr;
    // A context menu is a popup, not a modal widget, and it is the one the
    // user answers also when it opened over a modal dialog (a settings
    // dialog's menu); other popups (an open selector, say) are left to the
    // test that opened them.
    if (!m_answers.empty()) {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) modal = menu;
    }
    // Busy indicators are modal too, but they are watched, not answered.
    if (!modal || !modal->isVisible() || qobject_cast<QProgressDialog*>(modal)) return;
    if (std::any_of(m_openBefore.begin(), m_openBefore.end(), [modal](const QPointer<QWidget>& w) { return w == modal; })) return;
    m_handled.erase(std::remove_if(m_handled.begin(), m_handled.end(), [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); }),
                    m_handled.end());
    if (std::any_of(m_handled.begin(), m_handled.end(), [modal](const QPointer<QWidget>& w) { return w == modal; })) return;
    m_handled.emplace_back(modal);

    ModalRecord record;
    record.className = QString::fromLatin1(modal->metaObject()->className());
    record.title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        record.text = box->text();
        record.detail = box->informativeText();
        record.icon = box->icon();
        record.detailedText = box->detailedText();
    }
    record.frame = modal->frameGeometry();
    if (const QScreen* screen = modal->screen()) record.screen = screen->availableGeometry();
    if (auto* input = qobject_cast<QInputDialog*>(modal)) record.text = input->labelText();
    m_seen.push_back(record);

    if (m_answers.empty()) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (auto* button = box->defaultButton()) {
                button->click();
                return;
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->accept();
            return;
        }
        modal->close();
        return;
    }
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    answer(modal);
}

}  // namespace dorvane::guitest
