/*
 * Checks that MainWindow::setupUi, run once on a plain QMainWindow, builds the window users see:
 * its properties, the named actions with their texts, flags, fonts and menu places, the order of
 * the menu bar and each menu's entries, and every named widget's class, layout slot, text and
 * tooltip. The tables kActions, kWidgets and kMenus hold the expected values; each slot walks one
 * table and finds objects by object name anywhere under the window. Other slots read details
 * through the form's own pointers: tool buttons, selectors, the slider, tables, the progress bar,
 * check boxes and layout spacing. All slots share the one window built in initTestCase, and the
 * slot that toggles the control check boxes sets them back to checked before it hides the window.
 */
#include "gui/shell/MainWindow.h"
#include "tests/gui/GuiTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>

#include <vector>

namespace {

// One expected action: its object name and text, its checkable and checked flags, its visibility,
// whether its font family is "Microsoft Sans Serif", and the menu holding it with its slot there.
struct ActionRow {
    const char* name;
    const char* text;
    bool checkable;
    bool checked;
    // Also compared against isEnabled, so a row that is hidden must be disabled too.
    bool visible;
    // True means the font family must be "Microsoft Sans Serif"; false means any other family.
    bool actionFont;
    const char* menu;  // menu object name, or nullptr when the action is in no menu
    // Counts from 1, so actionSave at index 2 of menuExit is 3; it is 0 and unused when menu is
    // nullptr.
    int position;      // 1-based among the menu's entries
};

// The form's actions as users see them: texts, flags, fonts and menu places.
const std::vector<ActionRow> kActions = {
    {"actionOpen_File", "Open project", false, false, true, true, "menuExit", 1},
    {"actionAbout", "About", false, false, true, true, "menuAbout", 1},
    {"actionCallibration", "Callibration", false, false, true, false, nullptr, 0},
    {"actionSave", "Save project", false, false, true, true, "menuExit", 3},
    {"actionPIGE_Yield_Analysis", "PIGE Yield Analysis", false, false, true, false, nullptr, 0},
    {"actionPIXE_Analysis", "PIXE Analysis", false, false, true, false, nullptr, 0},
    {"actionLayer_Settings", "Layer Settings", false, false, true, true, nullptr, 0},
    {"actionCalculation_Settings", "Calculation Settings", false, false, true, true, nullptr, 0},
    {"actionDocumentation", "Documentation", false, false, true, true, "menuAbout", 2},
    {"actionClear_Project", "Clear project", false, false, true, true, "menuExit", 6},
    {"actionPlotter_GUI", "2D Plotter", false, false, true, false, nullptr, 0},
    {"actionIBANDL_Scrapper", "IBANDL Scrapper", false, false, true, true, nullptr, 0},
    {"actionProjectile_Settings", "Projectile Settings", false, false, true, false, nullptr, 0},
    {"actionApplication_Settings", "Application Settings", false, false, true, true, nullptr, 0},
    {"actionImport_from_xnra", "Import From .xnra", false, false, true, false, nullptr, 0},
    {"actionCross_Section_Settings", "Cross Section Settings", false, false, true, false, nullptr, 0},
    {"actionCalculate_Spectrum", "Calculate Spectrum (F10)", false, false, true, true, "menuCalculate", 1},
    {"actionCalculate_Spectrum_Fast", "Calculate Spectrum Fast", false, false, true, false, nullptr, 0},
    {"actionDark_Mode", "Dark Mode", true, true, true, true, "menuView", 5},
    {"actionKill_all_SIMNRA_Instances", "Kill all SIMNRA Instances", false, false, true, true, "menuTools", 1},
    {"actionML_Settings", "ML Settings", false, false, true, true, nullptr, 0},
    {"actionRedo_Fits", "Redo Fits", false, false, true, false, nullptr, 0},
    {"actionFit_Filter_Settings", "Fit Filter Settings", false, false, true, false, nullptr, 0},
    {"actionFit_Settings", "Fit Settings", false, false, true, true, nullptr, 0},
    {"actionClear_Temp", "Clear Temp Files", false, false, true, true, nullptr, 0},
    {"actionRBS", "RBS", false, false, true, false, nullptr, 0},
    {"actionShow_Element_Spectra", "Show Element Spectra", true, true, true, false, "menuSpectrum_Viewer", 1},
    {"actionShow_Channel_Grid", "Show Channel Grid", true, true, true, false, "menuSpectrum_Viewer", 2},
    {"actionShow_Count_Grid", "Show Count Grid", true, true, true, false, "menuSpectrum_Viewer", 3},
    {"actionShow_Depth_Grid", "Show Depth Grid", true, false, true, false, "menuDepth_Profile_Viewer", 1},
    {"actionShow_Concentration_Grid", "Show Concentration Grid", true, false, true, false, "menuDepth_Profile_Viewer", 2},
    {"actionParameter_Viewer", "Parameter Viewer", false, false, true, true, nullptr, 0},
    {"actionWindow_Scaling", "Window Scaling", false, false, true, true, "menuView", 4},
    {"actionAdd_spectrum_files", "Add spectrum files", false, false, true, true, nullptr, 0},
    {"actionClear_Old_Results", "Clear Results", false, false, true, false, "menuTools", 2},
    {"actionCheck_for_an_update", "Check for an Update", false, false, true, false, "menuAbout", 5},
    {"actionAdd_ibas_file", "Add .ibas file", false, false, true, false, nullptr, 0},
    {"actionChangelog", "Changelog", false, false, true, false, "menuAbout", 3},
    {"actionShow_temp_folder", "Show temp folder", false, false, true, false, nullptr, 0},
    {"actionSave_project_as", "Save project as", false, false, true, false, "menuExit", 4},
    {"actionShortcuts", "Shortcuts", false, false, true, false, "menuAbout", 4},
    {"actionRun_Analysis", "Run Analysis", false, false, true, false, "menuCalculate", 2},
    {"actionAbort_Analysis", "Abort Analysis", false, false, true, false, "menuCalculate", 3},
    {"actionExclude_Points", "Exclude Points", false, false, true, false, nullptr, 0},
    {"actionOutlier", "Outlier", false, false, true, false, nullptr, 0},
    {"actionOutlier_2", "Outlier", false, false, true, false, nullptr, 0},
    {"actionExclude", "Exclude Points", false, false, true, false, nullptr, 0},
    {"actionInterpolation", "Interpolation", false, false, true, false, nullptr, 0},
    {"actionData_generator", "Data generator", false, false, true, false, nullptr, 0},
    {"actionTraining", "Training", false, false, true, false, nullptr, 0},
    {"actionFine_tuning", "Fine-tuning", false, false, true, false, nullptr, 0},
    {"actionDepth_in_nm", "Depth in nm", true, false, true, false, "menuView", 6},
    {"actionDorvane_Settings", "Dorvane Settings", false, false, true, false, "menuPreference", 1},
    {"actionZELM_Settings", "ZELM Settings", false, false, false, false, "menuPreference", 3},
    {"actionViewer_Settings", "Viewer Settings", false, false, true, false, "menuPreference", 2},
    {"actionLive_Analysis", "Live Analysis", false, false, true, false, "menuCalculate", 4},
    {"actionRecent_Project", "Recent projects", false, false, true, false, "menuExit", 2},
    {"actionExport_xlsx", "Export xlsx", false, false, true, false, "menuExit", 5},
    {"actionPie_Chart_in_Weight", "Pie Chart in Weight %", true, false, true, false, "menuView", 7},
    {"actionAdd_spectrum_parser_definition", "Add spectrum parser definition", false, false, true, false, "menuTools", 3},
};

// One expected named widget: its exact class, the layout that holds it and its slot there, an
// optional text property, and the tooltip.
struct WidgetRow {
    const char* name;
    const char* className;
    const char* layout;  // the layout that holds it
    // Slot numbers count every item of the layout, so a gap such as 10 in verticalLayout_16 is an
    // item this table does not list.
    int position;        // 0-based in that layout
    // "text" for most widgets and "title" for group boxes; nullptr skips the text check.
    const char* textProperty;
    const char* text;
    // Always compared, so an empty string requires the widget to have no tooltip.
    const char* toolTip;
};

// Every named widget: class, place in the tree, visible text and tooltip.
const std::vector<WidgetRow> kWidgets = {
    {"shortCut", "QFrame", "mainArea", 0, nullptr, nullptr, ""},
    {"pushButton_start", "QToolButton", "verticalLayout_16", 0, "text", "Run", "Run Analysis"},
    {"pushButton_live", "QToolButton", "verticalLayout_16", 1, "text", "Live", "Live Analysis"},
    {"pushButton_stop", "QToolButton", "verticalLayout_16", 2, "text", "Abort", "Abort current analysis"},
    {"pushButton_spectrum", "QToolButton", "verticalLayout_16", 3, "text", "Spectra", "Calculate spectra"},
    {"line_2", "QFrame", "verticalLayout_16", 4, nullptr, nullptr, ""},
    {"button_open", "QToolButton", "verticalLayout_16", 5, "text", "Open", "Open .dorvane file"},
    {"button_save", "QToolButton", "verticalLayout_16", 6, "text", "Save", "Save current analysis"},
    {"line_4", "QFrame", "verticalLayout_16", 7, nullptr, nullptr, ""},
    {"button_Settings", "QToolButton", "verticalLayout_16", 8, "text", "Settings", "Open settings"},
    {"button_viewer_settings", "QToolButton", "verticalLayout_16", 9, "text", "Viewer Settings", "Open viewer settings"},
    {"line_5", "QFrame", "verticalLayout_16", 11, nullptr, nullptr, ""},
    {"pushButton_fitStatus", "QToolButton", "verticalLayout_16", 12, "text", "Fit Status", "Show fit status "},
    {"centralFrame", "QFrame", "mainArea", 1, nullptr, nullptr, ""},
    {"mainView", "QWidget", "horizontalLayout_4", 0, nullptr, nullptr, ""},
    {"leftColumn", "QFrame", "horizontalLayout", 0, nullptr, nullptr, ""},
    {"splitter_left", "QWidget", "verticalLayout_14", 0, nullptr, nullptr, ""},
    {"widget_3", "QWidget", "verticalLayout_9", 0, nullptr, nullptr, ""},
    {"pushButton", "QPushButton", "verticalLayout_12", 0, "text", "Sample Points", ""},
    {"frame", "QFrame", "verticalLayout_12", 1, nullptr, nullptr, ""},
    {"listWidget_samples", "QListWidget", "verticalLayout_15", 0, nullptr, nullptr, ""},
    {"widget_4", "QWidget", "verticalLayout_9", 1, nullptr, nullptr, ""},
    {"pushButton_2", "QPushButton", "verticalLayout_2", 0, "text", "Parameter Viewer", ""},
    {"frame_2", "QFrame", "verticalLayout_2", 1, nullptr, nullptr, ""},
    {"tableWidget", "QTableWidget", "verticalLayout_3", 0, nullptr, nullptr, ""},
    {"centerColumn", "QFrame", "horizontalLayout", 1, nullptr, nullptr, ""},
    {"centralColumn_View", "QWidget", "verticalLayout_8", 0, nullptr, nullptr, ""},
    {"centralColumn", "QWidget", "horizontalLayout_8", 0, nullptr, nullptr, ""},
    {"groupBox_SpectrumViewer", "QGroupBox", "verticalLayout_10", 0, "title", "Spectrum Viewer", ""},
    {"plot_area_1", "QWidget", "verticalLayout", 0, nullptr, nullptr, ""},
    {"frame_8", "QFrame", "verticalLayout", 1, nullptr, nullptr, ""},
    {"checkBox_5", "QCheckBox", "horizontalLayout_14", 0, "text", "Elemental Spectra", ""},
    {"label_16", "QLabel", "horizontalLayout_15", 0, "text", "Method", ""},
    {"comboBox_3", "QComboBox", "horizontalLayout_15", 1, nullptr, nullptr, ""},
    {"groupBox_EDP", "QGroupBox", "verticalLayout_10", 1, "title", "Elemental Depth Profile Viewer", ""},
    {"plot_area_2", "QWidget", "verticalLayout_5", 0, nullptr, nullptr, ""},
    {"frame_7", "QFrame", "verticalLayout_5", 1, nullptr, nullptr, ""},
    {"horizontalSlider", "QSlider", "verticalLayout_18", 0, nullptr, nullptr, ""},
    {"label_12", "QLabel", "horizontalLayout_7", 0, "text", "Viewer Mode", ""},
    {"comboBox", "QComboBox", "horizontalLayout_7", 1, nullptr, nullptr, ""},
    {"label_15", "QLabel", "horizontalLayout_12", 0, "text", "Show", ""},
    {"comboBox_2", "QComboBox", "horizontalLayout_12", 1, nullptr, nullptr, ""},
    {"checkBox", "QCheckBox", "verticalLayout_20", 0, "text", "Plot Data Point Indicator", ""},
    {"checkBox_2", "QCheckBox", "verticalLayout_20", 1, "text", "Include excluded points", ""},
    {"rightColumn", "QFrame", "horizontalLayout", 2, nullptr, nullptr, ""},
    {"rightViewWidget", "QWidget", "verticalLayout_23", 0, nullptr, nullptr, ""},
    {"widget_2", "QWidget", "verticalLayout_13", 0, nullptr, nullptr, ""},
    {"pushButton_3", "QPushButton", "verticalLayout_7", 0, "text", "Point info", ""},
    {"tableWidget_2", "QTableWidget", "verticalLayout_7", 1, nullptr, nullptr, ""},
    {"widget_5", "QWidget", "verticalLayout_13", 1, nullptr, nullptr, ""},
    {"comboBox_viewtype", "QComboBox", "verticalLayout_11", 0, nullptr, nullptr, ""},
    {"widget_piechart", "QWidget", "verticalLayout_11", 1, nullptr, nullptr, ""},
    {"widget", "QWidget", "verticalLayout_13", 2, nullptr, nullptr, ""},
    {"pushButton_4", "QPushButton", "verticalLayout_22", 0, "text", "Message", ""},
    {"frame_4", "QFrame", "verticalLayout_22", 1, nullptr, nullptr, ""},
    {"textEdit_status", "QTextEdit", "verticalLayout_6", 0, nullptr, nullptr, ""},
    {"progressBar", "QProgressBar", "verticalLayout_23", 1, nullptr, nullptr, ""},
    {"statusText", "QLabel", "horizontalLayout_3", 0, "text", "Ready", ""},
    {"line_3", "QFrame", "horizontalLayout_3", 2, nullptr, nullptr, ""},
    {"checkBox_3", "QCheckBox", "horizontalLayout_3", 3, "text", "Live show",
     "Automatically refresh 2D and 3D plots during fits. Warning : can be very laggy"},
    {"checkBox_spectrum", "QCheckBox", "horizontalLayout_3", 4, "text", "Spectrum Control", "Show sepctrum plot control"},
    {"checkBox_edp", "QCheckBox", "horizontalLayout_3", 5, "text", "EDP Control", "Show EDP plot control"},
    {"line_9", "QFrame", "horizontalLayout_3", 6, nullptr, nullptr, ""},
    {"label_13", "QLabel", "horizontalLayout_3", 7, "text", "Elapsed :", ""},
    {"label_time", "QLabel", "horizontalLayout_3", 8, "text", "00:00:00", ""},
    {"line_8", "QFrame", "horizontalLayout_3", 9, nullptr, nullptr, ""},
    {"label_14", "QLabel", "horizontalLayout_3", 10, "text", "ETA : ", ""},
    {"label_eta", "QLabel", "horizontalLayout_3", 11, "text", "00:00", ""},
    {"line_10", "QFrame", "horizontalLayout_3", 12, nullptr, nullptr, ""},
    {"button_refresh", "QToolButton", "horizontalLayout_3", 13, "text", "Refresh", "Refresh plot from the last results"},
};

// One top-level menu: its object name, its title and its entries in order.
struct MenuRow {
    const char* name;
    const char* title;
    QStringList entries;  // action or submenu object names; "-" is a separator
};

// The menu bar's order is checked apart from this table; the two submenus under menuView are
// checked by hand, since their parent is menuView and not the menu bar.
const std::vector<MenuRow> kMenus = {
    {"menuExit", "Files",
     {"actionOpen_File", "actionRecent_Project", "actionSave", "actionSave_project_as", "actionExport_xlsx",
      "actionClear_Project"}},
    {"menuView", "View",
     {"menuSpectrum_Viewer", "menuDepth_Profile_Viewer", "-", "actionWindow_Scaling", "actionDark_Mode",
      "actionDepth_in_nm", "actionPie_Chart_in_Weight"}},
    {"menuTools", "Tools",
     {"actionKill_all_SIMNRA_Instances", "actionClear_Old_Results", "actionAdd_spectrum_parser_definition"}},
    {"menuPreference", "Settings", {"actionDorvane_Settings", "actionViewer_Settings", "actionZELM_Settings"}},
    {"menuCalculate", "Calculate",
     {"actionCalculate_Spectrum", "actionRun_Analysis", "actionAbort_Analysis", "actionLive_Analysis"}},
    {"menuAbout", "About",
     {"actionAbout", "actionDocumentation", "actionChangelog", "actionShortcuts", "actionCheck_for_an_update"}},
};

// What a menu entry is called: the action's or submenu's object name.
QString entryName(QAction* entry) {
    // A separator has no object name of its own, so it maps to "-", as in kMenus.
    if (entry->isSeparator()) {
        return QStringLiteral("-");
    }
    // A submenu sits in its parent as an action whose menu() is set, so it is named after that
    // menu, as menuSpectrum_Viewer is inside menuView.
    if (entry->menu()) {
        return entry->menu()->objectName();
    }
    return entry->objectName();
}

// Keeps the order of the actions, so comparing the result with a row checks the order and the
// count of entries as well as their names.
QStringList entryNames(const QList<QAction*>& entries) {
    QStringList names;
    for (QAction* entry : entries) {
        names << entryName(entry);
    }
    return names;
}

}  // namespace

class MainWindowFormQtTest : public QObject {
    Q_OBJECT

private:
    QMainWindow m_window;
    dorvane::MainWindow m_form;

private slots:
    // Builds every widget, action and menu under m_window and fills the form's pointers; every
    // later slot reads that result.
    void initTestCase() { m_form.setupUi(&m_window); }

    void windowProperties() {
        QCOMPARE(m_window.objectName(), QString("MainWindow"));
        // The trailing space is part of the expected title.
        QCOMPARE(m_window.windowTitle(), QString("Dorvane "));
        QCOMPARE(m_window.size(), QSize(1286, 753));
        QCOMPARE(m_window.font().family(), QString("Arial"));
        QCOMPARE(m_window.font().pointSize(), 10);
        // Compared for equality, so any dock option beyond these two fails.
        QCOMPARE(m_window.dockOptions(), QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
        // The central widget and the menu bar must be the very objects the form points at, not
        // merely ones with the same names.
        QCOMPARE(m_window.centralWidget(), m_form.centralwidget);
        QCOMPARE(m_window.menuBar(), m_form.menubar);
    }

    void everyActionHasItsTextFlagsFontAndMenuPlace() {
        int namedActions = 0;
        // Only actions whose parent is the window are counted, and unnamed ones are skipped, so an
        // extra or missing named action changes the count away from the table's size.
        for (QAction* action : m_window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
            namedActions += action->objectName().isEmpty() ? 0 : 1;
        }
        QCOMPARE(namedActions, int(kActions.size()));
        for (const ActionRow& row : kActions) {
            const QString name = QString::fromLatin1(row.name);
            // findChild searches the whole tree, so the next line requires the action's parent to
            // be the window itself.
            auto* action = m_window.findChild<QAction*>(name);
            QVERIFY2(action, row.name);
            QCOMPARE(action->parent(), &m_window);
            QCOMPARE(action->text(), QString::fromUtf8(row.text));
            QVERIFY2(action->isCheckable() == row.checkable, row.name);
            QVERIFY2(action->isChecked() == row.checked, row.name);
            QVERIFY2(action->isVisible() == row.visible, row.name);
            QVERIFY2(action->isEnabled() == row.visible, row.name);  // Qt disables hidden actions
            QVERIFY2(action->shortcut().isEmpty(), row.name);
            QVERIFY2(action->icon().isNull(), row.name);
            // Makes both directions hold: rows with true need that family, and rows with false
            // need any other.
            QVERIFY2((action->font().family() == "Microsoft Sans Serif") == row.actionFont, row.name);

            QStringList menusHoldingIt;
            // Scans every menu under the window, submenus included, so an action placed in a
            // second menu or in the wrong one is caught.
            for (auto* menu : m_window.findChildren<QMenu*>()) {
                const int index = menu->actions().indexOf(action);
                if (index >= 0) {
                    menusHoldingIt << menu->objectName();
                    // For a row with no menu this compares against an empty name, so any menu
                    // holding the action fails here.
                    QCOMPARE(menu->objectName(), QString::fromLatin1(row.menu ? row.menu : ""));
                    QVERIFY2(index + 1 == row.position, row.name);
                }
            }
            // Exactly one menu holds an action that has a menu in the table, and none holds an
            // action that has none.
            QCOMPARE(menusHoldingIt.size(), row.menu ? 1 : 0);
        }
    }

    void menusInBarOrderWithTheirEntries() {
        QStringList barOrder;
        // The bar's entries are its menus' actions, so entryName turns them into menu object
        // names.
        for (QAction* entry : m_form.menubar->actions()) {
            barOrder << entryName(entry);
        }
        QCOMPARE(barOrder, QStringList({"menuExit", "menuView", "menuTools", "menuPreference", "menuCalculate",
                                        "menuAbout"}));
        for (const MenuRow& row : kMenus) {
            auto* menu = m_window.findChild<QMenu*>(row.name);
            QVERIFY2(menu, row.name);
            // Top-level menus must hang off the form's menu bar, and their entries must match in
            // order, separators included.
            QCOMPARE(menu->parent(), m_form.menubar);
            QCOMPARE(menu->title(), QString(row.title));
            QCOMPARE(entryNames(menu->actions()), row.entries);
        }
        // The submenus are parented to menuView and not to the menu bar, which is why kMenus
        // leaves them out.
        QCOMPARE(m_form.menuSpectrum_Viewer->parent(), m_form.menuView);
        QCOMPARE(m_form.menuSpectrum_Viewer->title(), QString("Spectrum Viewer"));
        QCOMPARE(entryNames(m_form.menuSpectrum_Viewer->actions()),
                 QStringList({"actionShow_Element_Spectra", "actionShow_Channel_Grid", "actionShow_Count_Grid"}));
        QCOMPARE(m_form.menuDepth_Profile_Viewer->parent(), m_form.menuView);
        QCOMPARE(m_form.menuDepth_Profile_Viewer->title(), QString("Depth Profile Viewer"));
        QCOMPARE(entryNames(m_form.menuDepth_Profile_Viewer->actions()),
                 QStringList({"actionShow_Depth_Grid", "actionShow_Concentration_Grid"}));
        // The depth profile submenu must not share the Arial family that menuView has.
        QVERIFY(m_form.menuDepth_Profile_Viewer->font().family() != "Arial");
        QCOMPARE(m_form.menuView->font().family(), QString("Arial"));
    }

    void everyWidgetHasItsClassPlaceAndTexts() {
        for (const WidgetRow& row : kWidgets) {
            // Searches by object name through the whole window tree, so names must be unique for
            // the lookup to reach the intended widget.
            auto* widget = m_window.findChild<QWidget*>(row.name);
            QVERIFY2(widget, row.name);
            // Compares the exact class name from the meta-object, so a subclass of the expected
            // class fails.
            QCOMPARE(QString(widget->metaObject()->className()), QString(row.className));
            auto* layout = m_window.findChild<QLayout*>(row.layout);
            QVERIFY2(layout, row.layout);
            // itemAt returns null past the end, so it is tested before its widget is read.
            QVERIFY2(layout->itemAt(row.position) && layout->itemAt(row.position)->widget() == widget, row.name);
            if (row.textProperty) {
                // Reads the named property through the meta-object and compares it as a string,
                // which covers both "text" and "title".
                QCOMPARE(widget->property(row.textProperty).toString(), QString::fromUtf8(row.text));
            }
            QCOMPARE(widget->toolTip(), QString::fromUtf8(row.toolTip));
        }
    }

    void toolStripButtons() {
        // The nine buttons of the side strip share a 40 by 40 minimum size, a 35 by 35 icon size
        // and no icon.
        for (QToolButton* button : {m_form.pushButton_start, m_form.pushButton_live, m_form.pushButton_stop,
                                    m_form.pushButton_spectrum, m_form.button_open, m_form.button_save,
                                    m_form.button_Settings, m_form.button_viewer_settings, m_form.pushButton_fitStatus}) {
            QCOMPARE(button->minimumSize(), QSize(40, 40));
            QCOMPARE(button->iconSize(), QSize(35, 35));
            QVERIFY(button->icon().isNull());
        }
        QCOMPARE(m_form.pushButton_start->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(m_form.button_refresh->iconSize(), QSize(20, 20));
        QCOMPARE(m_form.line_2->frameShape(), QFrame::HLine);
        QCOMPARE(m_form.line_3->frameShape(), QFrame::VLine);
        QCOMPARE(m_form.line_3->frameShadow(), QFrame::Sunken);
    }

    void selectorsSliderTablesAndProgress() {
        QStringList modes;
        // Collects the item texts in order, so the comparison checks both the order and the count
        // of modes.
        for (int i = 0; i < m_form.comboBox->count(); ++i) {
            modes << m_form.comboBox->itemText(i);
        }
        QCOMPARE(modes, QStringList({"Fit Status", "Point (1D)", "Cross Section (2D)", "Scatter (3D)"}));
        QCOMPARE(m_form.comboBox_2->count(), 1);
        QCOMPARE(m_form.comboBox_2->itemText(0), QString("All elements"));
        // comboBox_3 starts with no items.
        QCOMPARE(m_form.comboBox_3->count(), 0);
        QCOMPARE(m_form.comboBox_viewtype->count(), 2);
        QCOMPARE(m_form.comboBox_viewtype->itemText(0), QString("Pie Chart (Slice)"));
        QCOMPARE(m_form.comboBox_viewtype->itemText(1), QString("Pie Chart (Bulk)"));

        QCOMPARE(m_form.horizontalSlider->orientation(), Qt::Horizontal);
        QCOMPARE(m_form.horizontalSlider->singleStep(), 4);
        QCOMPARE(m_form.horizontalSlider->pageStep(), 5);
        // Tracking is off, so the slider reports its value only on release and not while it is
        // dragged.
        QVERIFY(!m_form.horizontalSlider->hasTracking());
        QCOMPARE(m_form.horizontalSlider->tickPosition(), QSlider::TicksBelow);

        QCOMPARE(m_form.tableWidget->columnCount(), 3);
        QCOMPARE(m_form.tableWidget->horizontalHeaderItem(0)->text(), QString("Parameter"));
        QCOMPARE(m_form.tableWidget->horizontalHeaderItem(1)->text(), QString("Status"));
        QCOMPARE(m_form.tableWidget->horizontalHeaderItem(2)->text(), QString("Value"));
        // Only the first header item's point size is checked.
        QCOMPARE(m_form.tableWidget->horizontalHeaderItem(0)->font().pointSize(), 9);
        QCOMPARE(m_form.tableWidget_2->columnCount(), 0);

        QCOMPARE(m_form.progressBar->value(), 0);
        // "%p%" shows the value as a percentage of the range.
        QCOMPARE(m_form.progressBar->format(), QString("%p%"));
        QVERIFY(m_form.progressBar->isTextVisible());
        QVERIFY(!m_form.listWidget_samples->font().bold());
        QCOMPARE(m_form.textEdit_status->font().family(), QString("Arial"));
    }

    // Runs before controlCheckBoxesShowAndHideTheirFrames, since slots run in the order they are
    // declared, so these are the states setupUi left.
    void startStatesOfCheckBoxes() {
        QVERIFY(m_form.checkBox_5->isChecked());
        QVERIFY(m_form.checkBox->isChecked());
        QVERIFY(m_form.checkBox_spectrum->isChecked());
        QVERIFY(m_form.checkBox_edp->isChecked());
        QVERIFY(!m_form.checkBox_2->isChecked());
        QVERIFY(!m_form.checkBox_3->isChecked());
        // The four header buttons above the panels must be checkable.
        for (QAbstractButton* header : {static_cast<QAbstractButton*>(m_form.pushButton),
                                        static_cast<QAbstractButton*>(m_form.pushButton_2),
                                        static_cast<QAbstractButton*>(m_form.pushButton_3),
                                        static_cast<QAbstractButton*>(m_form.pushButton_4)}) {
            QVERIFY(header->isCheckable());
        }
    }

    void controlCheckBoxesShowAndHideTheirFrames() {
        // isVisible is false for any widget whose window is hidden, so the window is shown before
        // the frames are checked; setupUi is the only code run on the form, so the hiding depends
        // on connections it makes.
        m_window.show();
        QVERIFY(m_form.frame_8->isVisible());
        m_form.checkBox_spectrum->setChecked(false);
        QVERIFY(!m_form.frame_8->isVisible());
        m_form.checkBox_edp->setChecked(false);
        QVERIFY(!m_form.frame_7->isVisible());
        // Puts both boxes back to checked, so the frames show again and the window ends in its
        // starting state.
        m_form.checkBox_spectrum->setChecked(true);
        m_form.checkBox_edp->setChecked(true);
        QVERIFY(m_form.frame_8->isVisible());
        QVERIFY(m_form.frame_7->isVisible());
        m_window.hide();
    }

    void layoutSpacingMarginsAndStretch() {
        QCOMPARE(m_form.verticalLayout_17->spacing(), 0);
        // With stretches of 1000 and 1, almost all extra height goes to the first item: 1001 extra
        // pixels split about 1000 to 1.
        QCOMPARE(m_form.verticalLayout_17->stretch(0), 1000);
        QCOMPARE(m_form.verticalLayout_17->stretch(1), 1);
        QCOMPARE(m_form.mainArea->spacing(), 4);
        QCOMPARE(m_form.verticalLayout_16->contentsMargins(), QMargins(2, 2, 2, 2));
        QCOMPARE(m_form.verticalLayout->contentsMargins(), QMargins(3, 3, 3, 3));
        QCOMPARE(m_form.verticalLayout->stretch(0), 10);
        QCOMPARE(m_form.verticalLayout_3->stretch(0), 30);
        QCOMPARE(m_form.verticalLayout_5->stretch(0), 100);
        // Only the left margin is 1; the top, right and bottom margins are 0.
        QCOMPARE(m_form.verticalLayout_13->contentsMargins(), QMargins(1, 0, 0, 0));
        QCOMPARE(m_form.horizontalLayout_7->stretch(1), 3);
        QCOMPARE(m_form.horizontalLayout_3->spacing(), 6);
    }
};

DORVANE_GUI_TEST_MAIN(MainWindowFormQtTest)
#include "MainWindowFormQtTest.moc"
