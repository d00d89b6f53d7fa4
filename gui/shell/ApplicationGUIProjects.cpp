// Opening and saving projects with their results, and the recent projects.
#include "gui/shell/ApplicationGUI.h"

#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/FitParameters.h"
#include "core/IBAMethod.h"
#include "core/LayerModel.h"
#include "core/OptimizerSettings.h"
#include "core/ResultRepository.h"
#include "core/SampleName.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/shell/BusyDialog.h"
#include "gui/shell/CountedNoun.h"
#include "gui/shell/ParserDefinitionFiles.h"
#include "gui/shell/RecentProjectList.h"
#include "gui/shell/SamplePositionRules.h"
#include "gui/shell/UndecodablePath.h"
#include "gui/shell/WidgetHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <utility>

namespace dorvane {

namespace {

// The first filter also shows the TOML projects that the examples and many
// users keep: a project file is the same TOML document under either extension.
const QString kProjectFilter =
    QStringLiteral("Dorvane Projects (*.dorv *.toml);;Dorvane Files (*.dorv);;All Files (*.*)");
// The key under which the configuration library reports a file it could not read or parse.
constexpr const char* kUnreadableFileKey = "toml_file_error";

// File-system checks go through std::filesystem with the UTF-8 bytes of the
// path: Qt 5 encodes file names with the locale's codec, which under the C
// locale cannot name a file such as "Probe ä.dorv".
bool fileExists(const QString& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::u8path(path.toStdString()), ignored);
}

QString validationText(const ValidationReport& report) {
    QString text;
    for (const Diagnostic& diagnostic : report.diagnostics) {
        text += QString::fromStdString(findingLine(diagnostic)) + "\n";
    }
    return text.trimmed();
}

bool hasError(const ValidationReport& report) {
    return std::any_of(report.diagnostics.begin(), report.diagnostics.end(),
                       [](const Diagnostic& diagnostic) { return diagnostic.level == 1; });
}

bool fileWasUnreadable(const ValidationReport& report) {
    return std::any_of(report.diagnostics.begin(), report.diagnostics.end(), [](const Diagnostic& diagnostic) {
        return diagnostic.level == 1 && diagnostic.key == kUnreadableFileKey;
    });
}

QString firstNonEmpty(const std::string& first, const std::string& second) {
    return QString::fromStdString(!first.empty() ? first : second);
}

// Makes a folder the current one for as long as the object lives.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolderScope() { QDir::setCurrent(m_previous); }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    QString m_previous;
};

struct ProjectReading {
    ValidationReport report;
    std::vector<ResultRow> rows;
};

// Reads and checks a project file. Its relative paths mean its own folder,
// which is the current one while it is read and checked; the previous one is
// current again before anything else runs, since the questions that follow
// run the event loop, and whatever runs in it must not meet another
// project's folder. The file is parsed once for the configuration and the
// results: a map of many thousand points makes a file of many megabytes.
ProjectReading readProjectInItsFolder(const std::string& utf8Path, const QString& folder, InputConfig& config) {
    const CurrentFolderScope inProjectFolder(folder);
    ProjectReading reading;
    // The configuration is loaded before the rows are read: which rows are
    // results depends on the parameters it fits.
    bool loaded = false;
    std::optional<ProjectResults> project;
    try {
        project = readProjectFile(utf8Path, [&](const toml::table& root) {
            reading.report = config.loadParsedDocument(root, utf8Path);
            loaded = true;
            return fittedParameterNames(config);
        });
    } catch (const toml::parse_error&) {
        // Left to loadConfig below, which reports the file as unreadable.
    }
    if (!loaded) reading.report = config.loadConfig(utf8Path);
    // Settings the optimiser refuses (an unknown bound_strategy) are named
    // with what the file holds, not only at the first Save or Run.
    const ValidationReport optimizer = checkOptimizerSettings(config);
    reading.report.diagnostics.insert(reading.report.diagnostics.end(), optimizer.diagnostics.begin(),
                                      optimizer.diagnostics.end());
    if (project) reading.rows = projectResults(*project);
    return reading;
}

bool markedFinished(const toml::table& row) {
    const auto* status = row.get_as<std::string>("Status");
    return status != nullptr && fitStatusFromText(status->get()) == FitStatus::Finished;
}

// A point the file marks Finished but which opens as not fitted is told in
// the Message view, or the user would wonder where its result went.
void tellFinishedRowsWithoutValues(const std::vector<std::string>& samples) {
    if (samples.empty()) return;
    constexpr std::size_t kNamed = 10;
    std::string names;
    for (std::size_t index = 0; index < samples.size() && index < kNamed; ++index) {
        names += (index == 0 ? "" : ", ") + printableSampleName(samples[index]);
    }
    if (samples.size() > kNamed) names += " and " + std::to_string(samples.size() - kNamed) + " more";
    std::cout << "[openProject] "
              << countedNoun(static_cast<std::int64_t>(samples.size()), "result row is", "result rows are")
              << " marked Finished without a finite Chi2, a value for every FREE parameter and finite parameter "
                 "values; opened as not fitted (Resume fits them): "
              << names << std::endl;
}

// The same file is named by the same text, however the path was written.
std::string absoluteUtf8Path(const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), ignored);
    return absolute.lexically_normal().u8string();
}

}  // namespace

void ApplicationGUI::connectProjectActions() {
    if (QAction* action = m_ui.actionOpen_File) {
        connect(action, &QAction::triggered, this,
                [this] { guarded("openProjectWithDialog", [this] { openProjectWithDialog(); }); });
    }
    if (QAction* action = m_ui.actionSave) {
        connect(action, &QAction::triggered, this, [this] { guarded("saveProject", [this] { saveProject(); }); });
    }
    if (QAction* action = m_ui.actionSave_project_as) {
        connect(action, &QAction::triggered, this, [this] { guarded("saveProjectAs", [this] { saveProjectAs(); }); });
    }
}

void ApplicationGUI::openProjectWithDialog() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Config"),
                                                      firstNonEmpty(m_settings.lastOpenFolder, m_settings.lastFolder),
                                                      kProjectFilter);
    if (!path.isEmpty()) openProject(path);
}

bool ApplicationGUI::openProject(const QString& path) {
    // A live session is an analysis too: its next batch would run on the
    // project that opening replaces.
    if (path.isEmpty() || m_analysisRunning || m_liveMode) return false;
    if (!fileExists(path)) {
        const QString reason =
            passesUndecodableName(path)
                ? QStringLiteral("Cannot open %1:\nthe name of a folder or file on this path is not valid UTF-8 "
                                 "text (shown as \uFFFD), so this program cannot reach the file. Rename that "
                                 "folder or file, or move the project into a folder whose name is valid text, and "
                                 "open it again.")
                : QStringLiteral("File not found:\n%1");
        QMessageBox::warning(this, QStringLiteral("Open Config"), reason.arg(path));
        forgetMissingRecentProject(path);
        return false;
    }
    if (!settleUnsavedWorkBeforeOpening()) return false;

    // First everything is asked and read, while the current project stays as
    // it is; then the window changes over to the new one in one step.
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    const QString projectFolder = QFileInfo(absolutePath).absolutePath();
    const std::string utf8Path = absolutePath.toStdString();
    // Taken before the file is read: should it change meanwhile, the next
    // Save asks rather than overwriting what it never read.
    const std::optional<FileStamp> openedStamp = takeFileStamp(utf8Path);

    BusyDialog busy(this, QStringLiteral("Loading file..."));
    auto config = std::make_unique<InputConfig>();
    busy.setLabel(QStringLiteral("Parsing configuration..."));
    ProjectReading reading = readProjectInItsFolder(utf8Path, projectFolder, *config);
    const QString findings = validationText(reading.report);
    if (hasError(reading.report)) busy.close();
    if (!findings.isEmpty()) warnWithFindings(this, QStringLiteral("Validation"), findings.split('\n'));
    // A file that could not be read at all would open as a default project
    // under the user's file name, and the next Save would overwrite that file
    // with defaults: keep the current project instead.
    if (fileWasUnreadable(reading.report)) return false;
    const std::vector<std::string> sampleList = sampleListOf(config.get());
    if (const std::optional<RefusedSampleName> refused = firstRefusedSampleName(sampleList, reading.rows)) {
        busy.close();
        QMessageBox::warning(this, QStringLiteral("Open Config"),
                             QStringLiteral("The sample name \"%1\" cannot be used: %2. "
                                            "Correct the name in the project file and open it again.")
                                 .arg(QString::fromStdString(printableSampleName(refused->name)),
                                      QString::fromStdString(refused->fault)));
        return false;
    }
    busy.setLabel(QStringLiteral("Rebuilding caches..."));
    // Nothing the boxes let happen may have started an analysis, but what
    // was decided before them is not taken on trust.
    if (m_analysisRunning || m_liveMode) return false;

    // From here to the views nothing runs the event loop.
    forgetRunsOfReplacedProject();
    // A project names its spectra, reference files and formats relative to
    // its own folder: that folder is the current one while the project is open.
    QDir::setCurrent(projectFolder);
    if (m_repository) m_repository->clear();
    m_positionCache.clear();
    m_measuredSpectrumCache.clear();
    forgetSpectrumProblems();
    m_heatmapCache.clear();
    m_heatmapBounds = QRectF();
    m_rescaleHeatmaps = true;
    m_rescaleFitStatus = true;
    m_rescaleSpectrum = m_rescaleDepthProfile = true;
    m_heatmapSampleCount = 0;
    m_fitStatusSampleCount = 0;
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_simulatedSpectraCache.clear();
    }

    m_config = std::move(config);
    m_rowsAsRead.clear();
    m_rowsWithoutSample.clear();
    forgetPointSimulations();
    if (m_repository) {
        std::vector<std::string> finishedWithoutValues;
        // Every row is kept, also of samples the list no longer names: the
        // next Save writes them again instead of erasing them.
        for (auto& [sample, entry] : reading.rows) {
            if (sample.empty()) {
                // No point holds it; the saves write it back.
                m_rowsWithoutSample.push_back(std::move(entry.fileRow));
                continue;
            }
            const auto [x, y] = samplePosition(sample);
            entry.x = x;
            entry.y = y;
            // A row that is no result gives its point no value, whatever the
            // file holds for it (another program, an edit): the point shows
            // what the window's own runs leave. That row, and a result's row
            // that holds more than its entry writes, is kept aside for the
            // saves, which write it as read while no fit of the point ended.
            const bool result = hasFittedValues(entry);
            std::shared_ptr<const toml::table> fileRow = std::move(entry.fileRow);
            if (!result && fileRow && markedFinished(*fileRow)) finishedWithoutValues.push_back(sample);
            // Stored first, the entry takes its position in place; the other
            // way round the store would make an empty entry to replace.
            m_repository->addOrUpdate(sample, std::move(entry));
            m_repository->setPosition(sample, x, y);
            const auto stored = m_repository->get(sample);
            const std::uint64_t sequence = stored && *stored ? (*stored)->sequence : 0;
            if (fileRow) {
                m_rowsAsRead[sample] = RowAsRead{sequence, std::move(fileRow)};
            } else {
                m_rowsAsRead.erase(sample);
            }
        }
        m_repository->snapshot();
        tellFinishedRowsWithoutValues(finishedWithoutValues);
    }
    reading.rows.clear();
    updateSampleCounts();
    rebuildLayerModel();
    if (m_layerModel && m_repository) {
        const ResultRepository::Snapshot snapshot = m_repository->snapshot();
        // The store lays a sample's parameters over the base ones itself; names
        // the model does not know change nothing in the stack. A point without
        // a finished fit has no stack of its own.
        for (const auto& [sample, entry] : *snapshot) {
            if (!hasFittedValues(*entry)) continue;
            m_repository->updateLayerCache(sample, entry->parameters, *m_layerModel, m_layerStartValues);
        }
    }
    m_projectPath = utf8Path;
    m_exportFolder.clear();
    // The new project is its file as read.
    m_resultsUnsaved = false;
    m_projectFileOnDisk.reset();
    if (openedStamp) m_projectFileOnDisk = KnownProjectFile{absoluteUtf8Path(utf8Path), *openedStamp};
    // What the status line said was of the previous project's run.
    resetRunStatusTexts();
    const QFileInfo file(absolutePath);
    m_settings.lastOpenFolder = file.absolutePath().toStdString();
    m_settings.lastFolder = m_settings.lastOpenFolder;
    addRecentProject(file.absoluteFilePath());

    // The views of the new project; a box they show (a spectrum that cannot
    // be read, say) finds the project complete.
    busy.close();
    showOpenedProject();
    return true;
}

void ApplicationGUI::forgetRunsOfReplacedProject() {
    // An export of the old project's run still tells where it saved, but
    // the status line is the new project's.
    takeStatusLine();
    // A run that ended may still owe its completion and reports, and its
    // solver reads the store about to be emptied.
    if (m_worker.joinable()) m_worker.join();
    m_solver.reset();
    ++m_runId;
    m_progressMailbox.discard();
    discardResultUpdates();
}

void ApplicationGUI::showOpenedProject() {
    updateWindowTitle();
    // The opened list's share, counted as a run counts it.
    updateProgressBar();
    if (QSlider* depth = m_ui.horizontalSlider; depth && m_repository && m_repository->getMaxDepth() > 0.0) {
        depth->setRange(0, 100);
        depth->setSingleStep(1);
        depth->setPageStep(5);
        updateDepthSliderToolTip(m_repository->getMedianDepth());
        depth->setValue(0);
    }
    populateQuantitySelector();
    populateMethodSelector();
    reloadSampleList();
    // Writing the list back into the project counted as an edit; the project
    // is still its file as read.
    m_modified = false;
    updateWindowTitle();

    if (isFitStatusView()) updateFitStatusMap();
    updatePieChart(QString());
    const QString viewerMode = m_ui.comboBox ? m_ui.comboBox->currentText() : QString();
    const QString viewType = m_ui.comboBox_viewtype ? m_ui.comboBox_viewtype->currentText() : QString();
    if (!viewerMode.isEmpty() || !viewType.isEmpty()) switchView(viewerMode.toStdString(), viewType.toStdString());
}

void ApplicationGUI::openProjectLater(const QString& path) {
    QTimer::singleShot(0, this, [this, path] { guarded("openProject", [this, &path] { openProject(path); }); });
}

void ApplicationGUI::forgetMissingRecentProject(const QString& path) {
    if (m_settings.recentProjects.empty()) return;
    const QString missing = QFileInfo(path).absoluteFilePath().toLower();
    auto& recent = m_settings.recentProjects;
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [&](const std::string& entry) {
                                    return QString::fromStdString(entry).toLower() == missing;
                                }),
                 recent.end());
    // The preferences rebuild an empty list from the last project on the next
    // start, which would bring the missing file back.
    if (QString::fromStdString(m_settings.lastProject).toLower() == missing) m_settings.lastProject.clear();
    updateRecentProjectsMenu();
    const ApplicationSettings copy = m_settings;
    copy.save();
}

bool ApplicationGUI::projectIsUntitled() const { return m_projectPath.empty() || m_projectPath == "Untitled"; }

bool ApplicationGUI::saveProject() {
    if (!m_config) return false;
    const std::optional<SaveTarget> target = askSaveTarget(projectIsUntitled());
    return target && saveProjectTo(*target);
}

void ApplicationGUI::saveProjectAs() {
    if (!m_config) return;
    if (const std::optional<SaveTarget> target = askSaveTarget(true)) saveProjectTo(*target);
}

std::optional<ApplicationGUI::SaveTarget> ApplicationGUI::askSaveTarget(bool chooseName) {
    SaveTarget target;
    if (chooseName) {
        // A project with a file starts beside it, not where another project was saved.
        const QString start = projectIsUntitled()
                                  ? firstNonEmpty(m_settings.lastSaveFolder, m_settings.lastFolder)
                                  : QFileInfo(QString::fromStdString(m_projectPath)).absolutePath();
        const QString path =
            chooseFileToWrite(this, QStringLiteral("Save Config"), start, kProjectFilter, QStringLiteral("dorv"));
        if (path.isEmpty()) return std::nullopt;
        target.path = path.toStdString();
        target.namesProject = true;
    } else {
        target.path = m_projectPath;
    }
    if (!mayOverwriteProjectFile(target.path)) return std::nullopt;
    return target;
}

bool ApplicationGUI::saveProjectTo(const SaveTarget& target) {
    const bool saved = writeProjectTo(target.path);
    if (saved) {
        // Save As names the project only once it has written its file.
        if (target.namesProject) m_projectPath = target.path;
        const QFileInfo file(QString::fromStdString(target.path));
        m_settings.lastSaveFolder = file.absolutePath().toStdString();
        m_settings.lastFolder = m_settings.lastSaveFolder;
        addRecentProject(file.absoluteFilePath());
    }
    updateWindowTitle();
    if (saved && target.namesProject) carryParserDefinitionsTo(QFileInfo(QString::fromStdString(target.path)).absolutePath());
    return saved;
}

bool ApplicationGUI::writeProjectTo(const std::string& path) {
    BusyDialog busy(this, QStringLiteral("Saving project..."));
    QString failure;
    try {
        const toml::table config = m_config->toTomlTable();
        const toml::table besideConfig = m_config->tablesBesideConfig();
        const std::string reason = writeProjectFile(path, &config, projectFileRows(), &besideConfig);
        if (!reason.empty()) {
            failure = QStringLiteral("Could not save the project to %1: %2")
                          .arg(QString::fromStdString(path), QString::fromStdString(reason));
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    busy.close();
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Save Failed"), failure);
        return false;
    }
    m_modified = false;
    m_resultsUnsaved = false;
    m_projectFileOnDisk.reset();
    if (const std::optional<FileStamp> written = takeFileStamp(path)) {
        m_projectFileOnDisk = KnownProjectFile{absoluteUtf8Path(path), *written};
    }
    return true;
}

void ApplicationGUI::carryParserDefinitionsTo(const QString& folder) {
    // The file names its spectra, reference files and result folder so that
    // they resolve from its folder; its parser definitions are found by id
    // in the folders around the project, so those it reads with go along.
    std::error_code noCurrentFolder;
    const std::filesystem::path from = std::filesystem::current_path(noCurrentFolder);
    if (noCurrentFolder) return;
    // The parser definitions the project's methods read their spectra with.
    std::vector<std::string> ids;
    for (const auto& [method, id] : methodParserIds(*m_config)) ids.push_back(id);
    const CarriedDefinitions carried = carryParserDefinitions(ids, from, std::filesystem::u8path(folder.toStdString()));
    if (!carried.copied.empty()) {
        QStringList names;
        for (const std::filesystem::path& copy : carried.copied) names << QString::fromStdString(copy.filename().u8string());
        tellInStatusLine(QStringLiteral("Project saved; the parser definitions it reads with were copied into %1: %2.")
                             .arg(QString::fromStdString((carried.copied.front().parent_path()).u8string()),
                                  names.join(QStringLiteral(", "))));
    }
    if (carried.notCarried.empty()) return;
    QStringList lines;
    for (const std::string& line : carried.notCarried) lines << QString::fromStdString(line);
    QMessageBox::warning(this, QStringLiteral("Save project as"),
                         QStringLiteral("The project was saved to %1, but not every parser definition it reads "
                                        "with goes with it:\n%2")
                             .arg(folder, lines.join('\n')));
}

bool ApplicationGUI::mayOverwriteProjectFile(const std::string& path) {
    if (!m_projectFileOnDisk || m_projectFileOnDisk->path != absoluteUtf8Path(path)) return true;
    if (fileChangedSince(path, m_projectFileOnDisk->stamp) != FileChange::Changed) return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Project Changed on Disk"),
                    QStringLiteral("The project file\n%1\nwas changed by another window or program since this "
                                   "window opened or last saved it.\nOverwrite it? What the other side wrote "
                                   "into it will be lost.")
                        .arg(QString::fromStdString(path)),
                    QMessageBox::Cancel, this);
    QPushButton* overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == overwrite;
}

UnsavedWork ApplicationGUI::unsavedWork() const {
    return UnsavedWork(m_modified, m_resultsUnsaved);
}

bool ApplicationGUI::settleUnsavedWorkBeforeOpening() {
    const UnsavedWork work = unsavedWork();
    if (!work.any()) return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
                    QString::fromStdString(work.summary(projectDisplayName().toStdString())) +
                        QStringLiteral("\nSave them before opening another project?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    const int answer = box.exec();
    const UnsavedChoice choice = answer == QMessageBox::Save      ? UnsavedChoice::Save
                                 : answer == QMessageBox::Discard ? UnsavedChoice::Discard
                                                                  : UnsavedChoice::Cancel;
    return mayDropUnsavedWork(choice, [this] { return saveBeforeDroppingProject(); });
}

UnsavedChoice ApplicationGUI::askBeforeDroppingProject(QMessageBox& box, const QString& yesDrops) {
    const UnsavedWork work = unsavedWork();
    if (!work.any()) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? UnsavedChoice::Discard : UnsavedChoice::Cancel;
    }
    box.setInformativeText(QString::fromStdString(work.summary(projectDisplayName().toStdString())) +
                           QStringLiteral("\nSave saves them first; ") + yesDrops);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::No);
    const int answer = box.exec();
    return answer == QMessageBox::Save  ? UnsavedChoice::Save
           : answer == QMessageBox::Yes ? UnsavedChoice::Discard
                                        : UnsavedChoice::Cancel;
}

bool ApplicationGUI::saveBeforeDroppingProject() {
    if (!m_config) return false;
    // Every question of the save first: a Cancel among them leaves the run
    // and the live session going, as if the step had not been taken.
    const std::optional<SaveTarget> target = askSaveTarget(projectIsUntitled());
    if (!target) return false;
    // The abort applies the run's end, which gives the points it cut off
    // their earlier results back: the file must not hold them half fitted.
    if (m_analysisRunning || m_liveMode) abortAnalysis();
    return saveProjectTo(*target);
}

std::vector<ResultRow> ApplicationGUI::collectFinishedResults() const {
    if (!m_repository) return {};
    const ResultRepository::Snapshot snapshot = m_repository->snapshot();
    // A point that a run fits holds its newest finished result until a new
    // fit of it ends: the file is what the window holds, not the run's queue.
    HeldResults held;
    held.reserve(m_heldResults.size());
    for (const auto& [sample, result] : m_heldResults) held.emplace(sample, result.entry);
    return heldResultRows(snapshot.get(), sampleListOf(m_config.get()), held, m_rowsAsRead);
}

std::vector<ResultRow> ApplicationGUI::projectFileRows() const {
    std::vector<ResultRow> rows = collectFinishedResults();
    rows.reserve(rows.size() + m_rowsWithoutSample.size());
    for (const auto& row : m_rowsWithoutSample) rows.emplace_back(std::string(), RowEntry(ResultEntry(), row));
    return rows;
}

toml::table ApplicationGUI::makeBatchResultTable(const std::string& sample, const ResultEntry& entry) const {
    return batchResultTable(sample, entry);
}

toml::array ApplicationGUI::makeBatchResultsArray(const std::vector<ResultRow>& rows) const {
    return batchResultsArray(rows);
}

bool ApplicationGUI::writeResultsFile(const std::string& path, const std::vector<ResultRow>& rows,
                                      const toml::table* config) const {
    return writeProjectFile(path, config, rows).empty();
}

std::string ApplicationGUI::configFingerprint(const InputConfig& config) const {
    return configurationFingerprint(config);
}

void ApplicationGUI::addRecentProject(const QString& path) {
    if (path.isEmpty()) return;
    const std::string absolute = QFileInfo(path).absoluteFilePath().toStdString();
    pushRecentProject(m_settings.recentProjects, absolute);
    m_settings.lastProject = absolute;
    updateRecentProjectsMenu();
    const ApplicationSettings copy = m_settings;
    copy.save();
}

void ApplicationGUI::updateRecentProjectsMenu() {
    QAction* recentAction = m_ui.actionRecent_Project;
    if (!recentAction) return;
    if (!m_recentMenu) {
        m_recentMenu = new QMenu(this);
        recentAction->setMenu(m_recentMenu);
    }
    m_recentMenu->clear();
    if (m_settings.recentProjects.empty()) {
        recentAction->setEnabled(false);
        m_recentMenu->addAction(QStringLiteral("(No recent projects)"))->setEnabled(false);
        return;
    }
    // A recent project opens as Files > Open does, so it is offered when Open is.
    recentAction->setEnabled(!m_ui.actionOpen_File || m_ui.actionOpen_File->isEnabled());
    for (const std::string& entry : m_settings.recentProjects) {
        const QString path = QString::fromStdString(entry);
        const QString fileName = QFileInfo(path).fileName();
        QAction* item = m_recentMenu->addAction(fileName.isEmpty() ? path : fileName);
        item->setToolTip(path);
        connect(item, &QAction::triggered, this,
                [this, path] { guarded("openProject", [this, &path] { openProject(path); }); });
    }
}

}  // namespace dorvane
