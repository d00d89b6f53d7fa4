/*
 * Builds the main window's widget tree in code: a tool strip on the left, three columns, a status
 * row and a six-menu bar. The left column holds sample points and parameters, the centre column
 * the spectrum and depth-profile viewers, and the right column point information, a pie chart, the
 * message log and progress. setupUi creates every action, widget, layout and spacer; each gets a
 * parent or joins a layout so Qt's object tree owns it, and the helpers give every object a name.
 * After building, setupUi calls retranslateUi and then connectSlotsByName, which matches window
 * slots to those object names. retranslateUi only sets texts, tooltips and titles, so every
 * widget, table header item and combo box item it touches must already exist when it runs. Two
 * check boxes in the status row show and hide the control frames under the two plots.
 */
#include "gui/shell/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QSlider>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace dorvane {

namespace {

// Every text is looked up under the translation context "MainWindow", so installed translations
// must use that context; with none installed, the source text comes back unchanged.
QString tr(const char* sourceText) {
    return QCoreApplication::translate("MainWindow", sourceText);
}

// One fixed family at 10 points. It is set explicitly on most widgets below, so each keeps it even
// where a parent's font differs.
QFont windowFont() {
    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(10);
    return font;
}

// A second family at 10 points, given only to the actions that call setFont with it below.
QFont actionFontValue() {
    QFont font;
    font.setFamily(QStringLiteral("Microsoft Sans Serif"));
    font.setPointSize(10);
    return font;
}

// Sample list, message log and progress bar: the window font with bold
// switched off explicitly, so a bold parent style never reaches them.
QFont listFont() {
    QFont font = windowFont();
    font.setBold(false);
    return font;
}

// With the window as parent, the action is deleted with the window. The object name is what
// connectSlotsByName matches slot names such as on_actionSave_triggered against.
QAction* makeAction(QMainWindow* window, const char* name) {
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

template <typename Layout>
Layout* makeLayout(QWidget* parent, const char* name) {
    // A layout built with a parent widget installs itself as that widget's layout, so a widget
    // passed here must not already have one.
    auto* layout = new Layout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

template <typename Layout>
Layout* makeInnerLayout(const char* name) {
    // Made without a parent; it is owned by whichever layout it is later added to with addLayout,
    // so it must be added to one.
    auto* layout = new Layout();
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

// Zero margins keep nested frames from piling up padding; only the spacing between items remains.
void setTightLayout(QLayout* layout, int spacing) {
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Any widget type, created under `parent` and named, so connectSlotsByName can find it by that
// name.
template <typename Widget>
Widget* makeWidget(QWidget* parent, const char* name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Serves both for panels (Box, Panel, StyledPanel) and for the thin HLine and VLine separators
// between buttons.
QFrame* makeFrame(QWidget* parent, const char* name, QFrame::Shape shape, QFrame::Shadow shadow) {
    auto* frame = makeWidget<QFrame>(parent, name);
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    return frame;
}

// Every tool button is at least 40 by 40 pixels with a 35-pixel icon. `styled` also gives the
// window font, an empty style sheet and icon-only display; the open, save and two settings buttons
// are made without these.
QToolButton* makeToolButton(QWidget* parent, const char* name, bool styled) {
    auto* button = makeWidget<QToolButton>(parent, name);
    button->setMinimumSize(40, 40);
    button->setIconSize(QSize(35, 35));
    if (styled) {
        button->setFont(windowFont());
        button->setStyleSheet(QString());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return button;
}

// The header over a panel: a checkable push button in the window font, so each click flips its
// checked state and the button keeps it.
QPushButton* makeHeaderButton(QWidget* parent, const char* name) {
    auto* button = makeWidget<QPushButton>(parent, name);
    button->setFont(windowFont());
    button->setCheckable(true);
    return button;
}

// Sets both stretches to 0 explicitly, so calls differ only in the two policies.
QSizePolicy policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
    QSizePolicy sizePolicy(horizontal, vertical);
    sizePolicy.setHorizontalStretch(0);
    sizePolicy.setVerticalStretch(0);
    return sizePolicy;
}

}  // namespace

void MainWindow::setupUi(QMainWindow* window) {
    // A name the caller already gave the window is kept.
    if (window->objectName().isEmpty()) {
        window->setObjectName(QStringLiteral("MainWindow"));
    }
    // Starts at 1286 by 753, and the menu bar below is made as wide. The 1 by 1 minimum lets the
    // window shrink far below that, with the layouts squeezing their contents.
    window->resize(1286, 753);
    window->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    window->setMinimumSize(1, 1);
    window->setFont(windowFont());
    window->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window->setAnimated(true);
    // Docks animate when moved and can be stacked as tabs; nesting is not among these options.
    window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    // One font value, copied into each action that gets it.
    const QFont actionFont = actionFontValue();
    actionOpen_File = makeAction(window, "actionOpen_File");
    actionOpen_File->setFont(actionFont);
    actionAbout = makeAction(window, "actionAbout");
    actionAbout->setFont(actionFont);
    actionCallibration = makeAction(window, "actionCallibration");
    actionSave = makeAction(window, "actionSave");
    actionSave->setFont(actionFont);
    actionPIGE_Yield_Analysis = makeAction(window, "actionPIGE_Yield_Analysis");
    actionPIXE_Analysis = makeAction(window, "actionPIXE_Analysis");
    actionLayer_Settings = makeAction(window, "actionLayer_Settings");
    actionLayer_Settings->setFont(actionFont);
    actionCalculation_Settings = makeAction(window, "actionCalculation_Settings");
    actionCalculation_Settings->setFont(actionFont);
    actionDocumentation = makeAction(window, "actionDocumentation");
    actionDocumentation->setFont(actionFont);
    actionClear_Project = makeAction(window, "actionClear_Project");
    actionClear_Project->setFont(actionFont);
    actionPlotter_GUI = makeAction(window, "actionPlotter_GUI");
    actionIBANDL_Scrapper = makeAction(window, "actionIBANDL_Scrapper");
    actionIBANDL_Scrapper->setFont(actionFont);
    actionProjectile_Settings = makeAction(window, "actionProjectile_Settings");
    actionApplication_Settings = makeAction(window, "actionApplication_Settings");
    actionApplication_Settings->setFont(actionFont);
    actionImport_from_xnra = makeAction(window, "actionImport_from_xnra");
    actionCross_Section_Settings = makeAction(window, "actionCross_Section_Settings");
    actionCalculate_Spectrum = makeAction(window, "actionCalculate_Spectrum");
    actionCalculate_Spectrum->setFont(actionFont);
    actionCalculate_Spectrum_Fast = makeAction(window, "actionCalculate_Spectrum_Fast");
    actionDark_Mode = makeAction(window, "actionDark_Mode");
    // Dark Mode starts checked; what that state changes depends on the slots connected to the
    // action.
    actionDark_Mode->setCheckable(true);
    actionDark_Mode->setChecked(true);
    actionDark_Mode->setFont(actionFont);
    actionKill_all_SIMNRA_Instances = makeAction(window, "actionKill_all_SIMNRA_Instances");
    actionKill_all_SIMNRA_Instances->setFont(actionFont);
    actionML_Settings = makeAction(window, "actionML_Settings");
    actionML_Settings->setFont(actionFont);
    actionRedo_Fits = makeAction(window, "actionRedo_Fits");
    actionFit_Filter_Settings = makeAction(window, "actionFit_Filter_Settings");
    actionFit_Settings = makeAction(window, "actionFit_Settings");
    actionFit_Settings->setFont(actionFont);
    actionClear_Temp = makeAction(window, "actionClear_Temp");
    actionClear_Temp->setFont(actionFont);
    actionRBS = makeAction(window, "actionRBS");
    actionShow_Element_Spectra = makeAction(window, "actionShow_Element_Spectra");
    // The three spectrum-viewer options start checked, while the depth and concentration grids
    // below start unchecked.
    actionShow_Element_Spectra->setCheckable(true);
    actionShow_Element_Spectra->setChecked(true);
    actionShow_Channel_Grid = makeAction(window, "actionShow_Channel_Grid");
    actionShow_Channel_Grid->setCheckable(true);
    actionShow_Channel_Grid->setChecked(true);
    actionShow_Count_Grid = makeAction(window, "actionShow_Count_Grid");
    actionShow_Count_Grid->setCheckable(true);
    actionShow_Count_Grid->setChecked(true);
    actionShow_Depth_Grid = makeAction(window, "actionShow_Depth_Grid");
    actionShow_Depth_Grid->setCheckable(true);
    actionShow_Concentration_Grid = makeAction(window, "actionShow_Concentration_Grid");
    actionShow_Concentration_Grid->setCheckable(true);
    actionParameter_Viewer = makeAction(window, "actionParameter_Viewer");
    actionParameter_Viewer->setFont(actionFont);
    actionWindow_Scaling = makeAction(window, "actionWindow_Scaling");
    actionWindow_Scaling->setFont(actionFont);
    actionAdd_spectrum_files = makeAction(window, "actionAdd_spectrum_files");
    actionAdd_spectrum_files->setFont(actionFont);
    actionClear_Old_Results = makeAction(window, "actionClear_Old_Results");
    actionCheck_for_an_update = makeAction(window, "actionCheck_for_an_update");
    actionAdd_ibas_file = makeAction(window, "actionAdd_ibas_file");
    actionChangelog = makeAction(window, "actionChangelog");
    actionShow_temp_folder = makeAction(window, "actionShow_temp_folder");
    actionSave_project_as = makeAction(window, "actionSave_project_as");
    actionShortcuts = makeAction(window, "actionShortcuts");
    actionRun_Analysis = makeAction(window, "actionRun_Analysis");
    actionAbort_Analysis = makeAction(window, "actionAbort_Analysis");
    actionExclude_Points = makeAction(window, "actionExclude_Points");
    actionOutlier = makeAction(window, "actionOutlier");
    actionOutlier_2 = makeAction(window, "actionOutlier_2");
    actionExclude = makeAction(window, "actionExclude");
    actionInterpolation = makeAction(window, "actionInterpolation");
    actionData_generator = makeAction(window, "actionData_generator");
    actionTraining = makeAction(window, "actionTraining");
    actionFine_tuning = makeAction(window, "actionFine_tuning");
    actionDepth_in_nm = makeAction(window, "actionDepth_in_nm");
    // Depth in nm starts unchecked, and so does Pie Chart in Weight further down.
    actionDepth_in_nm->setCheckable(true);
    actionDorvane_Settings = makeAction(window, "actionDorvane_Settings");
    actionZELM_Settings = makeAction(window, "actionZELM_Settings");
    // Hidden: the action is still added to the Settings menu below, but a hidden action shows no
    // entry there.
    actionZELM_Settings->setVisible(false);
    actionViewer_Settings = makeAction(window, "actionViewer_Settings");
    actionLive_Analysis = makeAction(window, "actionLive_Analysis");
    actionRecent_Project = makeAction(window, "actionRecent_Project");
    actionExport_xlsx = makeAction(window, "actionExport_xlsx");
    actionPie_Chart_in_Weight = makeAction(window, "actionPie_Chart_in_Weight");
    actionPie_Chart_in_Weight->setCheckable(true);
    actionAdd_spectrum_parser_definition = makeAction(window, "actionAdd_spectrum_parser_definition");
    centralwidget = makeWidget<QWidget>(window, "centralwidget");
    // Not fixed in height: a fixed central widget makes its whole preferred
    // height the window's smallest, taller than many laptop screens.
    centralwidget->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    // The outer stack: the main area on top and the status row under it, with zero spacing and
    // margins.
    verticalLayout_17 = makeLayout<QVBoxLayout>(centralwidget, "verticalLayout_17");
    setTightLayout(verticalLayout_17, 0);
    // Tool strip and central frame side by side, 4 pixels apart; this layout joins
    // verticalLayout_17 only after both are filled.
    mainArea = makeInnerLayout<QHBoxLayout>("mainArea");
    mainArea->setSpacing(4);

    // Tool strip on the left.
    shortCut = makeFrame(centralwidget, "shortCut", QFrame::Box, QFrame::Raised);
    // Paints the strip's background from its palette, so it shows as one solid band.
    shortCut->setFont(windowFont());
    shortCut->setAutoFillBackground(true);
    shortCut->setLineWidth(0);
    verticalLayout_16 = makeLayout<QVBoxLayout>(shortCut, "verticalLayout_16");
    // 2-pixel margins around the strip's buttons.
    verticalLayout_16->setContentsMargins(2, 2, 2, 2);
    // Run, Live, Abort and Spectra come first, then Open and Save, then the two settings buttons,
    // each group split from the next by a sunken horizontal line.
    pushButton_start = makeToolButton(shortCut, "pushButton_start", true);
    verticalLayout_16->addWidget(pushButton_start);
    pushButton_live = makeToolButton(shortCut, "pushButton_live", true);
    verticalLayout_16->addWidget(pushButton_live);
    pushButton_stop = makeToolButton(shortCut, "pushButton_stop", true);
    verticalLayout_16->addWidget(pushButton_stop);
    pushButton_spectrum = makeToolButton(shortCut, "pushButton_spectrum", true);
    verticalLayout_16->addWidget(pushButton_spectrum);
    line_2 = makeFrame(shortCut, "line_2", QFrame::HLine, QFrame::Sunken);
    verticalLayout_16->addWidget(line_2);
    button_open = makeToolButton(shortCut, "button_open", false);
    verticalLayout_16->addWidget(button_open);
    button_save = makeToolButton(shortCut, "button_save", false);
    verticalLayout_16->addWidget(button_save);
    line_4 = makeFrame(shortCut, "line_4", QFrame::HLine, QFrame::Sunken);
    verticalLayout_16->addWidget(line_4);
    button_Settings = makeToolButton(shortCut, "button_Settings", false);
    verticalLayout_16->addWidget(button_Settings);
    button_viewer_settings = makeToolButton(shortCut, "button_viewer_settings", false);
    verticalLayout_16->addWidget(button_viewer_settings);
    // This expanding spacer takes all spare height, pushing the last line and the fit-status
    // button to the bottom of the strip; 401 is only its preferred height.
    verticalSpacer = new QSpacerItem(20, 401, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_16->addItem(verticalSpacer);
    line_5 = makeFrame(shortCut, "line_5", QFrame::HLine, QFrame::Sunken);
    verticalLayout_16->addWidget(line_5);
    pushButton_fitStatus = makeToolButton(shortCut, "pushButton_fitStatus", true);
    verticalLayout_16->addWidget(pushButton_fitStatus);
    mainArea->addWidget(shortCut);

    // Holds the three columns; its zero line widths leave no visible border.
    centralFrame = makeFrame(centralwidget, "centralFrame", QFrame::Box, QFrame::Plain);
    centralFrame->setFont(windowFont());
    centralFrame->setLineWidth(0);
    centralFrame->setMidLineWidth(0);
    horizontalLayout_4 = makeLayout<QHBoxLayout>(centralFrame, "horizontalLayout_4");
    setTightLayout(horizontalLayout_4, 0);
    mainView = makeWidget<QWidget>(centralFrame, "mainView");
    mainView->setFont(windowFont());
    horizontalLayout = makeLayout<QHBoxLayout>(mainView, "horizontalLayout");
    // The three columns sit 2 pixels apart; their equal stretches are set after the right column
    // is added.
    setTightLayout(horizontalLayout, 2);

    // Left column: sample points and parameters.
    leftColumn = makeFrame(mainView, "leftColumn", QFrame::Panel, QFrame::Sunken);
    leftColumn->setFont(windowFont());
    leftColumn->setLineWidth(0);
    verticalLayout_14 = makeLayout<QVBoxLayout>(leftColumn, "verticalLayout_14");
    setTightLayout(verticalLayout_14, 0);
    // The sample panel sits over the parameter panel, 5 pixels apart.
    splitter_left = makeWidget<QWidget>(leftColumn, "splitter_left");
    splitter_left->setFont(windowFont());
    verticalLayout_9 = makeLayout<QVBoxLayout>(splitter_left, "verticalLayout_9");
    setTightLayout(verticalLayout_9, 5);
    widget_3 = makeWidget<QWidget>(splitter_left, "widget_3");
    widget_3->setFont(windowFont());
    verticalLayout_12 = makeLayout<QVBoxLayout>(widget_3, "verticalLayout_12");
    setTightLayout(verticalLayout_12, 0);
    // Each panel in the columns is a checkable header button over a raised frame that holds the
    // content.
    pushButton = makeHeaderButton(widget_3, "pushButton");
    verticalLayout_12->addWidget(pushButton);
    frame = makeFrame(widget_3, "frame", QFrame::StyledPanel, QFrame::Raised);
    frame->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    frame->setFont(windowFont());
    verticalLayout_15 = makeLayout<QVBoxLayout>(frame, "verticalLayout_15");
    setTightLayout(verticalLayout_15, 0);
    // Expanding with a 1 by 1 minimum, so the list takes spare room but never holds the column
    // open. It has no frame of its own; the raised frame around it draws the border.
    listWidget_samples = makeWidget<QListWidget>(frame, "listWidget_samples");
    listWidget_samples->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    listWidget_samples->setMinimumSize(1, 1);
    listWidget_samples->setFont(listFont());
    listWidget_samples->setFrameShape(QFrame::NoFrame);
    listWidget_samples->setLineWidth(0);
    verticalLayout_15->addWidget(listWidget_samples);
    verticalLayout_12->addWidget(frame);
    verticalLayout_9->addWidget(widget_3);
    widget_4 = makeWidget<QWidget>(splitter_left, "widget_4");
    widget_4->setFont(windowFont());
    verticalLayout_2 = makeLayout<QVBoxLayout>(widget_4, "verticalLayout_2");
    setTightLayout(verticalLayout_2, 0);
    pushButton_2 = makeHeaderButton(widget_4, "pushButton_2");
    verticalLayout_2->addWidget(pushButton_2);
    frame_2 = makeFrame(widget_4, "frame_2", QFrame::StyledPanel, QFrame::Raised);
    frame_2->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    frame_2->setFont(windowFont());
    verticalLayout_3 = makeLayout<QVBoxLayout>(frame_2, "verticalLayout_3");
    setTightLayout(verticalLayout_3, 2);
    tableWidget = makeWidget<QTableWidget>(frame_2, "tableWidget");
    // The three columns and a header item for each are made here, so that retranslateUi has items
    // to give the Parameter, Status and Value texts; without them horizontalHeaderItem would
    // return null there.
    tableWidget->setColumnCount(3);
    // Header font: the default family at 9 points, a point below the table's own font.
    QFont headerFont;
    headerFont.setPointSize(9);
    for (int column = 0; column < 3; ++column) {
        auto* header = new QTableWidgetItem();
        header->setFont(headerFont);
        tableWidget->setHorizontalHeaderItem(column, header);
    }
    tableWidget->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    tableWidget->setFont(windowFont());
    tableWidget->setFrameShape(QFrame::NoFrame);
    verticalLayout_3->addWidget(tableWidget);
    verticalLayout_3->setStretch(0, 30);
    verticalLayout_2->addWidget(frame_2);
    verticalLayout_9->addWidget(widget_4);
    verticalLayout_14->addWidget(splitter_left);
    horizontalLayout->addWidget(leftColumn);

    // Centre column: spectrum viewer and depth-profile viewer.
    centerColumn = makeFrame(mainView, "centerColumn", QFrame::Panel, QFrame::Plain);
    centerColumn->setFont(windowFont());
    // The centre column keeps a 1-pixel plain border, while both side columns have line width 0.
    centerColumn->setLineWidth(1);
    verticalLayout_8 = makeLayout<QVBoxLayout>(centerColumn, "verticalLayout_8");
    setTightLayout(verticalLayout_8, 0);
    centralColumn_View = makeWidget<QWidget>(centerColumn, "centralColumn_View");
    centralColumn_View->setFont(windowFont());
    horizontalLayout_8 = makeLayout<QHBoxLayout>(centralColumn_View, "horizontalLayout_8");
    setTightLayout(horizontalLayout_8, 4);
    centralColumn = makeWidget<QWidget>(centralColumn_View, "centralColumn");
    verticalLayout_10 = makeLayout<QVBoxLayout>(centralColumn, "verticalLayout_10");
    setTightLayout(verticalLayout_10, 5);
    // The spectrum viewer: plot_area_1 is an empty widget for the plot, above the control frame
    // frame_8.
    groupBox_SpectrumViewer = makeWidget<QGroupBox>(centralColumn, "groupBox_SpectrumViewer");
    groupBox_SpectrumViewer->setFont(windowFont());
    groupBox_SpectrumViewer->setAlignment(Qt::AlignCenter);
    groupBox_SpectrumViewer->setFlat(false);
    groupBox_SpectrumViewer->setCheckable(false);
    verticalLayout = makeLayout<QVBoxLayout>(groupBox_SpectrumViewer, "verticalLayout");
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(3, 3, 3, 3);
    plot_area_1 = makeWidget<QWidget>(groupBox_SpectrumViewer, "plot_area_1");
    verticalLayout->addWidget(plot_area_1);
    frame_8 = makeFrame(groupBox_SpectrumViewer, "frame_8", QFrame::StyledPanel, QFrame::Raised);
    frame_8->setFont(windowFont());
    verticalLayout_21 = makeLayout<QVBoxLayout>(frame_8, "verticalLayout_21");
    setTightLayout(verticalLayout_21, 4);
    // The Elemental Spectra check box sits on the left; the spacer pushes the Method label and
    // comboBox_3 to the right.
    horizontalLayout_14 = makeInnerLayout<QHBoxLayout>("horizontalLayout_14");
    checkBox_5 = makeWidget<QCheckBox>(frame_8, "checkBox_5");
    checkBox_5->setFont(windowFont());
    // Elemental Spectra starts checked.
    checkBox_5->setChecked(true);
    horizontalLayout_14->addWidget(checkBox_5);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_14->addItem(horizontalSpacer);
    horizontalLayout_15 = makeInnerLayout<QHBoxLayout>("horizontalLayout_15");
    label_16 = makeWidget<QLabel>(frame_8, "label_16");
    label_16->setFont(windowFont());
    horizontalLayout_15->addWidget(label_16);
    // comboBox_3 is made with no items, and retranslateUi gives it none.
    comboBox_3 = makeWidget<QComboBox>(frame_8, "comboBox_3");
    comboBox_3->setFont(windowFont());
    horizontalLayout_15->addWidget(comboBox_3);
    horizontalLayout_14->addLayout(horizontalLayout_15);
    verticalLayout_21->addLayout(horizontalLayout_14);
    verticalLayout_21->setStretch(0, 1);
    verticalLayout->addWidget(frame_8);
    // The plot gets ten parts of spare height to the control frame's one.
    verticalLayout->setStretch(0, 10);
    verticalLayout->setStretch(1, 1);
    verticalLayout_10->addWidget(groupBox_SpectrumViewer);

    // The depth-profile viewer, built like the spectrum viewer: plot_area_2 above the control
    // frame frame_7.
    groupBox_EDP = makeWidget<QGroupBox>(centralColumn, "groupBox_EDP");
    groupBox_EDP->setFont(windowFont());
    groupBox_EDP->setAlignment(Qt::AlignCenter);
    groupBox_EDP->setCheckable(false);
    verticalLayout_5 = makeLayout<QVBoxLayout>(groupBox_EDP, "verticalLayout_5");
    setTightLayout(verticalLayout_5, 2);
    plot_area_2 = makeWidget<QWidget>(groupBox_EDP, "plot_area_2");
    plot_area_2->setFont(windowFont());
    verticalLayout_5->addWidget(plot_area_2);
    frame_7 = makeFrame(groupBox_EDP, "frame_7", QFrame::StyledPanel, QFrame::Raised);
    frame_7->setFont(windowFont());
    verticalLayout_18 = makeLayout<QVBoxLayout>(frame_7, "verticalLayout_18");
    setTightLayout(verticalLayout_18, 4);
    horizontalSlider = makeWidget<QSlider>(frame_7, "horizontalSlider");
    horizontalSlider->setFont(windowFont());
    horizontalSlider->setOrientation(Qt::Horizontal);
    // Arrow keys move the handle by 4 and page steps by 5; no range is set here, so QSlider's
    // default range applies.
    horizontalSlider->setSingleStep(4);
    horizontalSlider->setPageStep(5);
    // Report the depth only when the handle is released: every value change
    // redraws maps.
    horizontalSlider->setTracking(false);
    horizontalSlider->setTickPosition(QSlider::TicksBelow);
    horizontalSlider->setInvertedAppearance(false);
    horizontalSlider->setInvertedControls(false);
    verticalLayout_18->addWidget(horizontalSlider);
    horizontalLayout_5 = makeInnerLayout<QHBoxLayout>("horizontalLayout_5");
    verticalLayout_19 = makeInnerLayout<QVBoxLayout>("verticalLayout_19");
    horizontalLayout_7 = makeInnerLayout<QHBoxLayout>("horizontalLayout_7");
    label_12 = makeWidget<QLabel>(frame_7, "label_12");
    label_12->setFont(windowFont());
    horizontalLayout_7->addWidget(label_12);
    comboBox = makeWidget<QComboBox>(frame_7, "comboBox");
    comboBox->setFont(windowFont());
    // Four empty items, which retranslateUi names by index 0 to 3 as Fit Status, Point (1D), Cross
    // Section (2D) and Scatter (3D); the count here and those indexes must stay in step.
    for (int item = 0; item < 4; ++item) {
        comboBox->addItem(QString());
    }
    horizontalLayout_7->addWidget(comboBox);
    // In both label rows the label takes two parts of the width and the combo box three.
    horizontalLayout_7->setStretch(0, 2);
    horizontalLayout_7->setStretch(1, 3);
    verticalLayout_19->addLayout(horizontalLayout_7);
    horizontalLayout_12 = makeInnerLayout<QHBoxLayout>("horizontalLayout_12");
    label_15 = makeWidget<QLabel>(frame_7, "label_15");
    label_15->setFont(windowFont());
    horizontalLayout_12->addWidget(label_15);
    comboBox_2 = makeWidget<QComboBox>(frame_7, "comboBox_2");
    comboBox_2->setFont(windowFont());
    // One item, which retranslateUi names All elements.
    comboBox_2->addItem(QString());
    horizontalLayout_12->addWidget(comboBox_2);
    horizontalLayout_12->setStretch(0, 2);
    horizontalLayout_12->setStretch(1, 3);
    verticalLayout_19->addLayout(horizontalLayout_12);
    horizontalLayout_5->addLayout(verticalLayout_19);
    verticalLayout_20 = makeInnerLayout<QVBoxLayout>("verticalLayout_20");
    checkBox = makeWidget<QCheckBox>(frame_7, "checkBox");
    checkBox->setFont(windowFont());
    // Plot Data Point Indicator starts checked and Include excluded points unchecked.
    checkBox->setChecked(true);
    verticalLayout_20->addWidget(checkBox);
    checkBox_2 = makeWidget<QCheckBox>(frame_7, "checkBox_2");
    checkBox_2->setFont(windowFont());
    checkBox_2->setChecked(false);
    verticalLayout_20->addWidget(checkBox_2);
    horizontalLayout_5->addLayout(verticalLayout_20);
    verticalLayout_18->addLayout(horizontalLayout_5);
    verticalLayout_5->addWidget(frame_7);
    // The plot gets 100 parts of spare height to the control frame's one.
    verticalLayout_5->setStretch(0, 100);
    verticalLayout_5->setStretch(1, 1);
    verticalLayout_10->addWidget(groupBox_EDP);
    horizontalLayout_8->addWidget(centralColumn);
    verticalLayout_8->addWidget(centralColumn_View);
    horizontalLayout->addWidget(centerColumn);

    // Right column: point information, pie chart, message log, progress.
    rightColumn = makeFrame(mainView, "rightColumn", QFrame::Panel, QFrame::Sunken);
    rightColumn->setFont(windowFont());
    rightColumn->setLineWidth(0);
    verticalLayout_23 = makeLayout<QVBoxLayout>(rightColumn, "verticalLayout_23");
    setTightLayout(verticalLayout_23, 0);
    rightViewWidget = makeWidget<QWidget>(rightColumn, "rightViewWidget");
    rightViewWidget->setFont(windowFont());
    verticalLayout_13 = makeLayout<QVBoxLayout>(rightViewWidget, "verticalLayout_13");
    verticalLayout_13->setSpacing(5);
    // A 1-pixel left margin only, keeping the right column's panels off its left edge.
    verticalLayout_13->setContentsMargins(1, 0, 0, 0);
    // Point info: a header button over tableWidget_2, which is given no rows or columns here.
    widget_2 = makeWidget<QWidget>(rightViewWidget, "widget_2");
    widget_2->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    widget_2->setFont(windowFont());
    verticalLayout_7 = makeLayout<QVBoxLayout>(widget_2, "verticalLayout_7");
    setTightLayout(verticalLayout_7, 0);
    pushButton_3 = makeHeaderButton(widget_2, "pushButton_3");
    verticalLayout_7->addWidget(pushButton_3);
    tableWidget_2 = makeWidget<QTableWidget>(widget_2, "tableWidget_2");
    // Expanding across, so the table fills the column's width.
    tableWidget_2->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    verticalLayout_7->addWidget(tableWidget_2);
    verticalLayout_13->addWidget(widget_2);
    widget_5 = makeWidget<QWidget>(rightViewWidget, "widget_5");
    verticalLayout_11 = makeLayout<QVBoxLayout>(widget_5, "verticalLayout_11");
    setTightLayout(verticalLayout_11, 0);
    comboBox_viewtype = makeWidget<QComboBox>(widget_5, "comboBox_viewtype");
    // Left to right is set explicitly, so the combo box keeps that direction even under a
    // right-to-left application.
    comboBox_viewtype->setLayoutDirection(Qt::LeftToRight);
    // Centred by the theme (centerComboBox): a combo box has no "alignment"
    // property for a style sheet to set, and Qt warns about one at every start.
    comboBox_viewtype->addItem(QString());
    // Two items, which retranslateUi names by index as Pie Chart (Slice) and Pie Chart (Bulk);
    // widget_piechart below is an empty widget for the chart.
    comboBox_viewtype->addItem(QString());
    verticalLayout_11->addWidget(comboBox_viewtype);
    widget_piechart = makeWidget<QWidget>(widget_5, "widget_piechart");
    verticalLayout_11->addWidget(widget_piechart);
    verticalLayout_13->addWidget(widget_5);
    // The message panel: a header button over frame_4, which holds textEdit_status.
    widget = makeWidget<QWidget>(rightViewWidget, "widget");
    widget->setFont(windowFont());
    verticalLayout_22 = makeLayout<QVBoxLayout>(widget, "verticalLayout_22");
    setTightLayout(verticalLayout_22, 0);
    pushButton_4 = makeHeaderButton(widget, "pushButton_4");
    verticalLayout_22->addWidget(pushButton_4);
    frame_4 = makeFrame(widget, "frame_4", QFrame::StyledPanel, QFrame::Raised);
    frame_4->setFont(windowFont());
    verticalLayout_6 = makeLayout<QVBoxLayout>(frame_4, "verticalLayout_6");
    setTightLayout(verticalLayout_6, 0);
    textEdit_status = makeWidget<QTextEdit>(frame_4, "textEdit_status");
    textEdit_status->setMinimumSize(1, 1);
    textEdit_status->setFont(listFont());
    textEdit_status->setFrameShape(QFrame::NoFrame);
    verticalLayout_6->addWidget(textEdit_status);
    verticalLayout_22->addWidget(frame_4);
    verticalLayout_13->addWidget(widget);
    // Point info, the pie chart and the message log share spare height equally.
    verticalLayout_13->setStretch(0, 1);
    verticalLayout_13->setStretch(1, 1);
    verticalLayout_13->setStretch(2, 1);
    verticalLayout_23->addWidget(rightViewWidget);
    // The progress bar goes under rightViewWidget rather than inside it, so it spans the column at
    // its bottom whatever size the panels take.
    progressBar = makeWidget<QProgressBar>(rightColumn, "progressBar");
    // A minimum of 1 by 0 pixels, so the bar never holds the column open.
    progressBar->setMinimumSize(1, 0);
    progressBar->setFont(listFont());
    // Starts at 0 and shows its "%p%" text centred.
    progressBar->setValue(0);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setTextVisible(true);
    progressBar->setInvertedAppearance(false);
    progressBar->setTextDirection(QProgressBar::TopToBottom);
    verticalLayout_23->addWidget(progressBar);
    horizontalLayout->addWidget(rightColumn);
    // Extra width is split equally between the three columns.
    horizontalLayout->setStretch(0, 1);
    horizontalLayout->setStretch(1, 1);
    horizontalLayout->setStretch(2, 1);
    horizontalLayout_4->addWidget(mainView);
    mainArea->addWidget(centralFrame);
    verticalLayout_17->addLayout(mainArea);

    // Status row.
    horizontalLayout_3 = makeInnerLayout<QHBoxLayout>("horizontalLayout_3");
    horizontalLayout_3->setSpacing(6);
    // statusText sits at the far left; the spacer after it pushes every later item to the right
    // edge.
    statusText = makeWidget<QLabel>(centralwidget, "statusText");
    statusText->setFont(windowFont());
    horizontalLayout_3->addWidget(statusText);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer_2);
    line_3 = makeFrame(centralwidget, "line_3", QFrame::VLine, QFrame::Sunken);
    horizontalLayout_3->addWidget(line_3);
    checkBox_3 = makeWidget<QCheckBox>(centralwidget, "checkBox_3");
    // Live show starts unchecked; its tooltip warns that refreshing plots during fits can lag.
    checkBox_3->setChecked(false);
    horizontalLayout_3->addWidget(checkBox_3);
    checkBox_spectrum = makeWidget<QCheckBox>(centralwidget, "checkBox_spectrum");
    checkBox_spectrum->setFont(windowFont());
    // Both control check boxes start checked, matching frame_8 and frame_7, which start visible;
    // the connections at the end of setupUi keep them in step from the first toggle on.
    checkBox_spectrum->setChecked(true);
    horizontalLayout_3->addWidget(checkBox_spectrum);
    checkBox_edp = makeWidget<QCheckBox>(centralwidget, "checkBox_edp");
    checkBox_edp->setFont(windowFont());
    checkBox_edp->setChecked(true);
    horizontalLayout_3->addWidget(checkBox_edp);
    line_9 = makeFrame(centralwidget, "line_9", QFrame::VLine, QFrame::Sunken);
    horizontalLayout_3->addWidget(line_9);
    // The value labels sit next to their captions: label_time after Elapsed, label_eta after ETA.
    label_13 = makeWidget<QLabel>(centralwidget, "label_13");
    horizontalLayout_3->addWidget(label_13);
    label_time = makeWidget<QLabel>(centralwidget, "label_time");
    horizontalLayout_3->addWidget(label_time);
    line_8 = makeFrame(centralwidget, "line_8", QFrame::VLine, QFrame::Sunken);
    horizontalLayout_3->addWidget(line_8);
    label_14 = makeWidget<QLabel>(centralwidget, "label_14");
    horizontalLayout_3->addWidget(label_14);
    label_eta = makeWidget<QLabel>(centralwidget, "label_eta");
    horizontalLayout_3->addWidget(label_eta);
    line_10 = makeFrame(centralwidget, "line_10", QFrame::VLine, QFrame::Sunken);
    horizontalLayout_3->addWidget(line_10);
    button_refresh = makeWidget<QToolButton>(centralwidget, "button_refresh");
    // A plain tool button with a 20-pixel icon, smaller than the strip's 35-pixel icons.
    button_refresh->setIconSize(QSize(20, 20));
    horizontalLayout_3->addWidget(button_refresh);
    verticalLayout_17->addLayout(horizontalLayout_3);
    // The main area gets 1000 parts of spare height to the status row's one, which keeps the
    // status row close to its own height.
    verticalLayout_17->setStretch(0, 1000);
    verticalLayout_17->setStretch(1, 1);
    // The window takes ownership of the central widget and its whole tree.
    window->setCentralWidget(centralwidget);

    // Menu bar; the members follow the form's member order, the bar shows
    // Files, View, Tools, Settings, Calculate, About.
    menubar = makeWidget<QMenuBar>(window, "menubar");
    // Starts as wide as the initial window; once setMenuBar has run, the window places and sizes
    // the bar itself.
    menubar->setGeometry(QRect(0, 0, 1286, 21));
    menubar->setFont(windowFont());
    menuExit = makeWidget<QMenu>(menubar, "menuExit");
    menuExit->setFont(windowFont());
    menuView = makeWidget<QMenu>(menubar, "menuView");
    menuView->setFont(windowFont());
    // The two viewer submenus are children of menuView and appear in it only through their
    // menuAction added below.
    menuSpectrum_Viewer = makeWidget<QMenu>(menuView, "menuSpectrum_Viewer");
    menuSpectrum_Viewer->setFont(windowFont());
    menuDepth_Profile_Viewer = makeWidget<QMenu>(menuView, "menuDepth_Profile_Viewer");
    menuTools = makeWidget<QMenu>(menubar, "menuTools");
    menuTools->setFont(windowFont());
    menuAbout = makeWidget<QMenu>(menubar, "menuAbout");
    menuAbout->setFont(windowFont());
    menuPreference = makeWidget<QMenu>(menubar, "menuPreference");
    menuPreference->setFont(windowFont());
    menuCalculate = makeWidget<QMenu>(menubar, "menuCalculate");
    menuCalculate->setFont(windowFont());
    window->setMenuBar(menubar);

    // A menu shows in the bar only once its menuAction is added here.
    menubar->addAction(menuExit->menuAction());
    menubar->addAction(menuView->menuAction());
    menubar->addAction(menuTools->menuAction());
    menubar->addAction(menuPreference->menuAction());
    menubar->addAction(menuCalculate->menuAction());
    menubar->addAction(menuAbout->menuAction());
    // Files: open, recent projects, save, save as, export and clear.
    menuExit->addAction(actionOpen_File);
    menuExit->addAction(actionRecent_Project);
    menuExit->addAction(actionSave);
    menuExit->addAction(actionSave_project_as);
    menuExit->addAction(actionExport_xlsx);
    menuExit->addAction(actionClear_Project);
    menuView->addAction(menuSpectrum_Viewer->menuAction());
    menuView->addAction(menuDepth_Profile_Viewer->menuAction());
    // The separator splits the two viewer submenus from the window-wide toggles.
    menuView->addSeparator();
    menuView->addAction(actionWindow_Scaling);
    menuView->addAction(actionDark_Mode);
    menuView->addAction(actionDepth_in_nm);
    menuView->addAction(actionPie_Chart_in_Weight);
    menuSpectrum_Viewer->addAction(actionShow_Element_Spectra);
    menuSpectrum_Viewer->addAction(actionShow_Channel_Grid);
    menuSpectrum_Viewer->addAction(actionShow_Count_Grid);
    menuDepth_Profile_Viewer->addAction(actionShow_Depth_Grid);
    menuDepth_Profile_Viewer->addAction(actionShow_Concentration_Grid);
    menuTools->addAction(actionKill_all_SIMNRA_Instances);
    menuTools->addAction(actionClear_Old_Results);
    menuTools->addAction(actionAdd_spectrum_parser_definition);
    menuPreference->addAction(actionDorvane_Settings);
    menuPreference->addAction(actionViewer_Settings);
    menuPreference->addAction(actionZELM_Settings);
    // Calculate: spectrum calculation and the three analysis actions, run, abort and live.
    menuCalculate->addAction(actionCalculate_Spectrum);
    menuCalculate->addAction(actionRun_Analysis);
    menuCalculate->addAction(actionAbort_Analysis);
    menuCalculate->addAction(actionLive_Analysis);
    menuAbout->addAction(actionAbout);
    menuAbout->addAction(actionDocumentation);
    menuAbout->addAction(actionChangelog);
    menuAbout->addAction(actionShortcuts);
    menuAbout->addAction(actionCheck_for_an_update);

    // Runs after every widget, header item and combo box item exists, because retranslateUi
    // dereferences them all.
    retranslateUi(window);

    // Each control frame is visible exactly while its check box is checked.
    QObject::connect(checkBox_spectrum, &QCheckBox::toggled, frame_8, &QWidget::show);
    // Connections run in the order they were made. On toggled(true), show and then
    // setVisible(true) both show the frame. On toggled(false), show runs first and
    // setVisible(false) then hides it, so the second connection decides.
    QObject::connect(checkBox_spectrum, &QCheckBox::toggled, frame_8, &QWidget::setVisible);
    QObject::connect(checkBox_edp, &QCheckBox::toggled, frame_7, &QWidget::show);
    QObject::connect(checkBox_edp, &QCheckBox::toggled, frame_7, &QWidget::setVisible);

    // Last, so every named child already exists; each window slot named on_<objectName>_<signal>
    // is connected to that object's signal.
    QMetaObject::connectSlotsByName(window);
}

// Sets only texts, tooltips, status tips and titles. Each call also resets the status text and
// both time labels to Ready, 00:00:00 and 00:00.
void MainWindow::retranslateUi(QMainWindow* window) {
    window->setWindowTitle(tr("Dorvane "));
    actionOpen_File->setText(tr("Open project"));
    actionAbout->setText(tr("About"));
    actionCallibration->setText(tr("Callibration"));
    actionSave->setText(tr("Save project"));
    actionPIGE_Yield_Analysis->setText(tr("PIGE Yield Analysis"));
    actionPIXE_Analysis->setText(tr("PIXE Analysis"));
    actionLayer_Settings->setText(tr("Layer Settings"));
    actionCalculation_Settings->setText(tr("Calculation Settings"));
    actionDocumentation->setText(tr("Documentation"));
    actionClear_Project->setText(tr("Clear project"));
    actionPlotter_GUI->setText(tr("2D Plotter"));
    actionIBANDL_Scrapper->setText(tr("IBANDL Scrapper"));
    actionProjectile_Settings->setText(tr("Projectile Settings"));
    actionApplication_Settings->setText(tr("Application Settings"));
    actionImport_from_xnra->setText(tr("Import From .xnra"));
    actionCross_Section_Settings->setText(tr("Cross Section Settings"));
    actionCalculate_Spectrum->setText(tr("Calculate Spectrum (F10)"));
    actionCalculate_Spectrum_Fast->setText(tr("Calculate Spectrum Fast"));
    actionDark_Mode->setText(tr("Dark Mode"));
    actionKill_all_SIMNRA_Instances->setText(tr("Kill all SIMNRA Instances"));
    actionML_Settings->setText(tr("ML Settings"));
    actionRedo_Fits->setText(tr("Redo Fits"));
    actionFit_Filter_Settings->setText(tr("Fit Filter Settings"));
    actionFit_Settings->setText(tr("Fit Settings"));
    actionClear_Temp->setText(tr("Clear Temp Files"));
    actionRBS->setText(tr("RBS"));
    actionShow_Element_Spectra->setText(tr("Show Element Spectra"));
    actionShow_Channel_Grid->setText(tr("Show Channel Grid"));
    actionShow_Count_Grid->setText(tr("Show Count Grid"));
    actionShow_Depth_Grid->setText(tr("Show Depth Grid"));
    actionShow_Concentration_Grid->setText(tr("Show Concentration Grid"));
    actionParameter_Viewer->setText(tr("Parameter Viewer"));
    actionWindow_Scaling->setText(tr("Window Scaling"));
    actionAdd_spectrum_files->setText(tr("Add spectrum files"));
    actionClear_Old_Results->setText(tr("Clear Results"));
    actionCheck_for_an_update->setText(tr("Check for an Update"));
    actionAdd_ibas_file->setText(tr("Add .ibas file"));
    actionChangelog->setText(tr("Changelog"));
    actionShow_temp_folder->setText(tr("Show temp folder"));
    actionSave_project_as->setText(tr("Save project as"));
    actionShortcuts->setText(tr("Shortcuts"));
    actionRun_Analysis->setText(tr("Run Analysis"));
    actionAbort_Analysis->setText(tr("Abort Analysis"));
    actionExclude_Points->setText(tr("Exclude Points"));
    actionOutlier->setText(tr("Outlier"));
    actionOutlier_2->setText(tr("Outlier"));
    actionExclude->setText(tr("Exclude Points"));
    actionInterpolation->setText(tr("Interpolation"));
    actionData_generator->setText(tr("Data generator"));
    actionTraining->setText(tr("Training"));
    actionFine_tuning->setText(tr("Fine-tuning"));
    actionDepth_in_nm->setText(tr("Depth in nm"));
    actionDorvane_Settings->setText(tr("Dorvane Settings"));
    actionZELM_Settings->setText(tr("ZELM Settings"));
    actionViewer_Settings->setText(tr("Viewer Settings"));
    actionLive_Analysis->setText(tr("Live Analysis"));
    actionRecent_Project->setText(tr("Recent projects"));
    actionExport_xlsx->setText(tr("Export xlsx"));
    actionPie_Chart_in_Weight->setText(tr("Pie Chart in Weight %"));
    actionAdd_spectrum_parser_definition->setText(tr("Add spectrum parser definition"));
    // Tool strip buttons: each tooltip names the action, and the text shows only where the button
    // style displays text.
    pushButton_start->setToolTip(tr("Run Analysis"));
    pushButton_start->setText(tr("Run"));
    pushButton_live->setToolTip(tr("Live Analysis"));
    pushButton_live->setText(tr("Live"));
    pushButton_stop->setToolTip(tr("Abort current analysis"));
    pushButton_stop->setText(tr("Abort"));
    pushButton_spectrum->setToolTip(tr("Calculate spectra"));
    pushButton_spectrum->setText(tr("Spectra"));
    button_open->setToolTip(tr("Open .dorvane file"));
    // Status tips are cleared explicitly, so hovering these buttons puts nothing in a status bar.
    button_open->setStatusTip(QString());
    button_open->setText(tr("Open"));
    button_save->setToolTip(tr("Save current analysis"));
    button_save->setStatusTip(QString());
    button_save->setText(tr("Save"));
    button_Settings->setToolTip(tr("Open settings"));
    button_Settings->setStatusTip(QString());
    button_Settings->setText(tr("Settings"));
    button_viewer_settings->setToolTip(tr("Open viewer settings"));
    button_viewer_settings->setStatusTip(QString());
    button_viewer_settings->setText(tr("Viewer Settings"));
    pushButton_fitStatus->setToolTip(tr("Show fit status "));
    pushButton_fitStatus->setText(tr("Fit Status"));

    pushButton->setText(tr("Sample Points"));
    pushButton_2->setText(tr("Parameter Viewer"));
    // These header items exist only because setupUi created them; horizontalHeaderItem would
    // return null otherwise.
    tableWidget->horizontalHeaderItem(0)->setText(tr("Parameter"));
    tableWidget->horizontalHeaderItem(1)->setText(tr("Status"));
    tableWidget->horizontalHeaderItem(2)->setText(tr("Value"));
    groupBox_SpectrumViewer->setTitle(tr("Spectrum Viewer"));
    checkBox_5->setText(tr("Elemental Spectra"));
    label_16->setText(tr("Method"));
    groupBox_EDP->setTitle(tr("Elemental Depth Profile Viewer"));
    label_12->setText(tr("Viewer Mode"));
    // Indexes 0 to 3 match the four empty items that setupUi added.
    comboBox->setItemText(0, tr("Fit Status"));
    comboBox->setItemText(1, tr("Point (1D)"));
    comboBox->setItemText(2, tr("Cross Section (2D)"));
    comboBox->setItemText(3, tr("Scatter (3D)"));
    label_15->setText(tr("Show"));
    comboBox_2->setItemText(0, tr("All elements"));
    checkBox->setText(tr("Plot Data Point Indicator"));
    checkBox_2->setText(tr("Include excluded points"));
    pushButton_3->setText(tr("Point info"));
    comboBox_viewtype->setItemText(0, tr("Pie Chart (Slice)"));
    comboBox_viewtype->setItemText(1, tr("Pie Chart (Bulk)"));
    pushButton_4->setText(tr("Message"));
    // %p% is replaced by the bar's value as a percentage of its range.
    progressBar->setFormat(tr("%p%"));

    statusText->setText(tr("Ready"));
    checkBox_3->setToolTip(tr("Automatically refresh 2D and 3D plots during fits. Warning : can be very laggy"));
    checkBox_3->setStatusTip(QString());
    checkBox_3->setText(tr("Live show"));
    checkBox_spectrum->setToolTip(tr("Show sepctrum plot control"));
    checkBox_spectrum->setStatusTip(QString());
    checkBox_spectrum->setText(tr("Spectrum Control"));
    checkBox_edp->setToolTip(tr("Show EDP plot control"));
    checkBox_edp->setStatusTip(QString());
    checkBox_edp->setText(tr("EDP Control"));
    // The elapsed and ETA labels start at zero, and each call of retranslateUi sets them back to
    // zero.
    label_13->setText(tr("Elapsed :"));
    label_time->setText(tr("00:00:00"));
    label_14->setText(tr("ETA : "));
    label_eta->setText(tr("00:00"));
    button_refresh->setToolTip(tr("Refresh plot from the last results"));
    button_refresh->setStatusTip(QString());
    button_refresh->setText(tr("Refresh"));

    // menuExit carries the title Files.
    menuExit->setTitle(tr("Files"));
    menuView->setTitle(tr("View"));
    menuSpectrum_Viewer->setTitle(tr("Spectrum Viewer"));
    menuDepth_Profile_Viewer->setTitle(tr("Depth Profile Viewer"));
    menuTools->setTitle(tr("Tools"));
    menuAbout->setTitle(tr("About"));
    menuPreference->setTitle(tr("Settings"));
    menuCalculate->setTitle(tr("Calculate"));
}

}  // namespace dorvane
