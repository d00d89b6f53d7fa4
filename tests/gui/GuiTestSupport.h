#pragma once

// Support shared by the desktop program's Qt tests: a main() that gives every
// test program its own configuration and current folder, and one driver for
// modal boxes and input dialogs.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace dorvane::guitest {

// Creates temporary folders for the configuration (APPDATA and
// XDG_CONFIG_HOME) and the current folder, and makes them current for the
// process. Keep the object alive for the whole test program.
class ScratchEnvironment {
public:
    ScratchEnvironment();
    QString configFolder() const { return m_config.path(); }
    QString workFolder() const { return m_work.path(); }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_work;
};

// What a modal widget showed when the driver met it.
struct ModalRecord {
    QString className;
    QString title;
    QString text;  // QMessageBox text or QInputDialog label; empty otherwise
    QString detail;  // QMessageBox informative text; empty otherwise
    QMessageBox::Icon icon = QMessageBox::NoIcon;  // a QMessageBox's: Warning for a failure
    QString detailedText;  // QMessageBox text behind Show Details; empty otherwise
    QRect frame;           // where the widget was on the screen, its frame included
    QRect screen;          // the part of its screen that windows may take
};

// Answers modal boxes and dialogs as they appear, in order. Each queued answer
// is applied to the next modal widget that shows up; a modal widget with no
// queued answer is closed with its default action (accept for boxes). Every
// modal widget met is recorded, so tests can assert exact titles and texts.
// Progress dialogs are left alone: they close when their work ends, and so
// are the modal widgets already open when the driver is made (the settings
// dialog a test works in), which a poll between two boxes would otherwise
// close depending on when it fires.
class ModalDriver : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget*)>;

    ModalDriver();
    ~ModalDriver() override;

    // Presses the given standard button of the next QMessageBox.
    void pressNext(int standardButton);
    // Presses the button whose text equals buttonText on the next box.
    void pressNextButtonText(const QString& buttonText);
    // Fills the next QInputDialog (text, item or number given as text) and accepts it.
    void fillNextInput(const QString& value);
    // Types path into the next QFileDialog and accepts it. When proposed is
    // given, it receives what the dialog offered first. QFileDialog::selectFile
    // leaves the name field alone while that field has the keyboard focus,
    // which depends on window activation; typing into the field does not.
    // A question the dialog asks on accepting (replace the file?) is met as
    // the next modal widget.
    void chooseNextFile(const QString& path, QString* proposed = nullptr);
    // Types the names of several files of one folder into the next QFileDialog,
    // each in quotes as the dialog lists a selection of several, and accepts it.
    void chooseNextFiles(const QStringList& paths);
    // Picks the item with the given text in the next context menu, with the
    // keyboard as a user would. A menu is only met while an answer is queued,
    // and before the modal dialog it opened over; a dialog the item opens is
    // met as the next modal widget.
    void chooseNextMenuItem(const QString& text);
    // Runs any action on the next modal widget.
    void answerNext(Answer answer);

    const std::vector<ModalRecord>& seen() const { return m_seen; }
    void clearSeen() { m_seen.clear(); }
    // True when every queued answer has been used.
    bool allAnswered() const { return m_answers.empty(); }

private:
    void poll();

    QTimer m_timer;
    std::deque<Answer> m_answers;
    std::vector<ModalRecord> m_seen;
    std::vector<QPointer<QWidget>> m_handled;
    std::vector<QPointer<QWidget>> m_openBefore;
};

// The message boxes among the modal widgets the driver met, in order.
std::vector<ModalRecord> boxes(const ModalDriver& driver);

// Installs a spectrum parser definition among the user's ("formats" under
// APPDATA's "Dorvane"), as the methods of a test's project need; false when
// it cannot be copied there.
bool installParserDefinition(const QString& definitionFile);

// The row of the table whose first cell reads `name`, or -1.
int rowNamed(const QTableWidget* table, const QString& name);

// What a table of labels and values (the results table) shows beside the
// row whose first cell reads `label`: "(none)" when that row has no value,
// "(no row)" without such a row.
QString valueBeside(const QTableWidget* table, const QString& label);

// What each cell of a table row shows, in column order: the text of the
// editor set into the cell (check box, choice box, spin box) or else the
// item's text; "(none)" for a cell with neither.
QStringList rowShown(const QTableWidget* table, int row);

// Picks the entry with this text in a selector as a user does: opens its
// list, moves to the entry and presses Return. Unlike setting the current
// entry, this tells the selector's owner that the user picked it, also when
// it was already the current one. Boxes the pick opens are met by a driver.
void pickInSelector(QComboBox* selector, const QString& text);

// The text of the file at path, read as UTF-8; empty when it cannot be read.
QString fileText(const QString& path);

// A project file's text with its [Config.Layers] section (up to the section
// that follows) made of `settings`, each a key and its value as TOML writes
// it, in this order.
QString withLayerSection(const QString& projectText, const std::vector<std::pair<QString, QString>>& settings);

// A TOML list of the entries, each as TOML writes it.
QString tomlList(const QStringList& entries);

// A project file's text with a row in its Parameters list (which it must
// have) for each parameter of its model that neither a row nor a link
// gives: FIXED at the model's value, within the bounds Refresh from Config
// proposes, as a project kept up with its model has them.
QString withEveryParameterRow(const QString& projectText);

// Clicks the tab with this text, as a user brings a page to the front.
void clickTab(QTabWidget* tabs, const QString& text);

// Turns the mouse wheel by `notches` (negative: towards the user, which
// scrolls down) with the pointer over `at`, a point of `widget`, as the
// window system does: the turn goes to the innermost widget under the
// pointer, gives the focus to a widget that takes it on a wheel turn, and
// goes on to the parents of a widget that does not want it.
void turnWheel(QWidget* widget, const QPoint& at, int notches);

// Clicks the arrow button of a spin box that steps it up or down, as a user
// does; the click gives the box the keyboard focus.
void clickSpinArrow(QAbstractSpinBox* spin, bool up);

// Edits a table cell as a user does: clicks it, opens its editor with F2,
// types `text` over what it held and presses Return.
void typeIntoCell(QTableWidget* table, int row, int column, const QString& text);

// Clicks the close button of a window's title bar, as the window system
// tells the window: a close event it did not make itself, which the window
// may refuse; a window that takes it is hidden.
void clickWindowCloseButton(QWidget* window);

// The title and text of the question the settings dialog asks before Close,
// Escape or the window's close button drop edits that Save has not taken.
inline const QString kUnsavedSettingsTitle = QStringLiteral("Unsaved Settings");
inline const QString kUnsavedSettingsQuestion =
    QStringLiteral("The settings have changes that Save has not taken into the project.\nSave them before closing?");

}  // namespace dorvane::guitest

// main() for a Qt Test program: scratch folders, an application object, the run.
#define DORVANE_GUI_TEST_MAIN(TestClass)                          \
    int main(int argc, char** argv) {                             \
        dorvane::guitest::ScratchEnvironment scratchEnvironment;  \
        QApplication app(argc, argv);                             \
        TestClass tests;                                          \
        return QTest::qExec(&tests, argc, argv);                  \
    }
