#include "gui/shell/ApplicationGUI.h"

#include "config/AtomicFile.h"
#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/LayerModel.h"
#include "core/Logger.h"
#include "core/ResultRepository.h"
#include "gui/analysis/HeatMapPlanning.h"
#include "gui/shell/RunOnPool.h"
#include "gui/shell/WidgetHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QWindow>
#include <qwt_plot_curve.h>

#include <algorithm>
#include <mutex>
#include <variant>

namespace dorvane {

namespace {

constexpr const char* kCloseQuestion = "Are you sure you want to quit?";
constexpr const char* kCloseQuestionWhileRunning =
    "Fits are still running. Are you sure you want to quit? They will be aborted if you choose Yes.";

void setCheckedIfPresent(QCheckBox* box, bool checked) {
    if (box) {
        box->setChecked(checked);
    }
}

void copyCheckedState(const QCheckBox* box, bool& field) {
    if (box) {
        field = box->isChecked();
    }
}

void copyCheckedState(const QAction* action, bool& field) {
    if (action) {
        field = action->isChecked();
    }
}

}  // namespace

ApplicationGUI::ApplicationGUI(const QString& baseDir, const ApplicationSettings& settings, QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags()), m_settings(settings) {
    m_ui.setupUi(this);
    QApplication::setFont(QFont(QStringLiteral("Arial"), 10));

    m_config = std::make_unique<InputConfig>();
    m_repository = std::make_unique<ResultRepository>(m_config.get());
    m_layerModel = std::make_unique<LayerModel>(m_config->layers);
    m_layerStartValues = m_layerModel->parameters;
    noteSimulationSettings();

    // The theme code centres the pie-type selector here.
    centerComboBox(m_ui.comboBox_viewtype);
    setWindowTitle(QStringLiteral("Dorvane"));

    m_darkMode = m_settings.darkMode;
    m_depthInNm = m_settings.depthInNm;
    m_interpolationMode = interpolationModeFromKey(m_settings.viewer_interpolation);
    updateDepthScale();

    m_iconDir = m_settings.iconFolder.empty() ? baseDir + QStringLiteral("/icons/")
                                              : QString::fromStdString(m_settings.iconFolder);
    setWindowIcon(iconFromFile(m_iconDir + QStringLiteral("/app.ico")));
    // The theme code sets the icons of buttons and actions from m_iconDir here.
    applyIcons(m_iconDir);

    connectActions();
    // The sample-list code sets the window title from the project here.
    updateWindowTitle();

    if (m_ui.actionZELM_Settings) {
        m_ui.actionZELM_Settings->setVisible(false);
    }
    setCheckedIfPresent(m_ui.checkBox_edp, m_settings.checkBox_edp);
    setCheckedIfPresent(m_ui.checkBox_spectrum, m_settings.checkBox_spectrum);
    setCheckedIfPresent(m_ui.checkBox_3, m_settings.liveHeatmap);
    if (m_ui.pushButton_stop) {
        m_ui.pushButton_stop->setEnabled(false);
    }
    if (m_ui.actionAbort_Analysis) {
        m_ui.actionAbort_Analysis->setEnabled(false);
    }

    // Later steps, each added by the code of its area, in this order: the four
    // splitters (a failure is logged and start-up goes on), the plots and views
    // (a failure is logged to Qt's log and "dorvane_log.txt"), the method
    // selector and parameter map, the palette and theme, the results table,
    // and the recent-projects submenu.
    buildSplitters();
    try {
        setupPlots();
    } catch (const std::exception& error) {
        // A window without plots is still usable for projects and runs.
        qWarning() << "Plot setup failed:" << error.what();
        appendToFile("dorvane_log.txt", std::string("Plot setup failed: ") + error.what() + "\n");
    }
    populateMethodSelector();
    updateParameterMap();
    applyPalette();
    updateResultsTable(QString());
    updateRecentProjectsMenu();

    installConsoleRedirect();
    fitIntoScreen();
}

ApplicationGUI::~ApplicationGUI() {
    // A point's spectrum of a rough model takes seconds nobody waits for now.
    m_calculations.callOff();
    if (m_analysisRunning && m_solver) {
        m_solver->requestStop();
        m_abortRequested = true;
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // The scan posts into a mailbox of this window: it ends before the window.
    if (m_liveScanThread.joinable()) m_liveScanThread.join();
    for (auto& [key, read] : m_spectrumReadsAside) read.reader.join();
    m_calculations.waitForEnds();
    // Their watchers, deleted with the window's children, destroy what the
    // pool handed back: taken back through the hand-over lock first, as
    // poolResult does.
    { const std::lock_guard<std::mutex> takenBack(poolHandOverLock()); }
    if (m_heatmapWatcher.isRunning()) {
        m_heatmapGenerations.advance();  // the task ends at its next poll
        m_heatmapWatcher.cancel();
        m_heatmapWatcher.waitForFinished();
    }
    removeConsoleRedirect();
    // The curves may be attached to a plot that still exists; deleting them
    // here detaches them first, so the plot never deletes them a second time.
    delete m_simulatedCurve;
    delete m_dataCurve;
}

void ApplicationGUI::closeEvent(QCloseEvent* event) {
    bool leave = false;
    guarded("closeEvent", [&] {
        QMessageBox box;
        QFont boxFont = box.font();
        boxFont.setPointSize(9);
        box.setFont(boxFont);
        box.setWindowIcon(windowIcon());
        box.setWindowTitle(QStringLiteral("Exit or Stay"));
        box.setText(QString::fromUtf8(m_analysisRunning ? kCloseQuestionWhileRunning : kCloseQuestion));
        const UnsavedChoice choice =
            askBeforeDroppingProject(box, QStringLiteral("Yes quits without saving them."));
        if (!mayDropUnsavedWork(choice, [this] { return saveBeforeDroppingProject(); })) {
            return;
        }
        leave = true;
        // The splitter code stores the splitter ratios here.
        saveSplitterRatios();
        storeWidgetStatesInPreferences();
        // The recent-projects code puts a saved project (not "Untitled") at the
        // front of the recent list here.
        if (!projectIsUntitled()) {
            addRecentProject(QString::fromStdString(m_projectPath));
        }
        savePreferences();
        writeMessageLogIfRequested();
        if (m_analysisRunning || m_liveMode) abortAnalysis();
        // Nothing the window calculates is waited for once it is gone.
        m_calculations.callOff();
    });
    // A failure after the user chose to leave is reported, but it must not
    // trap them in the window: only a declined box keeps it open.
    if (leave) {
        event->accept();
    } else {
        event->ignore();
    }
}

void ApplicationGUI::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only now does the window know its frame.
    if (!event->spontaneous() && !m_shownBefore) {
        m_shownBefore = true;
        fitIntoScreen();
    }
}

// The form's first size is wider than some screens (1,280 pixels on many
// virtual displays): a window cut at the screen's edge hides its right column.
void ApplicationGUI::fitIntoScreen() {
    const QScreen* shownOn = screen();
    if (!shownOn) return;
    const QRect available = shownOn->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // Below the least size its layout takes, the window would lay its
    // columns over each other: that size is its minimum, as far as the
    // screen has room for it.
    setMinimumSize(minimumSizeHint().boundedTo(available.size() - frameSize));
    const QSize fitting = size().boundedTo(available.size() - frameSize);
    if (fitting != size()) resize(fitting);
    const QRect outer = frameGeometry();
    const int left = std::max(available.left(), std::min(outer.left(), available.right() + 1 - outer.width()));
    const int top = std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - outer.height()));
    if (left != outer.left() || top != outer.top()) move(left, top);
}

void ApplicationGUI::storeWidgetStatesInPreferences() {
    copyCheckedState(m_ui.checkBox_edp, m_settings.checkBox_edp);
    copyCheckedState(m_ui.checkBox_spectrum, m_settings.checkBox_spectrum);
    copyCheckedState(m_ui.checkBox_3, m_settings.liveHeatmap);
    copyCheckedState(m_ui.actionShow_Channel_Grid, m_settings.showChannelGrid);
    copyCheckedState(m_ui.actionShow_Count_Grid, m_settings.showCountGrid);
    copyCheckedState(m_ui.actionShow_Depth_Grid, m_settings.showDepthGrid);
    copyCheckedState(m_ui.actionShow_Concentration_Grid, m_settings.showConcentrationGrid);
    m_settings.viewer_interpolation = interpolationModeName(m_interpolationMode);
}

bool ApplicationGUI::savePreferences() {
    std::string reason;
    const ApplicationSettings copy = m_settings;
    if (copy.save(&reason)) {
        return true;
    }
    QString file;
    try {
        file = QString::fromStdString(ApplicationSettings::filePath());
    } catch (const std::exception&) {
        file = QStringLiteral("config_gui.toml");
    }
    QMessageBox::warning(this, QStringLiteral("Preferences not saved"),
                         QStringLiteral("Could not save the preferences to %1: %2")
                             .arg(file, QString::fromStdString(reason)));
    return false;
}

void ApplicationGUI::writeMessageLogIfRequested() {
    if (!m_config) {
        return;
    }
    const SettingValue* exportLog = m_config->analysis.getPtr("Export_log");
    if (exportLog && std::holds_alternative<bool>(*exportLog) && std::get<bool>(*exportLog)) {
        Logger::flushToFile("dorvane.log");
    }
}

}  // namespace dorvane
