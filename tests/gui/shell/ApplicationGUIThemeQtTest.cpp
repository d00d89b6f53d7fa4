/*
 * Checks the application window's appearance by building an ApplicationGUI rooted in a temporary
 * folder and driving its dark-mode action, its icon loading and its splitters. Each test deletes
 * the stored settings file first, so every window starts from default settings. The tests then
 * read back the application palette, widget style sheets, action icons or the saved ratios. Theme
 * changes are queued behind the toggle, so each switch is followed by event processing before
 * anything is read. The splitter test closes the window through a confirmation box that a
 * ModalDriver answers Yes, then reloads the settings written on close.
 */
#include "tests/gui/GuiTestSupport.h"

#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::guitest::ModalDriver;

namespace {

// One row of the palette table: the colour group and role it checks, and the colour text expected
// in dark and in light mode, parsed through QColor when compared.
struct PaletteExpectation {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    const char* dark;
    const char* light;
};

// The colours a user sees, one row per role of both themes.
const PaletteExpectation kPalette[] = {
    {QPalette::Active, QPalette::Window, "#1e1e1e", "#f5f3ef"},
    {QPalette::Active, QPalette::WindowText, "#f0ebebff", "#000000"},
    {QPalette::Inactive, QPalette::Base, "#2d2d2d", "#fffdf9"},
    {QPalette::Active, QPalette::AlternateBase, "#f8f8f8ff", "#f7f4ef"},
    {QPalette::Active, QPalette::ToolTipBase, "#3c3c3c", "#f4f0e8"},
    {QPalette::Active, QPalette::ToolTipText, "#d4d4d4", "#000000"},
    {QPalette::Active, QPalette::Text, "#f0ebebff", "#000000"},
    {QPalette::Active, QPalette::Button, "#3c3c3c", "#f7efefff"},
    {QPalette::Active, QPalette::ButtonText, "#ffffff", "#000000"},
    {QPalette::Active, QPalette::BrightText, "#70788c", "#ffffff"},
    {QPalette::Active, QPalette::Highlight, "#6f7789", "#bdbdbd"},
    {QPalette::Active, QPalette::HighlightedText, "#ffffff", "#000000"},
    {QPalette::Active, QPalette::Light, "#2a2a2a", "#f9f9f9"},
    {QPalette::Active, QPalette::Midlight, "#323232", "#eeeeee"},
    {QPalette::Active, QPalette::Mid, "#404040", "#d0d0d0"},
    {QPalette::Active, QPalette::Dark, "#5a5a5a", "#a8a8a8"},
    {QPalette::Active, QPalette::Shadow, "#000000", "#707070"},
    {QPalette::Active, QPalette::Link, "#8ab4f8", "#555555"},
    {QPalette::Active, QPalette::LinkVisited, "#8ab4f8", "#555555"},
    {QPalette::Disabled, QPalette::WindowText, "#8a8a8a", "#8c8c8c"},
    {QPalette::Disabled, QPalette::Text, "#8a8a8a", "#8c8c8c"},
    {QPalette::Disabled, QPalette::ButtonText, "#8a8a8a", "#8c8c8c"},
    {QPalette::Disabled, QPalette::Base, "#2d2d2d", "#fffdf9"},
    {QPalette::Disabled, QPalette::Button, "#2a2a2a", "#e4e4e4"},
};

}  // namespace

class ApplicationGUIThemeQtTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_base;

    // Every window uses the test's temporary folder as its base path; settings are a fresh default
    // ApplicationSettings unless a test passes its own.
    std::unique_ptr<ApplicationGUI> makeWindow(const ApplicationSettings& settings = ApplicationSettings()) {
        return std::make_unique<ApplicationGUI>(m_base.path(), settings);
    }

private slots:
    // QtTest runs init before each test, so removing the stored settings file makes every window
    // start from defaults, including dark mode checked.
    void init() { QFile::remove(QString::fromStdString(ApplicationSettings::filePath())); }

    void paletteOfBothThemes() {
        auto window = makeWindow();
        auto* darkMode = window->findChild<QAction*>(QStringLiteral("actionDark_Mode"));
        QVERIFY(darkMode && darkMode->isChecked());
        // Dark comes first: the action is already checked, so setChecked(true) emits no toggle and
        // this pass checks the palette set at start; the second pass switches to light.
        for (const bool dark : {true, false}) {
            darkMode->setChecked(dark);
            QCoreApplication::processEvents();  // the theme change is queued behind the toggle
            const QPalette palette = QApplication::palette();
            for (const PaletteExpectation& row : kPalette) {
                const QColor expected(QString::fromLatin1(dark ? row.dark : row.light));
                // On a mismatch the message gives role, group and mode as numbers and the
                // palette's actual colour in ARGB hex.
                QVERIFY2(palette.color(row.group, row.role) == expected,
                         qPrintable(QStringLiteral("role %1 group %2 dark %3: %4")
                                        .arg(int(row.role))
                                        .arg(int(row.group))
                                        .arg(dark)
                                        .arg(palette.color(row.group, row.role).name(QColor::HexArgb))));
            }
        }
    }

    void selectorAndToolButtonsFollowTheTheme() {
        auto window = makeWindow();
        // The selector's whole style sheet is compared while dark mode is on, then again after
        // switching to light.
        auto* viewType = window->findChild<QComboBox*>(QStringLiteral("comboBox_viewtype"));
        QCOMPARE(viewType->styleSheet(),
                 QStringLiteral("QComboBox, QComboBox QAbstractItemView { background: #1e1e1e; color: #ebebff; }"));
        QVERIFY(viewType->isEditable());
        auto* start = window->findChild<QToolButton*>(QStringLiteral("pushButton_start"));
        // Only the start button's disabled-text rule is searched for; after the switch to light
        // only its disabled colour is looked for.
        QVERIFY(start->styleSheet().contains(QStringLiteral("QToolButton:disabled {  color: #8a8a8a;}")));
        window->findChild<QAction*>(QStringLiteral("actionDark_Mode"))->setChecked(false);
        QCoreApplication::processEvents();
        QVERIFY(start->styleSheet().contains(QStringLiteral("color: #8c8c8c;")));
        QCOMPARE(viewType->styleSheet(),
                 QStringLiteral("QComboBox, QComboBox QAbstractItemView { background: #f5f3ef; color: #000000; }"));
    }

    // Writes two small red images into a fresh folder and points the window at it; an action whose
    // image is not among the two keeps a null icon.
    void iconsComeFromTheFolderThatHasThem() {
        QTemporaryDir icons;
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        for (const char* file : {"run.png", "open.png"}) QVERIFY(image.save(icons.path() + "/" + file));
        auto window = makeWindow();
        window->applyIcons(icons.path());  // no trailing separator: one is added
        QVERIFY(!window->findChild<QAction*>(QStringLiteral("actionRun_Analysis"))->icon().isNull());
        QVERIFY(!window->findChild<QAction*>(QStringLiteral("actionOpen_File"))->icon().isNull());
        QVERIFY(window->findChild<QAction*>(QStringLiteral("actionLive_Analysis"))->icon().isNull());
    }

    // Starts from stored ratios and checks the splitter layout they produce, then resizes the main
    // splitter and checks that closing the window stores its sizes as parts per thousand.
    void splittersTakeTheStoredRatiosAndStoreThemOnClose() {
        ApplicationSettings settings;
        settings.Central_horizontal_ratio = {1, 1, 1};
        settings.leftPane_ratio = {0, 0};
        auto window = makeWindow(settings);
        auto* main = window->findChild<QSplitter*>(QStringLiteral("mainView_splitter"));
        QVERIFY(main);
        QCOMPARE(main->count(), 3);
        QCOMPARE(main->orientation(), Qt::Horizontal);
        // The mainView widget, if present at all, must be hidden.
        QVERIFY(!window->findChild<QWidget*>(QStringLiteral("mainView")) ||
                !window->findChild<QWidget*>(QStringLiteral("mainView"))->isVisible());
        auto* right = window->findChild<QSplitter*>(QStringLiteral("rightViewWidget_splitter"));
        QVERIFY(right);
        QCOMPARE(right->count(), 3);  // two stored ratios for three panels: sized by their hints
        QCOMPARE(right->orientation(), Qt::Vertical);
        QVERIFY(window->findChild<QSplitter*>(QStringLiteral("centralColumn_splitter")));
        QVERIFY(window->findChild<QSplitter*>(QStringLiteral("splitter_left_splitter")));

        window->show();
        window->resize(1600, 1000);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        main->setSizes({300, 900, 300});
        // Expected ratios use the sizes the splitter actually applied, which may differ from the
        // request once handles and minimum sizes are counted.
        const QList<int> sizes = main->sizes();

        ModalDriver driver;
        // Closing asks for confirmation; answering Yes lets close return true and write the
        // settings.
        driver.pressNext(QMessageBox::Yes);
        QVERIFY(window->close());
        ApplicationSettings stored;
        QVERIFY(stored.load());
        // Each ratio is a size times 1000 over the total, truncated: 300, 900 and 300 out of 1500
        // give 200, 600 and 200.
        const int total = sizes[0] + sizes[1] + sizes[2];
        QCOMPARE(stored.Central_horizontal_ratio,
                 (std::vector<int>{int(sizes[0] * 1000.0 / total), int(sizes[1] * 1000.0 / total),
                                   int(sizes[2] * 1000.0 / total)}));
        // The right pane's ratios are stored for its three panels even though this test set none.
        QCOMPARE(int(stored.rightPane_ratio.size()), 3);
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIThemeQtTest)
#include "ApplicationGUIThemeQtTest.moc"
