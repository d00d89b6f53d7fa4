#pragma once

#include "config/ParameterEntry.h"
#include "core/FitStatus.h"
#include "core/LayerParameters.h"
#include "core/MethodSpectra.h"
#include "core/ResultEntry.h"
#include "core/StandardStreamRedirect.h"
#include "gui/analysis/CalculationsInFlight.h"
#include "gui/analysis/HeatMapPlanning.h"
#include "gui/analysis/HeatRequest.h"
#include "gui/analysis/HeatResult.h"
#include "gui/analysis/HeatmapGeneration.h"
#include "gui/analysis/LiveFolderScan.h"
#include "gui/analysis/MeasuredSpectrumCache.h"
#include "gui/analysis/PointSpectra.h"
#include "gui/analysis/PointSpectrumSimulations.h"
#include "gui/analysis/ResultExportJob.h"
#include "gui/analysis/ResultUpdate.h"
#include "gui/analysis/SpectraOrigin.h"
#include "gui/analysis/ViewerSettingsDialog.h"
#include "gui/analysis/RunEndNotices.h"
#include "gui/analysis/RunEndSummary.h"
#include "gui/analysis/RunEntryTally.h"
#include "gui/analysis/RunPlanning.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/ArrivalGate.h"
#include "gui/shell/FileStamp.h"
#include "gui/shell/GuardedCall.h"
#include "gui/shell/GuiMailbox.h"
#include "gui/shell/ListingBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/ProjectFile.h"
#include "gui/shell/SamplePositionRules.h"
#include "gui/shell/UnsavedWork.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QCloseEvent;
class QColor;
class QDialog;
class QPlainTextEdit;
class QPoint;
class QGridLayout;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMessageBox;
class QScrollArea;
class QShortcut;
class QSplitter;
class QTimer;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotLegendItem;
class QwtScaleWidget;
class QwtSymbol;

// The one plot component of every view (global namespace, built by the views).
class PlotWidget;

namespace dorvane {

class BatchIBASolver;
class InputConfig;
class LayerModel;
class ResultRepository;
class SettingsDialog;
class ShownSamples;
class SimulationInputs;
struct SampleChi2Outcome;

// The main window and the central object of the desktop program. It owns the
// current project (configuration, result store, layer model), the batch
// solver and its analysis thread, the window's copy of the preferences, the
// plots and the views' caches. It declares no signals or slots: connections
// bind member functions or function objects directly, each through guarded()
// so that no exception leaves a Qt entry point; what arrives on its own (a
// run's reports and end, a live scan, a finished export or gridding) goes
// through admitArrival, which holds it while a box, dialog or menu is open.
//
// Member functions are defined per area in files of their own beside this
// class (ApplicationGUI<Area>.cpp, in gui/shell/ or gui/analysis/).
class ApplicationGUI : public QMainWindow {
    Q_OBJECT

public:
    // One sample point as a map view shows it; hover and clicks search these.
    struct MapSamplePoint {
        QString name;
        double x = 0.0;
        double y = 0.0;
    };

    ApplicationGUI(const QString& baseDir, const ApplicationSettings& settings, QWidget* parent = nullptr);
    ~ApplicationGUI() override;

    ApplicationGUI(const ApplicationGUI&) = delete;
    ApplicationGUI& operator=(const ApplicationGUI&) = delete;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // ---- Shell: start-up, lifecycle and failure reporting (ApplicationGUI.cpp)
    // Runs `action`; an exception is shown in a warning box and written to the
    // log view instead of leaving a slot, event handler or timer callback.
    template <typename Action>
    bool guarded(const char* where, Action&& action) noexcept {
        return runGuarded(this, m_ui.textEdit_status, where, std::forward<Action>(action));
    }
    // Lets what arrives on its own into the window through m_arrivalGate:
    // at once, or once the boxes, dialogs and menus open now are closed.
    template <typename Apply>
    void admitArrival(const char* kind, ArrivalGate::Repeats repeats, const char* where, Apply apply) {
        m_arrivalGate.admit(kind, repeats, [this, where, apply = std::move(apply)]() mutable { guarded(where, apply); });
    }
    // The kinds of arrival, as the gate tells them apart.
    static constexpr const char* kLiveScanArrival = "live scan";
    static constexpr const char* kLiveStatusArrival = "live status";
    static constexpr const char* kResultFlushArrival = "result flush";
    static constexpr const char* kFlushSliceArrival = "result flush slice";
    static constexpr const char* kRunEndArrival = "run end";
    static constexpr const char* kStatusTickArrival = "status tick";
    static constexpr const char* kAutosaveArrival = "autosave";
    static constexpr const char* kHeatmapsComputedArrival = "heat maps computed";
    static constexpr const char* kResultExportArrival = "result export";
    static constexpr const char* kSpectrumReadArrival = "spectrum read aside";
    static constexpr const char* kSpectrumProblemArrival = "spectrum problem";
    static constexpr const char* kPointSimulatedArrival = "point spectra simulated";
    // Copies the check boxes, grid actions and interpolation into m_settings.
    void storeWidgetStatesInPreferences();
    // Saves m_settings; a failure is shown in a warning box naming the file.
    bool savePreferences();
    void writeMessageLogIfRequested();
    // Shrinks the window, its frame included, to the part of its screen that
    // windows may take, and moves it into that part.
    void fitIntoScreen();

    // ---- Shell: console log view (ApplicationGUILog.cpp)
    void installConsoleRedirect();
    void removeConsoleRedirect();

    // ---- Shell: actions, menus and shortcuts (ApplicationGUIActions.cpp)
    void connectActions();
    void connectToolButtons();
    void onMLSettings();
    void onDarkModeToggled(bool on);
    void onDepthInNmToggled(bool on);
    void onDataPointIndicatorChanged();
    void onShowChannelGridToggled(bool on);
    void onShowCountGridToggled(bool on);
    void onShowDepthGridToggled(bool on);
    void onShowConcentrationGridToggled(bool on);
    void onLiveShowChanged();
    void setWindowScaling();
    void toggleFitStatusView();

    // ---- Projects and recent projects (ApplicationGUIProjects.cpp)
    // Public: main, the recent-projects menu and the exports open and write projects.
public:
    void openProjectWithDialog();
    bool openProject(const QString& path);
    // Opens the project once the event loop runs (a zero-delay timer), as the
    // window's start-up does for a project named on the command line.
    void openProjectLater(const QString& path);
    // True once the project is in its file; false when the save failed or
    // the user cancelled it.
    bool saveProject();
    void saveProjectAs();
    // The rows of the points whose fits ended (heldResultRows), the opened
    // file's untouched rows as it has them: what a run's export writes.
    std::vector<ResultRow> collectFinishedResults() const;
    // The rows a save writes into the project's file: collectFinishedResults,
    // then the opened file's rows that name no sample, as read.
    std::vector<ResultRow> projectFileRows() const;
    toml::table makeBatchResultTable(const std::string& sample, const ResultEntry& entry) const;
    toml::array makeBatchResultsArray(const std::vector<ResultRow>& rows) const;
    bool writeResultsFile(const std::string& path, const std::vector<ResultRow>& rows,
                          const toml::table* config) const;
    std::string configFingerprint(const InputConfig& config) const;
    void addRecentProject(const QString& path);
    void updateRecentProjectsMenu();

private:
    void connectProjectActions();
    // True while the project has no file of its own yet (a new or cleared one).
    bool projectIsUntitled() const;
    // Opening and Clear Project let go of the project's runs: the ended run's
    // completion and reports are dropped, its solver deleted, and the status
    // line is the new project's. No run may be going.
    void forgetRunsOfReplacedProject();
    // The views, title and progress of a project that openProject has just
    // put in place.
    void showOpenedProject();
    // Where a save writes, once the user answered every question of it.
    struct SaveTarget {
        std::string path;           // UTF-8
        bool namesProject = false;  // Save As: the project takes this name once written
    };
    // Asks what a save needs to know: the file (chooseName: as Save As
    // does), and whether to overwrite a project file someone else changed.
    // Nothing when the user cancelled any of it.
    std::optional<SaveTarget> askSaveTarget(bool chooseName);
    // Writes the project there and names it, asking nothing more; true when written.
    bool saveProjectTo(const SaveTarget& target);
    // Writes the project to a UTF-8 path; a failure is shown in a warning box
    // and leaves the window's state as it was. True when the file was written.
    bool writeProjectTo(const std::string& path);
    void forgetMissingRecentProject(const QString& path);
    // Asks before a save replaces the project's own file that someone else
    // changed since this window opened or last saved it; true to go on.
    bool mayOverwriteProjectFile(const std::string& path);
    // After the project was saved into `folder`: the parser definitions it
    // reads with are found from there too, copied where they are not; a
    // box names what could not be.
    void carryParserDefinitionsTo(const QString& folder);
    UnsavedWork unsavedWork() const;
    // Asks what to do with unsaved work before another project is opened;
    // true when the opening may go on.
    bool settleUnsavedWorkBeforeOpening();
    // Runs a box whose Yes drops the project (quit, Clear Project) and No
    // keeps it; with unsaved work the box also offers Save and says what Yes
    // would lose (yesDrops: what Yes does, e.g. "Yes quits without saving them.").
    UnsavedChoice askBeforeDroppingProject(QMessageBox& box, const QString& yesDrops);
    // The Save answer of those questions: what Files > Save does. Once its
    // own questions are answered, a run or live session still going is ended,
    // so that the file holds all of it; a Cancel leaves them going.
    bool saveBeforeDroppingProject();

    // The project file as this window last read or wrote it.
    struct KnownProjectFile {
        std::string path;  // UTF-8, absolute
        FileStamp stamp;
    };
    std::optional<KnownProjectFile> m_projectFileOnDisk;
    // Whoever last took the status line to tell of itself: a run or live
    // session that started, an export that began, a project opened or
    // cleared, a step of the user's that ended. Work that ends later (an
    // export) writes the line only while what took it for that work still
    // holds it, so news of an earlier run never covers a later one's.
    std::uint64_t m_statusLineHolder = 0;
    std::uint64_t takeStatusLine() { return ++m_statusLineHolder; }
    bool holdsStatusLine(std::uint64_t holder) const { return holder == m_statusLineHolder; }
    // Shows in the status line what a step of the user's ended with; the line is that step's now.
    void tellInStatusLine(const QString& text);
    // Results stored since the project was opened or saved, by a run, a live
    // session or a single-sample evaluation.
    bool m_resultsUnsaved = false;
    // The opened file's rows of fits that did not finish, and of results
    // that hold more than their entries write, as the file has them: the
    // store holds the entries, and saves write the rows back as read while
    // no fit of the point has ended since.
    RowsAsRead m_rowsAsRead;
    // The opened file's rows that name no sample, as the file has them.
    std::vector<std::shared_ptr<const toml::table>> m_rowsWithoutSample;
    // The fitted points whose simulated spectra the viewer has worked out
    // on the pool, as a point is shown without them (a project file keeps
    // none) or with spectra that no longer stand, and those whose
    // calculation failed.
    PointSpectrumSimulations m_pointSimulations;
    // The calculations handed to the pool (the shown point's, Calculate
    // Spectrum, Export states), each with copies of its own: opening and
    // clearing call them off, and closing calls them off and waits for
    // them, so none outlives the window.
    CalculationsInFlight m_calculations;
    // The project as what simulated spectra are made of: new on every open,
    // Clear Project and Clear Results, whatever the project's name.
    std::uint64_t m_projectIdentity = 0;
    // A new project or store, of the project's settings as they are now:
    // every calculation of the one before is called off, and what failed is
    // of the one before.
    void forgetPointSimulations();
    // What a point's simulation reads of the project's settings, as they are now.
    std::shared_ptr<const SimulationInputs> m_simulationInputs;
    // Takes what the project's settings give a simulation after they were
    // replaced or changed; the shown point's calculation in flight made of
    // other inputs is called off.
    void noteSimulationSettings();
    // What spectra of the point must be made of to stand now: this project,
    // the point, what its simulation reads with its stored values (none
    // without a result) and the settings of now, and element spectra when
    // "Elemental Spectra" asks for them.
    SpectraOrigin spectraWantedFor(const std::string& sample) const;
    // The one gate of simulated spectra that come from the pool (the shown
    // point's calculation, Calculate Spectrum, a run's and Fit Samples'
    // reports): kept for their point while they serve what is wanted of it
    // now, dropped otherwise. True when kept.
    bool keepPointSpectra(PointSpectra made);
    // The spectrum viewer's last draw showed the measured spectrum of a file
    // that is read at once (not one read aside for its size).
    bool m_measuredSpectrumDrawnAtOnce = false;

    // ---- Sample list, model state and sample positions (ApplicationGUISamples.cpp)
public:
    void setSampleList(const QStringList& names);
    void reloadSampleList();
    void writeSampleListToConfig(const QStringList& names);
    void updateSampleItemStates();
    // Counts the project's sample list from now on.
    void updateSampleCounts();
    // m_totalSamples and m_finishedSamples of the counted list, from the store.
    void recountFinishedSamples();
    void rebuildLayerModel();
    void updateParameterMap();
    void populateMethodSelector();
    void populateQuantitySelector();
    void updateWindowTitle();
    void removeAllSamples();
    void deleteSelectedSamples();
    void showSampleListContextMenu(const QPoint& pos);
    void onConfigApplied();
    std::pair<double, double> samplePosition(const std::string& name);
    std::string positioningMode() const;

private:
    // The project's name as the window title shows it.
    QString projectDisplayName() const;
    // Leaves no sample current: the list keeps its names, and the spectrum,
    // both tables (and the free-parameter count), the depth profile and the
    // maps' marker of the current sample show nothing until one is current again.
    void clearSampleViews();
    void forgetSampleViews();
    void movePositionsIfModeChanged();
    // Forgets the cached positions and moves every stored result to where
    // the positioning rule puts it now.
    void placeStoredResults();
    // The samples of the list that are not excluded: all that the maps and the pie show.
    ShownSamples shownSamples() const;

    // ---- Theme and icons (ApplicationGUITheme.cpp)
public:
    void applyPalette();
    void toggleDarkMode();
    void applyIcons(const QString& folder);

    // ---- Splitters (ApplicationGUISplitters.cpp)
    void wrapChildrenInSplitter(const QString& name, bool vertical, const std::vector<double>& ratios);
    void saveSplitterRatios();

private:
    // Construction's guarded splitter step: a failure is logged, later
    // containers keep their fixed layout and start-up goes on.
    void buildSplitters();

    // ---- Settings dialog (ApplicationGUISettings.cpp)
    // Connects both settings actions of the menus to openSettingsDialog.
    void connectSettingsActions();
    // Creates the long-lived dialog on first use, then loads it from the
    // current project and shows it modal without blocking.
    void openSettingsDialog();
    // Tests of the settings wiring and the shortcuts reach the window through this probe.
    friend class ApplicationGUISettingsProbe;

    // ---- Keyboard shortcuts (ApplicationGUIShortcuts.cpp)
    void installShortcuts();

    // ---- Analysis runs: start, progress, end, abort, live analysis
    // Start (gui/analysis/ApplicationGUIRuns.cpp)
public:
    void runAnalysis();
    std::vector<std::string> selectSamplesForRun() const;
    void fitSelectedSamples();
    void fitSamples(const QStringList& samples);
    void setRunControlsEnabled(bool enabled);
    // End and abort (gui/analysis/ApplicationGUIRuns.cpp)
    void abortAnalysis();
    // Live analysis (gui/analysis/ApplicationGUILive.cpp)
    void toggleLiveAnalysis();
    void pollLiveFolder();
    std::vector<std::string> scanSampleFiles(const QString& folder, QString* error) const;
    // Clearing (gui/analysis/ApplicationGUIClear.cpp)
    void clearProject();
    void clearResults();
    // Removes the drawn fit results (and the measured spectrum too, when asked)
    // from the spectrum plot, the maps and the pie.
    void clearDrawnResults(bool includingMeasuredSpectrum);
    // Ends live analysis; also called before the project or its results are
    // replaced, so that no poll writes the folder's files into another project.
    void stopLiveAnalysis();

private:
    void connectRunActions();
    // Why a run cannot start, as the warning box that says so.
    struct RunRefusal {
        ListingBox box;
        bool operator==(const RunRefusal& other) const { return box == other.box; }
    };
    // Starts the run; true when it started. A refusal is shown in a warning
    // box, or handed back through `refusal` when one is given.
    bool run_analysis_with_config(const InputConfig& config, const std::vector<std::string>& samples,
                                  bool temporaryConfig, std::optional<RunRefusal>* refusal = nullptr);
    // Stops the run's clocks and gives the controls back after a run that
    // could not start.
    void cancelRunStart(const QString& status);
    void analysisThreadMain(BatchIBASolver* solver, std::vector<std::string> samples, bool elementSpectra,
                            bool continuesRun, bool temporaryConfig, std::uint64_t runId);
    // The completion of a run, handed over by its analysis thread; dropped
    // when Clear Project or a newer run has replaced that run.
    struct RunEnd {
        std::uint64_t runId = 0;
        std::string errorText;
        bool temporaryConfig = false;
        // Started as the thread ended: the run is measured to here, however
        // long a box holds its end back from the window.
        QElapsedTimer threadEnded;
    };
    void onRunEnd(const RunEnd& end);
    // `runMilliseconds` is the run's length, from its start to the end of its thread.
    void onAnalysisFinished(const std::string& errorText, bool temporaryConfig, qint64 runMilliseconds);
    // The rest of the run end, once every report of the run is applied:
    // status repair, texts, controls and the end-of-run export.
    void completeRunEnd(const std::string& errorText, bool temporaryConfig, qint64 runMilliseconds);
    // Completes a run end that waited for its flush, if one does.
    void completeRunEndIfDue();
    // Takes the end of a run whose analysis thread has ended, held at the
    // gate or not yet delivered, as a step the user started takes what it
    // waits for: every report of the run is applied and the run is ended,
    // whatever box or dialog is open.
    void takeRunEnd();
    // The settings dialog's Save waits for the run's end, since a run fits with
    // the project the Save would change. When the run's analysis thread has
    // ended and only its end waits (behind the dialog itself), the Save takes
    // that end as the abort does. True when a run is still going.
    bool runGoesOnAfterTakingItsEnd();
    // The end-of-run export of the current run, at most once per run. The
    // caller's summary says what its end tells: the status line shown once
    // the export has ended, and the notice's words. The export holds the
    // results of `onlyPoints` when given, else all the project holds. True
    // when an export was scheduled, which ends with its notice box.
    bool requestEndOfRunExport(RunEndSummary end, const std::unordered_set<std::string>* onlyPoints = nullptr);
    // Shows the boxes of ended runs and sessions whose turn has come.
    void tellRunEnds();
    // What a live session has to tell at its end, taken before it is stopped.
    struct LiveSessionEnd {
        std::unordered_set<std::string> points;  // every point its folder listed
        std::int64_t waiting = 0;                 // points still waiting for a batch
        std::optional<RunRefusal> refusal;        // why the project could not fit them
    };
    LiveSessionEnd liveSessionEnd() const;
    // Says that live analysis is stopped and exports what the session found
    // and fitted; points it never fitted, since the project could not be
    // fitted, are told with the reason.
    void endLiveSession(const LiveSessionEnd& session);
    std::vector<std::string> liveMethodSuffixes(QString* error) const;
    // Hands a finished folder scan of the current live session to
    // applyLiveScan; a scan still reading, or already taken, is left alone.
    void takeLiveScan(std::shared_ptr<LiveFolderScan> scan);
    // Applies the scan that waits in m_waitingLiveScan, when it is still of
    // the current live session.
    void applyWaitingLiveScan();
    // Lists the scan's points, leaving out those the user deleted, and
    // hands the new ones to a batch; the scan is kept as the one listed.
    void applyLiveScan(const std::shared_ptr<LiveFolderScan>& shown);
    // The points the user deleted from the list during live analysis stay
    // out of it, and out of its batches, until their files change.
    void keepDeletedPointsOutOfLiveList(const std::vector<std::string>& names);
    // Hands the pending samples to a batch. A batch the project refuses
    // leaves them pending, to be taken again once the cause is gone; its
    // reason is shown once, and again only when it changes.
    void startLiveBatch();
    // Says in the message view which of the folder's files were left out,
    // once for each change in this session.
    void reportLeftOutLiveFiles(const LiveFolderScan& scan);
    // The window's test reaches the run state through this probe.
    friend class ApplicationGUIRunsProbe;
    // The hand-over test posts as the analysis thread would.
    friend class ApplicationGUIHandOverProbe;

    // Run state beyond the window's declared members.
    std::uint64_t m_runId = 0;              // the run whose completion is awaited, until it is applied
    // The status line holder the current run, or live session, took when it
    // started: its end is told after the ends of those started before it.
    std::uint64_t m_runStart = 0;
    RunEndNotices m_runEndNotices;
    bool m_tellingRunEnds = false;          // a box of tellRunEnds is open
    bool m_abortInProgress = false;         // abortAnalysis is waiting for the analysis thread
    bool m_livePollBusy = false;            // a scan is being applied (its boxes run the event loop)
    bool m_runExportRequested = false;      // the end-of-run export of this run is scheduled
    int m_endOfRunExportCount = 0;          // exports requested since start-up
    // Spectrum files still being written; a new record per live session, as
    // the scan of an earlier session may still use its own.
    std::shared_ptr<LiveFileStability> m_liveFileStability = std::make_shared<LiveFileStability>();
    LiveFileStampSource m_liveFileStamps = liveFileStamp;  // tests give their own
    LiveFolderLister m_liveFolderLister = listLiveFolder;  // tests give their own
    // What the message view last said of left-out files, and in which session.
    struct LiveLeftOutReport {
        std::uint64_t session = 0;
        LiveLeftOutFiles told;
    };
    LiveLeftOutReport m_liveLeftOutReport;
    // The folder is read on a thread of its own, one scan at a time; the scan
    // comes back whole through the mailbox, not copied. Starting the thread
    // and joining the previous one order the file states consecutive scans
    // share.
    std::thread m_liveScanThread;
    GuiMailbox<std::shared_ptr<LiveFolderScan>> m_liveScanMailbox{
        [this](std::vector<std::shared_ptr<LiveFolderScan>> scans) {
            guarded("takeLiveScan", [&] { takeLiveScan(std::move(scans.back())); });
        }};
    bool m_liveScanPending = false;
    // The newest scan of the folder, until the gate lets it in: a scan holds
    // the whole folder, so a newer one stands for the older.
    std::shared_ptr<LiveFolderScan> m_waitingLiveScan;
    std::uint64_t m_liveSession = 0;      // counts live sessions; a scan of an earlier one is dropped
    std::uint64_t m_liveScanSession = 0;  // the session the pending scan belongs to
    // The last reason this live session was told why a batch could not
    // start; cleared when a batch starts.
    std::optional<RunRefusal> m_liveToldRefusal;
    // The stamps of each sample's files when it was handed to a batch: a
    // sample whose files change afterwards is fitted again.
    std::unordered_map<std::string, std::vector<LiveFileStability::FileState>> m_liveFittedStamps;
    // The scan the sample list was last built from: a point deleted from the
    // list is remembered with the stamps its files had there.
    std::shared_ptr<const LiveFolderScan> m_liveShownScan;
    DeletedLivePoints m_liveDeletedPoints;
    struct PendingRunEnd {
        std::string errorText;
        bool temporaryConfig = false;
        qint64 runMilliseconds = 0;
    };
    // A run end waiting for the flush that applies the run's last reports.
    std::optional<PendingRunEnd> m_runEndAfterFlush;

    // ---- Progress and result updates (gui/analysis/ApplicationGUIProgress.cpp)
public:
    void onSampleProgress(ResultUpdate update);
    void queueResultUpdate(ResultUpdate update);
    // Applies the reports queued so far: the first slice at once, the rest in
    // later turns of the event loop, so that a flush of a whole map never
    // holds the GUI thread for long; the views are redrawn in a turn of its
    // own after the last slice. Reports arriving meanwhile wait for the next
    // flush.
    void flushResultUpdates();
    // Applies every queued report at once and redraws (the abort, a run end
    // with little left), then completes a run end that waited for the flush.
    void drainResultUpdates();
    // Drops every queued report unapplied, and a run end waiting for them:
    // a new run, clearing the project or the results.
    void discardResultUpdates();
    void updateRunStatus();
    void updateProgressBar();
    // The status line, elapsed time and remaining time as before any run.
    void resetRunStatusTexts();

private:
    // What the views need once the last slice of a flush is applied.
    struct FlushRedraws {
        bool applied = false;
        bool heatmap = false;
        bool currentSample = false;
    };
    // Samples per slice of a flush: some ten milliseconds of store and
    // layer-cache writes.
    static constexpr std::size_t kFlushSliceSamples = 250;

    // Marks the queued reports as the flush's.
    void beginResultFlush();
    // The zero-delay continuation: the next slice, or the redraw once every
    // report of the flush is applied.
    void continueResultFlush();
    // Applies the flush's next reports, at most maxSamples samples.
    void applyResultUpdateSlice(std::size_t maxSamples);
    // Writes one sample's report into the store and the caches; a sample
    // reported Finished then holds this result while a later fit of it goes on.
    void applyResultUpdate(const ResultUpdate& update);
    // The last report of a fit that failed or was cut off: the sample keeps
    // the finished fit it holds, or is left without any value of a fit.
    void applyUnfinishedFit(const ResultUpdate& update);
    // Redraws what the flush's applied reports changed.
    void redrawAfterResultFlush();

    // Sequence number of each sample's newest report in m_pendingUpdates;
    // the front report has m_pendingFrontSequence.
    std::unordered_map<std::string, std::uint64_t> m_pendingIndex;
    std::uint64_t m_pendingFrontSequence = 0;
    // Reports before this sequence number belong to the flush in progress;
    // equal to m_pendingFrontSequence when none is.
    std::uint64_t m_flushEndSequence = 0;
    std::size_t m_flushSliceSamples = kFlushSliceSamples;
    QTimer* m_flushSliceTimer = nullptr;  // arms continueResultFlush
    FlushRedraws m_flushRedraws;
    // Longest GUI-thread time of one step of a flush (a slice, its redraw,
    // a drain) so far, in microseconds.
    std::int64_t m_longestFlushMicroseconds = 0;

    // ---- Views: plots, spectrum viewer, depth profiles, pie chart, tables
    // Plot set-up and view switching (gui/analysis/ApplicationGUIPlots.cpp)
    void setupPlots();
    void connectViewControls();
    void switchView(const std::string& viewerMode, const std::string& rightPanelView);
    void onViewerModeChanged(const QString& mode);
    void onRightPanelViewChanged(const QString& view);
    void onDepthSliderChanged(int value);
    // Draws every view of the sample that became the list's current one,
    // whether by a click, the keys, a right-click or the window itself.
    void onSampleClicked(QListWidgetItem* item);
    void onSpectrumLogScaleChanged();
    void onDepthProfileLogScaleChanged();
    // Spectrum viewer (gui/analysis/ApplicationGUISpectrumView.cpp)
    void updateSpectrumViewer(const QString& sample, const QString& method);
    // Why the viewer cannot draw the spectrum it is asked for: `text` for its
    // frame and a box, `line` for the Message view; `file` is the spectrum
    // file at fault, or empty when no file is (the text then stands for it).
    struct SpectrumProblem {
        QString file;
        QString text;
        QString line;
    };
    // The draw of updateSpectrumViewer without its report: returns why the
    // spectrum could not be drawn, for a caller that first draws its other
    // views (reportSpectrumProblem then says it).
    SpectrumProblem drawSpectrum(const QString& sample, const QString& method);
    // The draw itself, under m_viewMutex; returns why the sample's spectrum
    // could not be drawn, to be reported once the lock is released, or
    // nothing (an empty text) when it was drawn or there is nothing to tell.
    SpectrumProblem drawSpectrumLocked(const QString& sample, const QString& method);
    // Takes the fit's curves, and the measured one with the frame's notice
    // too when asked, off the spectrum plot.
    void removeSpectrumCurves(bool measuredToo);
    // Says why the spectrum shown cannot be drawn: in the viewer's frame, in
    // the Message view once for the file, and in a box once for the file,
    // never while a run or a live session goes on.
    void reportSpectrumProblem(const SpectrumProblem& problem);
    static SpectrumProblem spectrumUnreadable(const QString& path, const QString& reason);
    // The viewer's frame says `text` instead of a spectrum; an empty text says nothing.
    void setSpectrumNoticeLocked(const QString& text);
    QString spectrumNotice() const;
    // The file was read: a later problem with it is told afresh.
    void forgetSpectrumProblem(const QString& file);
    void forgetSpectrumProblems();
    // Reads a large spectrum on a thread of its own, so that the window stays
    // responsive, and draws it when it arrives while (sample, method) is
    // still the one shown.
    void readSpectrumAside(const std::string& path, const std::string& parserId,
                           const MeasuredSpectrumCache::FileStamp& stamp, const QString& sample, const QString& method);
    struct SpectrumArrival {
        std::string path;
        std::string parserId;
        MeasuredSpectrumCache::Counts counts;  // null when the file could not be read
        std::string error;                     // why it could not
    };
    void takeSpectrumReadAside(const SpectrumArrival& arrival);
    void selectRandomMethod();
    // Gives the element curves on the plot the colours of the current theme,
    // each by its place in the drawing order, as a draw would.
    void recolourElementSpectra();
    QString methodFileSuffix(const QString& method) const;
    std::string methodFileType(const QString& method) const;
    // Depth scale and element lists (gui/analysis/ApplicationGUIDepthScale.cpp)
    void updateDepthScale();
    double configuredMassDensity() const;
    std::optional<std::pair<std::vector<double>, std::vector<double>>> layerDepthsNm(
        const std::vector<LayerParameters>& layers);
    double layerAtomicDensity(const LayerParameters& layer);
    double meanAtomicMass(const std::string& name);
    double nmToAreal(double nanometres);
    double arealToNm(double areal);
    bool ensureDepthTables();
    bool depthTablesValid() const;
    bool showsDepthInNm() const;
    QString depthAxisTitle() const;
    QString depthLabel(double areal, int precision);
    QStringList configuredElements() const;
    // Depth-profile view (gui/analysis/ApplicationGUIDepthProfile.cpp)
    void updateDepthProfilePlot(const QString& sample);
    void updateDepthSliderToolTip(double medianDepth);
    // Pie chart (gui/analysis/ApplicationGUIPie.cpp)
    void updatePieChart(const QString& sample);
    bool isBulkPieMode() const;
    // Fit Status map, sample markers and legend style (gui/analysis/ApplicationGUIFitStatus.cpp)
    void updateFitStatusMap();
    void addStatusCurve(const std::vector<double>& x, const std::vector<double>& y, const QColor& colour,
                        const QString& text);
    void updateDataPointIndicators();
    // The ringed dot of the data-point indicators on a map of that many points.
    QwtSymbol* dataPointIndicatorSymbol(std::size_t pointCount) const;
    // Dots at the points on a map, whose plot owns them.
    void attachSampleDots(QwtPlot& map, const std::vector<MapSamplePoint>& points) const;
    void updateSelectedSampleMarker(bool show);
    void styleLegend(QwtPlotLegendItem* legend);
    // Result and parameter tables (gui/analysis/ApplicationGUITables.cpp)
    std::optional<std::shared_ptr<ResultEntry>> findResult(const std::string& sample) const;
    void updateResultsTable(const QString& sample);
    std::vector<ParameterEntry> configuredParameters();
    void updateParameterTable(const QString& sample);
    // Sizes the parameter table's columns to its width, also when the window
    // or a panel changes it.
    void fitParameterColumns();
    // Gives a view's plot the colours of the current theme.
    void applyPlotTheme(PlotWidget* plot);
    // Tests of the views reach the window's state through this probe.
    friend class ApplicationGUIViewsProbe;

    // ---- Heat maps
    // Everything a finished gridding task needs to draw its maps, fixed when
    // the redraw that started the task ran.
    struct HeatDrawContext {
        bool showPoints = false;
        std::vector<MapSamplePoint> points;
        bool rescale = false;
        int plotCount = 0;
        // Where the listed points lie: the axes of every map span it.
        FinitePositionBox pointBox;
        // Positions are lengths (read from names), not grid indices.
        bool lengths = true;
    };

    // Cross-section view and gridding (gui/analysis/ApplicationGUIHeatmap.cpp)
    void updateCrossSectionHeatmap();
    void addHeatmapRequest(const QString& title, const QString& quantity, double depth, int depthStep, int index,
                           const ShownSamples& shown, const FinitePositionBox& listedBox,
                           const std::unordered_map<std::string, PositionResolution>& writtenIn,
                           std::vector<HeatRequest>& requests, std::vector<HeatResult>& ready);
    void onHeatmapComputed(int generation, const HeatDrawContext& context, const std::vector<HeatResult>& ready);
    // Asks for `count` elements when the user picks "Two elements" or "Three
    // elements", and keeps them for every redraw; no redraw asks.
    void chooseElements(int count);
    QStringList selectedElements() const;
    void connectHeatmapControls();
    bool isCrossSectionView() const;
    // Drawing and controls (gui/analysis/ApplicationGUIHeatmapDrawing.cpp)
    void drawHeatmaps(const HeatDrawContext& context, const std::vector<HeatResult>& results);
    void emptyHeatmapSlot(int slot);
    void showHeatmapNotice(int slot, const HeatDrawContext& context, const HeatResult& result);
    // Whether the maps' positions are lengths, read from the names, rather
    // than the indices of the batch positioning grid.
    bool positionsAreLengths() const;
    void attachPointIndicators(int slot, const HeatDrawContext& context);
    void updateColorBar(PlotWidget* plot, double min, double max);
    void addHeatmapMenuActions(QwtScaleWidget* colorBar);
    void editColorLimits();
    void addInterpolationMenu(QMenu* menu);
    void addInterpolationAction(QMenu* menu, const QString& text, HeatInterpolation mode);
    void setInterpolationMode(HeatInterpolation mode);
    // Shares the redraw count with the gridding tasks, which poll it to end
    // early once a newer redraw has started (m_heatmapGeneration mirrors it).
    HeatmapGeneration m_heatmapGenerations;
    friend class ApplicationGUIHeatmapProbe;

    // ---- Exports: results, workbooks, states
    // Run-end export and autosave (gui/analysis/ApplicationGUIExportResults.cpp)
    // True when the export was scheduled.
    bool scheduleResultExport(const std::string& directory, bool exportDorv, bool exportXlsx, const RunEndSummary& end,
                              const std::unordered_set<std::string>* onlyPoints = nullptr);
    // What the end of a run export reports, fixed when it was scheduled.
    struct ResultExportFinish {
        QFutureWatcher<ResultExportOutcome>* watcher = nullptr;
        RunEndSummary end;
        std::uint64_t statusHolder = 0;  // taken when the export began
    };
    ResultExportWriter m_resultExportWriter = runResultExport;  // tests give their own
    void onResultExportFinished(const ResultExportFinish& finish);
    void autosaveResults();
    std::string resultDirectory() const;
    // Where the export dialogs start: the folder last exported into for the
    // current project, else its result folder when that exists, else the
    // project's own folder, so that a folder of a project opened before is
    // not offered; a project without a file starts where the preferences say.
    QString exportStartFolder() const;
    // Depth-profile workbook (gui/analysis/ApplicationGUIExportWorkbook.cpp)
    void connectExportActions();
    void exportDepthProfilesXlsx();
    struct WorkbookExportFinish;
    void onDepthProfilesExported(const WorkbookExportFinish& finish);
    // Single-sample chi-square and state files (gui/analysis/ApplicationGUIExportStates.cpp)
    using Chi2Done = std::function<void(const SampleChi2Outcome& outcome)>;
    // The calculation is called off as every calculation of the window is;
    // `calledOff` is told instead of `done` then.
    void computeChi2ForSampleAsync(const QString& sample, const QString& progressText, bool showErrors,
                                   bool applyResult, const QString& stateFolder, Chi2Done done,
                                   std::function<void()> calledOff = {});
    struct Chi2Finish;
    void onChi2Computed(const Chi2Finish& finish);
    void calculateSelectedSampleChi2();
    // Works out on the pool the simulated spectra of the shown point when
    // its result has none, as F10 does, without changing the result; never
    // during a run or a live session. They are drawn when they arrive, if
    // the point is still shown; a calculation that fails is told once, and
    // the viewer's frame says so whenever the point is shown.
    void simulateShownPoint(const QString& sample);
    struct PointSimulated;
    void takePointSimulated(const PointSimulated& arrival);
    // The frame's notice of a shown point whose spectra could not be made.
    QString pointSimulationNotice(const QString& sample) const;
    void exportSampleStates(const QString& sample);
    struct StateExportChain;
    void exportNextSampleState(const std::shared_ptr<StateExportChain>& chain);
    // Ends a state export once every point was tried: the status line says
    // how it went, and a box names each point whose files were not all
    // written, with the reason.
    void finishStateExport(const StateExportChain& chain);
    friend class ApplicationGUIExportsProbe;

    // ---- Point exclusion (gui/analysis/ApplicationGUIExclusion.cpp)
    QStringList viewerQuantityNames() const;
    QList<QPair<QString, double>> quantityValues(const QString& quantity) const;
    ViewerSettingsDialog::SearchOutcome searchExclusionCandidates(const QString& quantity, const QString& method,
                                                                  double threshold, const QSet<QString>& excluded) const;
    void openViewerSettingsDialog();

    // ---- Tools and help: SIMNRA processes, update check, parser definitions,
    // help viewers and About (gui/shell/ApplicationGUITools.cpp, ApplicationGUIHelp.cpp)
    void connectToolActions();
    void killSimnraInstances();
    void checkForUpdate();
    bool downloadUpdate(const QString& fileId, const QString& targetPath, const QString& apiKey);
    std::pair<QString, QString> versionInfo() const;
    void openParserDefinitionsDialog();
    void refreshParserDefinitionList(QListWidget* list);
    void addParserDefinition();
    void editSelectedParserDefinition(QListWidget* list);
    void editParserDefinition(const QString& path);
    void saveParserDefinition(QPlainTextEdit* editor, QDialog* dialog, const QString& path);
    void showChangelog();
    void showShortcuts();
    void showMarkdownDocument(const QString& title, const QString& fileName);
    void openDocumentation();
    void showAbout();
    friend class ApplicationGUIToolsProbe;

    // ---- Canvas events and hover markers (gui/analysis/ApplicationGUICanvasEvents.cpp)
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool handleWatchedEvent(QObject* watched, QEvent* event);
    bool isFitStatusView() const;
    void showFitStatusHover(const QPoint& canvasPosition);
    bool toggleLegendItemAt(QwtPlot* plot, QwtPlotLegendItem* legend, const QPoint& canvasPosition);

    // ---- Data members, in this order (initialisation and destruction follow it)
    // Built first and destroyed last of the members: every mailbox and
    // watcher below hands what it receives to it.
    ArrivalGate m_arrivalGate;
    int m_heatmapGeneration = 0;
    QFutureWatcher<std::vector<HeatResult>> m_heatmapWatcher;
    MainWindow m_ui;
    std::optional<StandardStreamRedirect> m_consoleRedirect;
    PlotWidget* m_spectrumPlot = nullptr;  // owned by its parent widget
    QwtPlotCurve* m_dataCurve = nullptr;   // owned: the measured spectrum
    QMap<QString, PlotWidget*> m_views;
    QScrollArea* m_heatmapScrollArea = nullptr;
    QWidget* m_heatmapContainer = nullptr;
    QGridLayout* m_heatmapGrid = nullptr;
    // Each map's plot owns its sample dots and selected-sample ring
    // (SampleDotsCurve, SelectedSampleRing): they are found through it.
    QList<QPointer<PlotWidget>> m_heatmapPlots;
    QString m_selectedSample;
    // The elements of the last "Two elements" / "Three elements" pick, kept
    // for every redraw and another project opened, until the user picks
    // again or clears the project.
    QStringList m_chosenElements;
    QList<PlotWidget*> m_plotWidgets;
    QList<QwtPlotCurve*> m_depthProfileCurves;
    QList<QwtPlotCurve*> m_elementSpectrumCurves;
    QwtPlot* m_piePlot = nullptr;
    QwtPlotLegendItem* m_spectrumLegend = nullptr;
    QwtPlotLegendItem* m_depthProfileLegend = nullptr;
    QVector<QPointF> m_fitStatusPoints;
    MeasuredSpectrumCache m_measuredSpectrumCache;
    // What the Message view was told of each spectrum file the viewer could
    // not draw, and the files whose box the user saw: the redraws of the
    // same file (the result flush, say) repeat neither, until it is read.
    QHash<QString, QString> m_spectrumProblemsTold;
    QSet<QString> m_spectrumProblemsAsked;
    // The spectra being read aside, by cache key, each once at a time; the
    // reading thread hands its counts over through the mailbox and ends.
    struct SpectrumReadAside {
        MeasuredSpectrumCache::FileStamp stamp;
        QString sample;
        QString method;
        std::thread reader;
    };
    std::unordered_map<std::string, SpectrumReadAside> m_spectrumReadsAside;
    GuiMailbox<SpectrumArrival> m_spectrumMailbox{[this](std::vector<SpectrumArrival> arrivals) {
        for (SpectrumArrival& arrival : arrivals) {
            admitArrival(kSpectrumReadArrival, ArrivalGate::Repeats::EachApplied, "takeSpectrumReadAside",
                         [this, arrival = std::move(arrival)] { takeSpectrumReadAside(arrival); });
        }
    }};
    bool m_shownBefore = false;  // fitted into its screen when first shown
    bool m_darkMode = true;
    QMap<QString, QSplitter*> m_splitters;
    ApplicationSettings m_settings;
    std::optional<double> m_heatmapColorMin;
    std::optional<double> m_heatmapColorMax;
    QList<QPointer<QwtScaleWidget>> m_colorBarWidgets;
    // A child of the window, so Qt's parent tree deletes it with the window.
    SettingsDialog* m_settingsDialog = nullptr;
    std::unique_ptr<InputConfig> m_config;
    std::unique_ptr<InputConfig> m_tempConfig;
    std::unique_ptr<ResultRepository> m_repository;
    std::unique_ptr<LayerModel> m_layerModel;  // null while the layers cannot be built
    // The model's values as the project's layers give them, which every
    // sample's stack is built on. The model itself holds the values of the
    // sample whose stack it built last, and they must not reach another's.
    std::unordered_map<std::string, double> m_layerStartValues;
    std::unique_ptr<BatchIBASolver> m_solver;
    std::string m_solverConfigKey;
    // The live session of the last batch started, none after a run: a live
    // session's batches are one run, which tells its notices once.
    std::optional<std::uint64_t> m_lastBatchLiveSession;
    QwtPlotCurve* m_simulatedCurve = nullptr;  // owned
    std::vector<std::string> m_resultTableMethods;
    // The simulated spectra each point's result has, with the settings they
    // were made with; those of other settings than the project's now are
    // kept but no longer drawn.
    std::unordered_map<std::string, PointSpectra> m_simulatedSpectraCache;
    std::unordered_map<std::string, std::string> m_parameterMap;  // name -> "FREE" / "FIXED"
    std::unordered_map<std::string, HeatResult> m_heatmapCache;
    bool m_rescaleHeatmaps = false;
    bool m_rescaleFitStatus = false;
    bool m_rescaleSpectrum = false;
    bool m_rescaleDepthProfile = false;
    std::uint64_t m_heatmapSampleCount = 0;
    int m_fitStatusSampleCount = 0;
    // Where the sample lies and the resolution its position is written in
    // (0 on the grid of Batch positioning, whose positions are exact).
    const SamplePlace& samplePlace(const std::string& name);
    std::unordered_map<std::string, SamplePlace> m_positionCache;
    // The resolutions the maps' points are written in, as listedResolutions
    // finds them for the points a redraw places: the same names at the same
    // places give the same ones, so a redraw for another depth or quantity
    // takes them from the last one.
    struct ListedWriting {
        std::vector<std::string> names;
        std::vector<SamplePlace> places;
        std::vector<PositionResolution> resolutions;  // of names, in order
        std::unordered_map<std::string, PositionResolution> byName;
    };
    ListedWriting m_listedWriting;
    std::string m_positioningModeBeforeEdit;
    std::mutex m_cacheMutex;  // guards the simulated-spectra cache
    QMutex m_viewMutex;       // held for every whole view redraw
    std::deque<ResultUpdate> m_pendingUpdates;
    QTimer* m_flushTimer = nullptr;
    QTimer* m_autosaveTimer = nullptr;
    QTimer* m_liveTimer = nullptr;
    QMenu* m_recentMenu = nullptr;
    HeatInterpolation m_interpolationMode = HeatInterpolation::Linear;
    int m_upsamplingFactor = 3;
    bool m_liveMode = false;
    QString m_liveFolder;
    std::unordered_set<std::string> m_liveKnownSamples;
    std::unordered_set<std::string> m_livePendingSamples;
    // Every point the folder listed in this live session: its export holds them.
    std::unordered_set<std::string> m_liveSessionPoints;
    std::string m_projectPath = "Untitled";
    // The folder the user last exported into while the current project is
    // open; emptied when another project replaces it.
    QString m_exportFolder;
    QList<QShortcut*> m_shortcuts;  // owned; rebuilt by installShortcuts
    QString m_previousViewerMode;
    bool m_modified = false;
    QString m_iconDir;
    bool m_analysisRunning = false;
    bool m_abortRequested = false;
    bool m_depthInNm = false;
    double m_massDensity = -1.0;
    std::vector<double> m_depthArealDensities;
    std::vector<double> m_depthNanometres;
    std::unordered_map<std::string, double> m_elementMassCache;
    std::vector<MapSamplePoint> m_mapSamplePoints;
    QRectF m_heatmapBounds;
    // Every figure of the list and of a run (the progress bar, the abort's
    // status line, the share a reopened project shows) counts the entries of
    // this list as the list shows them, a point listed twice being two: all
    // of them, and those whose stored result is Finished. It is the project's
    // sample list, or the points a Fit Samples run fits.
    std::vector<std::string> m_countedSamples;
    int m_totalSamples = 0;
    int m_finishedSamples = 0;
    // The entries a run fits, each a fit of its own, and how many of those
    // fits have ended (the remaining time is of the others).
    std::vector<std::string> m_runSamples;
    int m_runDoneCount = 0;
    // How each entry of the run ended, as its reports came, and which of
    // them the list still shows: the run's end counts its entries and its
    // failed ones from it.
    RunEntryTally m_runTally;
    // What each sample of a run holds while it is fitted: the result and
    // spectra it had before the run, replaced by each fit of the run that
    // finishes it (a sample listed twice is fitted twice). A fit cut off by an
    // abort gives its sample back this result.
    struct HeldResult {
        std::shared_ptr<const ResultEntry> entry;
        std::optional<PointSpectra> spectra;
        bool finishedThisRun = false;  // a fit of this run finished the sample
    };
    std::unordered_map<std::string, HeldResult> m_heldResults;
    // Gives the sample back the result it holds: its entry, stack and spectra.
    void restoreHeldResult(const std::string& sample, const HeldResult& held);
    // The newest Finished report of a sample whose later fit reported since,
    // both waiting for the same flush: applied just before that later report,
    // so that the finished fit's result is held and not dropped as an older
    // report of the sample.
    std::unordered_map<std::string, ResultUpdate> m_supersededFinished;
    // Samples the user deleted since the run started: their later reports are dropped.
    std::unordered_set<std::string> m_deletedDuringRun;
    std::uint64_t m_evalsPerSampleEstimate = 0;
    QElapsedTimer m_runTimer;
    QTimer* m_statusTimer = nullptr;
    double m_averageSpeed = 0.0;
    std::uint64_t m_speedWindowStartCount = 0;
    QElapsedTimer m_speedWindowTimer;
    double m_currentSpeed = 0.0;
    std::thread m_worker;
    std::atomic<bool> m_workerDone{true};
    // What the analysis threads hand to the GUI thread. Progress is posted
    // before the batch ends, so its wake-up is delivered before the run end's.
    // A report only joins the queue of the next flush, which is what the gate
    // lets in; the run's end passes the gate itself.
    GuiMailbox<ResultUpdate> m_progressMailbox{[this](std::vector<ResultUpdate> updates) {
        for (ResultUpdate& update : updates) onSampleProgress(std::move(update));
    }};
    GuiMailbox<RunEnd> m_runEndMailbox{[this](std::vector<RunEnd> ends) {
        for (RunEnd& end : ends) {
            admitArrival(kRunEndArrival, ArrivalGate::Repeats::EachApplied, "onRunEnd",
                         [this, end = std::move(end)] { onRunEnd(end); });
        }
    }};
    int m_methodCount = 0;
    QSet<QString> m_excludedSamples;
};

}  // namespace dorvane
