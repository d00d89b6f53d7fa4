/*
 * Tests the window's tool and help actions: ending SIMNRA processes, checking for an update,
 * adding and editing parser definitions, the viewer exclusion settings, the quantity list, About,
 * the changelog and the user guide. A probe class in the dorvane namespace reaches members of
 * ApplicationGUI directly, so tests can set the running-analysis flag or call the definition
 * editors without the menus. Each test queues answers on a ModalDriver before it triggers an
 * action, then compares the boxes the driver recorded, in order, with the expected titles and
 * texts. The kill tests start copies of /bin/sleep under SIMNRA names, so the action has real
 * processes to find, and they end whatever is left running themselves.
 */
#include "tests/gui/GuiTestSupport.h"

#include "gui/analysis/ViewerSettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>

#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::guitest::ModalDriver;
using dorvane::guitest::ModalRecord;
using dorvane::guitest::boxes;

namespace dorvane {

// Reaches the tools' member functions and the state they read and change.
class ApplicationGUIToolsProbe {
public:
    // Lets a test mark an analysis as running, so the kill action's refusal can be reached without
    // starting one.
    static void setAnalysisRunning(ApplicationGUI& window, bool running) { window.m_analysisRunning = running; }
    // Returns the window's own settings by reference, so values set through it are what the viewer
    // dialog reads.
    static ApplicationSettings& settings(ApplicationGUI& window) { return window.m_settings; }
    static const QSet<QString>& excludedSamples(ApplicationGUI& window) { return window.m_excludedSamples; }
    static void setExcludedSamples(ApplicationGUI& window, const QSet<QString>& names) {
        window.m_excludedSamples = names;
    }
    static void addParserDefinition(ApplicationGUI& window) { window.addParserDefinition(); }
    static void editParserDefinition(ApplicationGUI& window, const QString& path) { window.editParserDefinition(path); }
    // Fills the given list with the parser definitions the window finds; tests read item text,
    // path data and tooltip from it.
    static void refresh(ApplicationGUI& window, QListWidget* list) { window.refreshParserDefinitionList(list); }
    static void showMarkdownDocument(ApplicationGUI& window, const QString& title, const QString& name) {
        window.showMarkdownDocument(title, name);
    }
    static void showAbout(ApplicationGUI& window) { window.showAbout(); }
    static QStringList quantityNames(ApplicationGUI& window) { return window.viewerQuantityNames(); }
};

}  // namespace dorvane

using Probe = dorvane::ApplicationGUIToolsProbe;

namespace {

// Roots the window at the current folder, whose formats/ is then one of the definition search
// folders, with default settings and no parent.
std::unique_ptr<ApplicationGUI> makeWindow() {
    return std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings{}, nullptr);
}

// qFatal stops the whole test run when an action name is missing, so no test goes on with a null
// action.
QAction* action(ApplicationGUI& window, const char* name) {
    auto* found = window.findChild<QAction*>(QString::fromLatin1(name));
    if (!found) qFatal("no action %s", name);
    return found;
}

// The user's own parser-definition folder under APPDATA; new definitions and copies of outside
// ones are expected here.
QString userFormats() { return QString::fromLocal8Bit(qgetenv("APPDATA")) + QStringLiteral("/Dorvane/formats"); }

// A missing or unreadable file reads as empty text, which then fails any comparison with real
// content.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// Creates missing parent folders first; a failed open fails the calling test through QVERIFY,
// which returns from this helper before anything is written.
void writeText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    file.write(text.toUtf8());
}

// Returns null when the dialog has no button box or the box lacks that button.
QPushButton* dialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

// Starts a copy of a harmless program under the given file name; it sleeps
// until ended.
std::unique_ptr<QProcess> startCopiedSleeper(const QTemporaryDir& folder, const QString& fileName) {
    // The copy's file name is the process name the kill action sees; an existing copy is reused
    // rather than copied again.
    const QString copy = folder.filePath(fileName);
    // If the copy or the start fails, the caller gets null and its own QVERIFY fails.
    if (!QFile::exists(copy) && !QFile::copy(QStringLiteral("/bin/sleep"), copy)) return nullptr;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto process = std::make_unique<QProcess>();
    // The argument 600 keeps sleep running far longer than any test here waits; each test ends it
    // itself.
    process->start(copy, {QStringLiteral("600")});
    if (!process->waitForStarted()) return nullptr;
    return process;
}

// Kill all SIMNRA instances in a new window, answered Yes: the boxes shown.
std::vector<ModalRecord> killSimnraAnsweringYes() {
    // The window and the driver live only inside this helper, so the boxes are collected before
    // both are destroyed.
    auto window = makeWindow();
    ModalDriver driver;
    driver.pressNext(QMessageBox::Yes);
    action(*window, "actionKill_all_SIMNRA_Instances")->trigger();
    return boxes(driver);
}

}  // namespace

class ApplicationGUIToolsQtTest : public QObject {
    Q_OBJECT

private slots:
    // With the running flag set, the action shows one refusal box and leaves the process running.
    void killingSimnraIsRefusedWhileAnAnalysisRuns() {
        QTemporaryDir folder;
        auto simnra = startCopiedSleeper(folder, QStringLiteral("simnra.exe"));
        QVERIFY(simnra);
        auto window = makeWindow();
        Probe::setAnalysisRunning(*window, true);
        ModalDriver driver;
        action(*window, "actionKill_all_SIMNRA_Instances")->trigger();
        const std::vector<ModalRecord> seen = boxes(driver);
        QCOMPARE(int(seen.size()), 1);
        QCOMPARE(seen[0].title, QString("Kill SIMNRA"));
        QVERIFY(seen[0].text.contains("while an analysis runs"));
        QCOMPARE(simnra->state(), QProcess::Running);
        // Each test ends its own processes so none outlives its temporary folder.
        simnra->kill();
        simnra->waitForFinished();
    }

    // simnra64.exe shares a prefix with simnra.exe but is neither listed nor ended, so the name
    // has to match as a whole.
    void killingSimnraListsAndEndsOnlySimnraExe() {
        QTemporaryDir folder;
        auto simnra = startCopiedSleeper(folder, QStringLiteral("simnra.exe"));
        auto other = startCopiedSleeper(folder, QStringLiteral("simnra64.exe"));
        QVERIFY(simnra && other);
        // Labels in the boxes have the form name (PID n), built here from the started processes.
        const QString simnraLabel = QStringLiteral("simnra.exe (PID %1)").arg(simnra->processId());
        const QString otherPid = QStringLiteral("PID %1").arg(other->processId());
        const std::vector<ModalRecord> seen = killSimnraAnsweringYes();
        // Two boxes: the confirmation list, then the report of what ended.
        QCOMPARE(int(seen.size()), 2);
        QVERIFY2(seen[0].text.startsWith("End these SIMNRA instances?\n- "), qPrintable(seen[0].text));
        QVERIFY(seen[0].text.contains(simnraLabel));
        QVERIFY(!seen[0].text.contains(otherPid));
        QVERIFY2(seen[1].text.startsWith("Terminated "), qPrintable(seen[1].text));
        // The window's event processing may have collected the exit already.
        if (simnra->state() != QProcess::NotRunning) QVERIFY(simnra->waitForFinished(-1));
        QCOMPARE(simnra->state(), QProcess::NotRunning);
        QCOMPARE(simnra->exitStatus(), QProcess::CrashExit);  // ended by a signal
        QCOMPARE(other->state(), QProcess::Running);
        other->kill();
        other->waitForFinished();
    }

    // Such a process was reported "Terminated" after the window froze for
    // the whole wait.
    void killingSimnraNamesTheProcessesThatDidNotEnd() {
        QTemporaryDir folder;
        auto obliging = startCopiedSleeper(folder, QStringLiteral("simnra.exe"));
        QVERIFY(obliging);
        // QFile::copy does not overwrite, and the folder is new, so this copy is fresh.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), folder.filePath(QStringLiteral("SIMNRA.exe"))));
        QFile::setPermissions(folder.filePath(QStringLiteral("SIMNRA.exe")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess stubborn;
        // The shell sets SIGTERM to ignored and execs the copied sleep in its place; an ignored
        // signal stays ignored across exec, and $0 is the path passed after the script.
        stubborn.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec \"$0\" 600"),
                        folder.filePath(QStringLiteral("SIMNRA.exe"))});
        QVERIFY(stubborn.waitForStarted());
        const QString exe = QStringLiteral("/proc/%1/exe").arg(stubborn.processId());
        while (QFileInfo(QFile::symLinkTarget(exe)).fileName() != QStringLiteral("SIMNRA.exe")) QThread::msleep(1);

        const QString stubbornLabel = QStringLiteral("SIMNRA.exe (PID %1)").arg(stubborn.processId());
        const QString obligingLabel = QStringLiteral("simnra.exe (PID %1)").arg(obliging->processId());
        const std::vector<ModalRecord> seen = killSimnraAnsweringYes();
        QCOMPARE(int(seen.size()), 2);
        // The stubborn label fills the first slot and the obliging label the second.
        QCOMPARE(seen[1].text, QStringLiteral("Some SIMNRA instances could not be terminated:\n- %1 - still running 5 s "
                                              "after the request to end\n\nTerminated:\n- %2")
                                   .arg(stubbornLabel, obligingLabel));
        // The stubborn process is still running; the obliging one is waited for if its exit has
        // not been collected yet.
        QCOMPARE(stubborn.state(), QProcess::Running);
        if (obliging->state() != QProcess::NotRunning) QVERIFY(obliging->waitForFinished(-1));
        stubborn.kill();
        stubborn.waitForFinished();
    }

    // Simnra.EXE is listed too, so names are compared without regard to case; answering No ends
    // nothing.
    void killingSimnraAnsweredNoLeavesTheProcess() {
        QTemporaryDir folder;
        auto simnra = startCopiedSleeper(folder, QStringLiteral("Simnra.EXE"));
        QVERIFY(simnra);
        auto window = makeWindow();
        ModalDriver driver;
        driver.pressNext(QMessageBox::No);
        action(*window, "actionKill_all_SIMNRA_Instances")->trigger();
        QCOMPARE(int(boxes(driver).size()), 1);
        QVERIFY(boxes(driver)[0].text.contains(QStringLiteral("Simnra.EXE (PID %1)").arg(simnra->processId())));
        QCOMPARE(simnra->state(), QProcess::Running);
        simnra->kill();
        simnra->waitForFinished();
    }

    // Each problem of the update settings is named, not only a missing folder link.
    void updateCheckNamesTheProblemOfItsSettings_data() {
        QTest::addColumn<QByteArray>("settings");  // empty: no file
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("text");
        const int owner = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTest::newRow("no file") << QByteArray() << owner << "No update settings file: %1";
        QTest::newRow("broken TOML") << QByteArray("folder_link = \"https://x/drive/folders/abc\n") << owner
                                     << "The update settings file is not valid TOML: %1 (line 1)";
        QTest::newRow("plain HTTP endpoint")
            << QByteArray("files_endpoint = \"http://updates.example/files\"\nfolder_link = \"https://x/drive/folders/abc\"\n")
            << owner << "The update endpoint must use HTTPS: http://updates.example/files";
        QTest::newRow("readable by others") << QByteArray("folder_link = \"https://x/drive/folders/abc\"\n")
                                            << int(owner | QFileDevice::ReadOther)
                                            << "The update settings file holds a key and must be private to its owner (chmod 600): %1";
        // A file with a key but no folder link gives a message without a path.
        QTest::newRow("no folder link") << QByteArray("api_key = \"k\"\n") << owner << "Invalid update folder ID.";
    }
    void updateCheckNamesTheProblemOfItsSettings() {
        QFETCH(QByteArray, settings);
        QFETCH(int, permissions);
        QFETCH(QString, text);
        // update.toml lies in the same folder as the stored application settings file.
        const QString path = QFileInfo(QString::fromStdString(ApplicationSettings::filePath())).absolutePath() + "/update.toml";
        // Removed first, so the no-file row starts without one and the other rows write theirs
        // fresh.
        QFile::remove(path);
        if (!settings.isEmpty()) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings);
            file.close();
            // Permissions are set after closing so the file ends with the row's bits, for example
            // owner read and write plus ReadOther for the private-key row.
            QVERIFY(file.setPermissions(QFileDevice::Permissions(permissions)));
        }
        auto window = makeWindow();
        ModalDriver driver;
        action(*window, "actionCheck_for_an_update")->trigger();
        const std::vector<ModalRecord> seen = boxes(driver);
        QCOMPARE(int(seen.size()), 1);
        QCOMPARE(seen[0].title, QString("Check Update"));
        // Texts containing %1 are filled with the path; the others are compared as they are.
        QCOMPARE(seen[0].text, text.contains("%1") ? text.arg(path) : text);
        QFile::remove(path);
    }

    // The id, typed with spaces around it, is trimmed to my_parser; the template shown in the
    // editor is saved unchanged, and the new file then appears in the refreshed list.
    void addedParserIdIsTrimmedAndItsTemplateOpensInTheEditor() {
        auto window = makeWindow();
        ModalDriver driver;
        // The input box is answered first, then the editor dialog.
        driver.fillNextInput(QStringLiteral("  my_parser  "));
        QString shownPath;
        QString shownText;
        driver.answerNext([&](QWidget* editor) {
            shownPath = editor->findChild<QLabel*>()->text();
            shownText = editor->findChild<QPlainTextEdit*>()->toPlainText();
            dialogButton(editor, QDialogButtonBox::Save)->click();
        });
        Probe::addParserDefinition(*window);
        QVERIFY(driver.allAnswered());
        const QString file = userFormats() + QStringLiteral("/my_parser.toml");
        // Canonical paths are compared so the shown path and the expected one match however each
        // is spelled.
        QCOMPARE(QFileInfo(shownPath).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        QVERIFY(shownText.startsWith("id = \"my_parser\"\nname = \"my_parser\"\n"));
        // Saving the unchanged template writes exactly the text that was shown.
        QCOMPARE(readText(file), shownText);

        QListWidget list;
        Probe::refresh(*window, &list);
        const QList<QListWidgetItem*> items = list.findItems(QStringLiteral("my_parser"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QCOMPARE(QFileInfo(items[0]->data(Qt::UserRole).toString()).canonicalFilePath(),
                 QFileInfo(file).canonicalFilePath());
        // An item's tooltip is its file path, which is also kept in the UserRole data.
        QCOMPARE(items[0]->toolTip(), items[0]->data(Qt::UserRole).toString());
    }

    // Each refused id gets a new window and driver and must give one warning box and no file.
    void refusedParserIdsCreateNothing() {
        const QStringList refused{"../escape", "sub/dir", ".hidden", "has space", "quo\"te"};
        for (const QString& id : refused) {
            auto window = makeWindow();
            ModalDriver driver;
            driver.fillNextInput(id);
            Probe::addParserDefinition(*window);
            const std::vector<ModalRecord> seen = boxes(driver);
            QCOMPARE(int(seen.size()), 1);
            QCOMPARE(seen[0].title, QString("Parser Definitions"));
            QVERIFY2(seen[0].text.startsWith("Invalid parser id"), qPrintable(seen[0].text));
        }
        // ../escape would land one folder above formats, so both that spot and formats itself are
        // checked.
        QVERIFY(!QFile::exists(QString::fromLocal8Bit(qgetenv("APPDATA")) + "/Dorvane/escape.toml"));
        QVERIFY(QDir(userFormats()).entryList({"*.toml"}).filter("escape").isEmpty());
    }

    // An id whose file already exists brings a warning, and the file's content, comment line
    // included, is left as it was.
    void addingAnExistingIdWarnsAndKeepsTheFile() {
        writeText(userFormats() + "/kept.toml", "id = \"kept\"\n# mine\n");
        auto window = makeWindow();
        ModalDriver driver;
        driver.fillNextInput(QStringLiteral("kept"));
        Probe::addParserDefinition(*window);
        QCOMPARE(int(boxes(driver).size()), 1);
        QVERIFY(boxes(driver)[0].text.startsWith("Parser definition already exists:\n"));
        QCOMPARE(readText(userFormats() + "/kept.toml"), QString("id = \"kept\"\n# mine\n"));
    }

    // A definition found outside the user's folder is edited as a copy in that folder; the source
    // keeps its text.
    void outsideDefinitionIsCopiedAndInvalidTomlStaysInTheEditor() {
        // The current folder's formats/ is one of the definition search folders.
        const QString source = QDir::current().filePath("formats/outside.toml");
        const QString original = QStringLiteral("id = \"outside\"\nname = \"Outside\"\n");
        writeText(source, original);
        const QString copy = userFormats() + "/outside.toml";
        QFile::remove(copy);

        auto window = makeWindow();
        ModalDriver driver;
        bool openAfterRefusal = false;
        QString textAfterRefusal;
        // broken leaves the id string unclosed, so Save must refuse it.
        const QString broken = QStringLiteral("id = \"outside\nname = 1\n");
        const QString fixed = QStringLiteral("id = \"outside\"\nname = \"Edited\"\n");
        // The editor dialog is answered first; the Ok queued below answers the Invalid TOML box
        // raised by the first Save.
        driver.answerNext([&](QWidget* editorDialog) {
            // Saving opens a box of its own: click once the driver's poll has returned.
            QTimer::singleShot(0, editorDialog, [&, editorDialog] {
                auto* editor = editorDialog->findChild<QPlainTextEdit*>();
                QPushButton* save = dialogButton(editorDialog, QDialogButtonBox::Save);
                editor->setPlainText(broken);
                save->click();
                // Read right after the refused Save: the dialog must still be open and hold the
                // broken text.
                openAfterRefusal = editorDialog->isVisible();
                textAfterRefusal = editor->toPlainText();
                editor->setPlainText(fixed);
                save->click();
            });
        });
        driver.pressNext(QMessageBox::Ok);
        Probe::editParserDefinition(*window, source);

        QVERIFY(driver.allAnswered());
        const std::vector<ModalRecord> seen = boxes(driver);
        QCOMPARE(int(seen.size()), 1);
        QVERIFY2(seen[0].text.startsWith("Invalid TOML:\n"), qPrintable(seen[0].text));
        QVERIFY(openAfterRefusal);
        QCOMPARE(textAfterRefusal, broken);
        // The second, valid text is written to the user's copy, not to the source.
        QCOMPARE(readText(copy), fixed);
        QCOMPARE(readText(source), original);

        QListWidget list;
        Probe::refresh(*window, &list);
        // List items show the id, two spaces and the name in parentheses, here the edited name.
        const QList<QListWidgetItem*> items = list.findItems(QStringLiteral("outside  (Edited)"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QCOMPARE(QFileInfo(items[0]->toolTip()).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
    }

    // A value its key does not take is refused at Save naming the file, the
    // key and what it takes; the text stays in the editor and the file as it was.
    void aDefinitionValueOutsideItsSetIsNotSaved() {
        const QString file = userFormats() + "/lab.toml";
        const QString original = QStringLiteral("id = \"lab\"\n[data]\nlayout = \"pairs\"\n");
        writeText(file, original);
        // wrong differs from right only in the separator value.
        const QString wrong = QStringLiteral("id = \"lab\"\n[data]\nlayout = \"pairs\"\nseparator = \"csv\"\n");
        const QString right = QStringLiteral("id = \"lab\"\n[data]\nlayout = \"pairs\"\nseparator = \"comma\"\n");

        auto window = makeWindow();
        ModalDriver driver;
        bool openAfterRefusal = false;
        QString textAfterRefusal;
        QString fileAfterRefusal;
        QString shownPath;
        driver.answerNext([&](QWidget* editorDialog) {
            QTimer::singleShot(0, editorDialog, [&, editorDialog] {
                // The label shows the path of the file being edited; the expected message is built
                // from it.
                shownPath = editorDialog->findChild<QLabel*>()->text();
                auto* editor = editorDialog->findChild<QPlainTextEdit*>();
                QPushButton* save = dialogButton(editorDialog, QDialogButtonBox::Save);
                editor->setPlainText(wrong);
                save->click();
                openAfterRefusal = editorDialog->isVisible();
                textAfterRefusal = editor->toPlainText();
                // The file is read while the dialog is still open, to show that the refused Save
                // wrote nothing.
                fileAfterRefusal = readText(file);
                editor->setPlainText(right);
                save->click();
            });
        });
        driver.pressNext(QMessageBox::Ok);
        Probe::editParserDefinition(*window, file);

        QVERIFY(driver.allAnswered());
        const std::vector<ModalRecord> seen = boxes(driver);
        QCOMPARE(int(seen.size()), 1);
        // The message names the file, the dotted key, the refused value and every accepted form.
        QCOMPARE(seen[0].text, "Parser definition " + shownPath +
                                   ": data.separator is \"csv\"; it takes \"whitespace\", \"space\", \"spaces\" or "
                                   "spaces (white space), \"tab\" or a tab, \"comma\" or \",\", \"semicolon\" or "
                                   "\";\".");
        QVERIFY(openAfterRefusal);
        QCOMPARE(textAfterRefusal, wrong);
        QCOMPARE(fileAfterRefusal, original);
        QCOMPARE(readText(file), right);
    }

    // Opens the viewer settings with stored exclusion values, checks that the dialog shows them,
    // then checks that accepting stores each point once.
    void exclusionDialogRestoresTheLastAcceptedState() {
        auto window = makeWindow();
        ApplicationSettings& settings = Probe::settings(*window);
        settings.viewerExclusionVariable = "fwhm";
        settings.viewerExclusionMethod = "median_z";
        settings.viewerExclusionThreshold = 2.5;
        // P1 appears twice; the dialog lists it once, and the count in the group title is 2.
        settings.viewerExcludedPoints = {"P1", "P2", "P1"};

        ModalDriver driver;
        QString variable, method, title;
        double threshold = 0.0;
        QStringList rows;
        driver.answerNext([&](QWidget* widget) {
            variable = widget->findChildren<QComboBox*>().at(0)->currentText();
            // The method box is read by its item data, not by the text it shows.
            method = widget->findChildren<QComboBox*>().at(1)->currentData().toString();
            threshold = widget->findChild<QDoubleSpinBox*>()->value();
            auto* list = widget->findChild<QListWidget*>();
            for (int row = 0; row < list->count(); ++row) rows << list->item(row)->text();
            // The group whose title ends in excluded points carries the count.
            for (auto* group : widget->findChildren<QGroupBox*>())
                if (group->title().endsWith("excluded points")) title = group->title();
            static_cast<QDialog*>(widget)->accept();
        });
        action(*window, "actionViewer_Settings")->trigger();
        QVERIFY(driver.allAnswered());
        QCOMPARE(variable, QString("fwhm"));
        QCOMPARE(method, QString("median_z"));
        QCOMPARE(threshold, 2.5);
        QCOMPARE(rows, QStringList({"P1", "P2"}));
        QCOMPARE(title, QString("2 excluded points"));
        // Accepting writes the de-duplicated points back to both the window's set and the settings
        // vector.
        QCOMPARE(Probe::excludedSamples(*window), QSet<QString>({"P1", "P2"}));
        QCOMPARE(settings.viewerExcludedPoints, std::vector<std::string>({"P1", "P2"}));
    }

    // Clear followed by Cancel keeps both stored copies of the exclusions; Clear followed by OK
    // empties both.
    void clearingThenCancellingKeepsTheExclusions() {
        auto window = makeWindow();
        Probe::settings(*window).viewerExcludedPoints = {"P1", "P2"};
        Probe::setExcludedSamples(*window, {"P1", "P2"});
        ModalDriver driver;
        driver.answerNext([](QWidget* widget) {
            for (auto* button : widget->findChildren<QPushButton*>())
                if (button->text() == "Clear all excluded points") button->click();
            static_cast<QDialog*>(widget)->reject();
        });
        action(*window, "actionViewer_Settings")->trigger();
        QCOMPARE(Probe::excludedSamples(*window), QSet<QString>({"P1", "P2"}));
        QCOMPARE(Probe::settings(*window).viewerExcludedPoints.size(), std::size_t{2});

        // The same driver takes a second answer for the second opening.
        driver.answerNext([](QWidget* widget) {
            for (auto* button : widget->findChildren<QPushButton*>())
                if (button->text() == "Clear all excluded points") button->click();
            static_cast<QDialog*>(widget)->accept();
        });
        action(*window, "actionViewer_Settings")->trigger();
        QVERIFY(Probe::excludedSamples(*window).isEmpty());
        QVERIFY(Probe::settings(*window).viewerExcludedPoints.empty());
    }

    // The four setup names appear bare, and the list is in std::sort order, which compares
    // character codes: Chi2 comes before beamEnergy because upper-case C sorts before lower-case
    // b.
    void quantityNamesWithoutMethodsAreTheBareSetupNames() {
        auto window = makeWindow();
        const QStringList names = Probe::quantityNames(*window);
        for (const char* name : {"particlesSr", "fwhm", "beamEnergy", "Chi2"}) QVERIFY2(names.contains(name), name);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
    }

    void aboutShowsTheVersionFileOrTheDefaults() {
        const QString versionFile = QCoreApplication::applicationDirPath() + "/.version";
        const QString parentVersionFile = QCoreApplication::applicationDirPath() + "/../.version";
        // Skips when a real .version file would decide the answer; otherwise the defaults are
        // shown first, then the values from a written file.
        if (QFile::exists(versionFile) || QFile::exists(parentVersionFile)) QSKIP("a .version file lies next to the tests");
        auto window = makeWindow();
        // Each call gets its own driver and returns the dialog's title and the text of its version
        // label.
        const auto aboutVersion = [&] {
            ModalDriver driver;
            QString version, title;
            driver.answerNext([&](QWidget* widget) {
                title = widget->windowTitle();
                version = widget->findChild<QLabel*>("label_3")->text();
                static_cast<QDialog*>(widget)->accept();
            });
            Probe::showAbout(*window);
            return std::make_pair(title, version);
        };
        QCOMPARE(aboutVersion(), std::make_pair(QString("About Dorvane"), QString("0.0.0 (2022/10/01)")));

        // The spaces around the date line are trimmed in the shown text.
        writeText(versionFile, "version=1.4.2\n  date=2024/01/31  \n");
        const auto withFile = aboutVersion();
        // Removed before the check, so a failing comparison still leaves no file behind for later
        // runs.
        QFile::remove(versionFile);
        QCOMPARE(withFile.second, QString("1.4.2 (2024/01/31)"));
    }

    // The changelog action shows its text; a file found only in the current folder is refused,
    // with a box naming the program's folder where it was looked for.
    void changelogIsShownAndAMissingOneIsReported() {
        auto window = makeWindow();
        ModalDriver driver;
        QString shown;
        driver.answerNext([&](QWidget* widget) {
            shown = widget->findChild<QTextBrowser*>()->toPlainText();
            static_cast<QDialog*>(widget)->accept();
        });
        action(*window, "actionChangelog")->trigger();
        QVERIFY2(shown.startsWith("Changelog"), qPrintable(shown.left(80)));

        // A file that lies only in the current folder is not help of this program.
        writeText(QDir::current().filePath("stray_changelog.md"), "# Not ours\n");
        // Forgets the boxes seen so far, so the next count covers only this call.
        driver.clearSeen();
        Probe::showMarkdownDocument(*window, "Changelog", "stray_changelog.md");
        const std::vector<ModalRecord> seen = boxes(driver);
        QCOMPARE(int(seen.size()), 1);
        QCOMPARE(seen[0].title, QString("Changelog"));
        QCOMPARE(seen[0].text,
                 QString("Failed to open %1/stray_changelog.md").arg(QCoreApplication::applicationDirPath()));
    }

    // The offscreen platform has no program for documents, as a desktop
    // without a PDF viewer: the desktop refuses to open the guide.
    void theUserGuideWithoutAPdfViewerSaysWhereItIs() {
        // The guide is expected one folder above the program's folder, under Documentations.
        const QString guide =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Documentations/User_guide.pdf");
        // Sanitizer builds leave out the help files.
        if (!QFileInfo::exists(guide)) QSKIP("The user guide is not rendered in this build.");
        auto window = makeWindow();
        ModalDriver driver;
        // With no viewer to open it, a single box gives the guide's full path.
        action(*window, "actionDocumentation")->trigger();
        const std::vector<ModalRecord> seen = boxes(driver);
        QCOMPARE(int(seen.size()), 1);
        QCOMPARE(seen[0].title, QString("Documentation"));
        QCOMPARE(seen[0].text, QString("No PDF viewer is set up on this computer to show the user guide.\n"
                                       "The guide is the file:\n%1")
                                   .arg(guide));
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIToolsQtTest)
#include "ApplicationGUIToolsQtTest.moc"
