/*
 * Carries out the Tools and Help menu actions: ending the user's SIMNRA processes, checking for
 * and downloading updates, and listing, adding and editing spectrum parser definition files.
 * connectToolActions ties each menu entry to its method, wrapped in guarded under the method's
 * name. Ending processes signals all of them at once, then polls a ProcessEndWatch from a nested
 * event loop until it reports the wait done, and finally lists the processes still running. A
 * parser definition is always edited in a modal dialog; its text is saved only after it parses as
 * TOML and passes ParserDefinitionKeys, and it is then written atomically.
 */
#include "gui/shell/ApplicationGUI.h"

#include "config/AtomicFile.h"
#include "config/FileReadError.h"
#include "config/ParserDefinitions.h"
#include "core/ParserDefinitionKeys.h"
#include "gui/analysis/ProcessEndWatch.h"
#include "gui/analysis/SimnraProcesses.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/InstallerVersions.h"
#include "gui/shell/ParserDefinitionFiles.h"
#include "gui/shell/UpdateChecker.h"
#include "gui/shell/UpdateSettings.h"
#include "gui/shell/WidgetHelpers.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <toml++/toml.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace dorvane {

namespace {

namespace fs = std::filesystem;

// A SIMNRA process gets this long to exit after being asked to; the wait
// looks at the processes this often.
constexpr int kSimnraExitWaitMs = 5000;
// At 5000 ms with a poll every 50 ms, the wait looks at most about 100 times.
constexpr int kSimnraExitPollMs = 50;

// A menu entry the form lacks is null and is simply left unconnected.
template <typename Handler>
void connectAction(QAction* action, QObject* context, Handler handler) {
    if (action) QObject::connect(action, &QAction::triggered, context, handler);
}

QString processLabel(const SimnraProcess& process) {
    return QStringLiteral("%1 (PID %2)").arg(QString::fromStdString(process.name)).arg(process.pid);
}

QString programFolder() { return QCoreApplication::applicationDirPath(); }

// The user's own update settings; nothing in the program writes this file.
std::string updateSettingsPath() {
    // update.toml sits in the same folder as the application settings file: for a settings file at
    // X/settings, it is X/update.toml.
    return (fs::u8path(ApplicationSettings::filePath()).parent_path() / "update.toml").u8string();
}

void logLine(const QString& line) { std::cout << line.toStdString() << std::endl; }

}  // namespace

// An entry absent from the form gets no connection; the others call their method inside guarded
// under that method's name.
void ApplicationGUI::connectToolActions() {
    connectAction(m_ui.actionKill_all_SIMNRA_Instances, this,
                  [this] { guarded("killSimnraInstances", [this] { killSimnraInstances(); }); });
    connectAction(m_ui.actionCheck_for_an_update, this,
                  [this] { guarded("checkForUpdate", [this] { checkForUpdate(); }); });
    connectAction(m_ui.actionAdd_spectrum_parser_definition, this,
                  [this] { guarded("openParserDefinitionsDialog", [this] { openParserDefinitionsDialog(); }); });
    connectAction(m_ui.actionViewer_Settings, this,
                  [this] { guarded("openViewerSettingsDialog", [this] { openViewerSettingsDialog(); }); });
    connectAction(m_ui.actionChangelog, this, [this] { guarded("showChangelog", [this] { showChangelog(); }); });
    connectAction(m_ui.actionShortcuts, this, [this] { guarded("showShortcuts", [this] { showShortcuts(); }); });
    connectAction(m_ui.actionDocumentation, this,
                  [this] { guarded("openDocumentation", [this] { openDocumentation(); }); });
    connectAction(m_ui.actionAbout, this, [this] { guarded("showAbout", [this] { showAbout(); }); });
}

// ---- Ending SIMNRA processes

void ApplicationGUI::killSimnraInstances() {
    const QString caption = tr("Kill SIMNRA");
    // A run drives SIMNRA through its interface; ending it underneath would
    // fail the run's points for no reason the user could see.
    if (m_analysisRunning) {
        QMessageBox::warning(this, caption,
                             tr("SIMNRA instances cannot be ended while an analysis runs. Abort the analysis first."));
        return;
    }
    // Only processes of the current user id are collected, read from /proc.
    const std::vector<SimnraProcess> processes = findSimnraProcesses("/proc", ::getuid());
    if (processes.empty()) {
        QMessageBox::information(this, caption, tr("No SIMNRA instances are currently running."));
        return;
    }
    QStringList labels;
    for (const SimnraProcess& process : processes) labels << processLabel(process);
    const auto bulleted = [](const QStringList& lines) {
        QStringList bullets;
        for (const QString& line : lines) bullets << QStringLiteral("- ") + line;
        return bullets;
    };
    // The question defaults to No, so pressing Enter leaves the processes running.
    const ListingBox ask{caption, {{tr("End these SIMNRA instances?"), bulleted(labels), false}}};
    if (showListingBox(this, QMessageBox::Question, ask, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes) {
        return;
    }

    // The range runs from 0 to the number of processes. With no cancel button, the wait cannot be
    // broken off from the dialog, and a minimum duration of 0 with processEvents paints the dialog
    // before the first signal is sent.
    QProgressDialog progress(tr("Stopping SIMNRA instances..."), QString(), 0, static_cast<int>(processes.size()), this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.show();
    QApplication::processEvents();

    // Every process is asked at once; the wait for them runs in the event
    // loop, so a process that ignores the request costs no frozen window.
    QStringList failures;
    std::vector<SimnraProcess> signalled;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const SimnraProcess& process = processes[i];
        progress.setLabelText(tr("Stopping %1 (PID %2)...").arg(QString::fromStdString(process.name)).arg(process.pid));
        // An empty string from signalTermination counts as success; any other text is the reason
        // it failed.
        const std::string problem = signalTermination(process.pid);
        if (problem.empty()) {
            signalled.push_back(process);
        } else {
            // labels was built from processes in the same order, so index i names the same
            // process.
            failures << tr("%1 - unable to terminate (%2)").arg(labels[static_cast<int>(i)], QString::fromStdString(problem));
        }
    }
    // Processes that could not be signalled still count toward the bar: with 3 processes and 1
    // failed signal, the value starts at 1 and reaches 3 once both signalled processes have ended.
    const int unsignalled = failures.size();
    ProcessEndWatch watch(std::move(signalled), processHasEnded,
                          ProcessEndWatch::Clock::now() + std::chrono::milliseconds(kSimnraExitWaitMs));
    // The nested loop runs only when the first check does not already report the wait as finished.
    if (!watch.update(ProcessEndWatch::Clock::now())) {
        progress.setLabelText(tr("Waiting for SIMNRA instances to end..."));
        QEventLoop waiting;
        QTimer poll;
        poll.setInterval(kSimnraExitPollMs);
        // The connection's context is the local loop, so the timer cannot reach `waiting` after
        // this block. Each tick moves the bar, then quits once the watch reports the wait
        // finished.
        connect(&poll, &QTimer::timeout, &waiting, [&] {
            progress.setValue(unsignalled + static_cast<int>(watch.ended().size()));
            if (watch.update(ProcessEndWatch::Clock::now())) waiting.quit();
        });
        poll.start();
        waiting.exec();
    }
    // The bar is filled to its maximum whether or not every process ended.
    progress.setValue(progress.maximum());
    progress.close();
    QApplication::processEvents();

    // Whatever the watch still counts as running after the wait is a failure, and is reported with
    // the wait in whole seconds: 5000 / 1000 = 5.
    for (const SimnraProcess& process : watch.running()) {
        failures << tr("%1 - still running %2 s after the request to end")
                        .arg(processLabel(process))
                        .arg(kSimnraExitWaitMs / 1000);
    }
    const int ended = static_cast<int>(watch.ended().size());
    if (!failures.isEmpty()) {
        ListingBox told{caption, {{tr("Some SIMNRA instances could not be terminated:"), bulleted(failures), false}}};
        // The processes that did end are listed under the failures, but only when there is at
        // least one.
        if (ended > 0) {
            QStringList endedLabels;
            for (const SimnraProcess& process : watch.ended()) endedLabels << processLabel(process);
            told.paragraphs.push_back({tr("Terminated:"), bulleted(endedLabels), false});
        }
        showListingBox(this, QMessageBox::Warning, told);
    } else {
        QMessageBox::information(this, caption, tr("Terminated %1 SIMNRA instance(s).").arg(ended));
    }
}

// ---- Update check

void ApplicationGUI::checkForUpdate() {
    std::string problem;
    // When the settings cannot be read, the reason is both logged and shown, and no check is made.
    const std::optional<UpdateSettings> settings = loadUpdateSettings(updateSettingsPath(), problem);
    if (!settings) {
        logLine(tr("Update check: %1").arg(QString::fromStdString(problem)));
        QMessageBox::warning(this, tr("Check Update"), QString::fromStdString(problem));
        return;
    }
    // The running program's version and date are read from the program folder and handed to the
    // checker.
    const auto [version, date] = versionInfo();
    UpdateChecker checker(this, *settings, VersionInfo{version.toStdString(), date.toStdString()});
    checker.setLog(logLine);
    checker.run();
}

bool ApplicationGUI::downloadUpdate(const QString& fileId, const QString& targetPath, const QString& apiKey) {
    std::string problem;
    // The download uses whatever the user's settings file provides, or defaults when it cannot be
    // read; the given API key always replaces the stored one.
    UpdateSettings settings = loadUpdateSettings(updateSettingsPath(), problem).value_or(UpdateSettings{});
    settings.apiKey = apiKey.toStdString();
    UpdateChecker checker(this, std::move(settings), {});
    checker.setLog(logLine);
    return checker.download(fileId, targetPath);
}

std::pair<QString, QString> ApplicationGUI::versionInfo() const {
    const VersionInfo info = readVersionInfo(programFolder().toStdString());
    return {QString::fromStdString(info.version), QString::fromStdString(info.date)};
}

// ---- Spectrum parser definitions

void ApplicationGUI::openParserDefinitionsDialog() {
    // The dialog lives on the stack and owns every widget created with it as parent, so all of
    // them go when exec returns.
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Spectrum Parser Definitions"));
    dialog.resize(700, 500);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* addButton = new QPushButton(tr("Add new parser file"), &dialog);
    auto* editButton = new QPushButton(tr("Edit selected"), &dialog);
    auto* refreshButton = new QPushButton(tr("Refresh"), &dialog);
    row->addWidget(addButton);
    row->addWidget(editButton);
    row->addWidget(refreshButton);
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    layout->addWidget(buttons);

    // The list is filled once before any button can fire.
    refreshParserDefinitionList(list);
    connect(addButton, &QPushButton::clicked, &dialog, [this, list] {
        guarded("addParserDefinition", [this, list] {
            addParserDefinition();
            // The list is refreshed after an add, so that a newly written file appears in it.
            refreshParserDefinitionList(list);
        });
    });
    const auto editSelected = [this, list] {
        guarded("editSelectedParserDefinition", [this, list] { editSelectedParserDefinition(list); });
    };
    connect(editButton, &QPushButton::clicked, &dialog, editSelected);
    // A double-click on an item does the same as Edit selected.
    connect(list, &QListWidget::itemDoubleClicked, &dialog, editSelected);
    connect(refreshButton, &QPushButton::clicked, &dialog,
            [this, list] { guarded("refreshParserDefinitionList", [this, list] { refreshParserDefinitionList(list); }); });
    // The only button is Close, which ends the dialog through rejected.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.exec();
}

void ApplicationGUI::refreshParserDefinitionList(QListWidget* list) {
    if (!list) return;
    list->clear();
    for (const ParserDefinitions::ParserDefinition& definition : ParserDefinitions::listInstalled()) {
        QString text = QString::fromStdString(definition.id);
        // The display name is appended in parentheses only when it differs from the id: for
        // example, id "abc" with name "ABC" shows as "abc  (ABC)".
        if (definition.name != definition.id) text += QStringLiteral("  (%1)").arg(QString::fromStdString(definition.name));
        const QString path = QString::fromStdString(fs::path(definition.path).u8string());
        auto* item = new QListWidgetItem(text, list);
        // The full path is kept in UserRole, which is where editSelectedParserDefinition reads it
        // from.
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
}

void ApplicationGUI::addParserDefinition() {
    const QString caption = tr("Parser Definitions");
    bool accepted = false;
    const QString id = QInputDialog::getText(this, tr("Add Parser Definition"), tr("Parser id:"), QLineEdit::Normal,
                                             QStringLiteral("new_parser"), &accepted)
                           .trimmed();
    // Cancelling, or an id that is blank after trimming, adds nothing.
    if (!accepted || id.isEmpty()) return;
    // The id names the file, so it must not reach outside the user folder.
    const std::string problem = parserIdProblem(id.toStdString());
    if (!problem.empty()) {
        QMessageBox::warning(this, caption, tr("Invalid parser id \"%1\":\n%2").arg(id, QString::fromStdString(problem)));
        return;
    }
    const fs::path folder = userParserDefinitionDir();
    std::error_code error;
    // The error from create_directories is not reported here; a folder that could not be made
    // shows up as a failed write below.
    fs::create_directories(folder, error);
    const fs::path target = folder / fs::u8path(id.toStdString() + ".toml");
    const QString targetText = QString::fromStdString(target.u8string());
    // symlink_status counts a link as present even when its target is missing, so no link is ever
    // written through.
    if (fs::exists(fs::symlink_status(target, error))) {
        QMessageBox::warning(this, caption, tr("Parser definition already exists:\n%1").arg(targetText));
        return;
    }
    // The id is passed as both arguments of the template.
    const std::string failure =
        writeFileAtomically(target.string(), parserDefinitionTemplate(id.toStdString(), id.toStdString()));
    if (!failure.empty()) {
        QMessageBox::warning(this, caption,
                             tr("Failed to create parser definition:\n%1\n%2")
                                 .arg(targetText, QString::fromStdString(failure)));
        return;
    }
    // The new file opens in the editor straight away.
    editParserDefinition(targetText);
}

void ApplicationGUI::editSelectedParserDefinition(QListWidget* list) {
    if (!list || !list->currentItem()) return;
    editParserDefinition(list->currentItem()->data(Qt::UserRole).toString());
    // The list is refreshed after the editor closes, so it matches whatever the edit wrote.
    refreshParserDefinitionList(list);
}

void ApplicationGUI::editParserDefinition(const QString& path) {
    // The listed path is first mapped by editableDefinitionPath against the user folder; the text
    // is read from, shown for, and saved to that mapped path.
    const fs::path editable = editableDefinitionPath(fs::u8path(path.toStdString()), userParserDefinitionDir());
    const QString editablePath = QString::fromStdString(editable.u8string());
    QString text;
    try {
        // A file that cannot be read only raises a warning, and no editor opens.
        text = QString::fromUtf8(readFileContent(editablePath));
    } catch (const FileReadError&) {
        QMessageBox::warning(this, tr("Parser Definitions"), tr("Failed to open parser definition:\n%1").arg(editablePath));
        return;
    }

    QDialog dialog(this);
    dialog.setWindowTitle(tr("Edit Parser Definition"));
    dialog.resize(800, 600);
    auto* layout = new QVBoxLayout(&dialog);
    auto* pathLabel = new QLabel(editablePath, &dialog);
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(pathLabel);
    auto* editor = new QPlainTextEdit(&dialog);
    editor->setPlainText(text);
    layout->addWidget(editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    // Save does not close the dialog by itself: saveParserDefinition accepts it only on success,
    // so rejected text stays open in the editor.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [this, editor, &dialog, editablePath] {
        guarded("saveParserDefinition", [&] { saveParserDefinition(editor, &dialog, editablePath); });
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.exec();
}

void ApplicationGUI::saveParserDefinition(QPlainTextEdit* editor, QDialog* dialog, const QString& path) {
    // The editor text is parsed as UTF-8 TOML before any check on its values.
    const QByteArray text = editor->toPlainText().toUtf8();
    toml::table definition;
    try {
        definition = toml::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } catch (const toml::parse_error& error) {
        QMessageBox::warning(dialog, tr("Parser Definitions"),
                             tr("Invalid TOML:\n%1").arg(QString::fromUtf8(error.description().data(),
                                                                         static_cast<int>(error.description().size()))));
        return;
    }
    // Saved as it is, a value the reader does not take would fail every run
    // far from its cause; the text stays in the editor to be mended.
    const std::string refusal = ParserDefinitionKeys::refusalOfValues(definition, path.toStdString());
    if (!refusal.empty()) {
        QMessageBox::warning(dialog, tr("Parser Definitions"), QString::fromStdString(refusal));
        return;
    }
    // A failed write must leave the definition as it was, not half written.
    const std::string problem = writeFileAtomically(path.toStdString(), text.toStdString());
    if (!problem.empty()) {
        // The failure detail goes to stdout; the box shows only the path.
        std::cout << "Saving " << path.toStdString() << " failed: " << problem << std::endl;
        QMessageBox::warning(dialog, tr("Parser Definitions"), tr("Failed to save parser definition:\n%1").arg(path));
        return;
    }
    // Accepting ends exec in editParserDefinition, closing the editor.
    dialog->accept();
}

}  // namespace dorvane
