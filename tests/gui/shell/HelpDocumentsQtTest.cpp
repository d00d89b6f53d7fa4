// The help a user reads (the README, the user guide and the shortcuts page)
// against the window it describes: menu paths name real entries, every key
// the menus carry or show is on the shortcuts page, and every entry of the
// right-click menus is named where the user looks for it.
#include "tests/gui/GuiTestSupport.h"

#include "gui/analysis/PlotWidget.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QTabWidget>
#include <QTextDocument>

#include <qwt_plot.h>

#include <algorithm>
#include <functional>
#include <memory>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::guitest::ModalDriver;

namespace {

const QString kSourceDir = QStringLiteral(DORVANE_SOURCE_DIR);

QString readDocument(const QString& relativePath) {
    QFile file(QDir(kSourceDir).filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTest::qFail(qPrintable("cannot read " + relativePath), __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The text as a reader sees it: Markdown emphasis and escapes gone ("\<"
// shows "<") and every line break a space, so that a name wrapped over two
// lines is still one name.
QString flowingText(const QString& markdown) {
    static const QRegularExpression escaped(QStringLiteral("\\\\([!-/:-@\\[-`{-~])"));
    QString text = markdown;
    text.remove(QStringLiteral("**"));
    text.replace(escaped, QStringLiteral("\\1"));
    return text.simplified();
}

std::unique_ptr<ApplicationGUI> makeWindow() {
    return std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings{}, nullptr);
}

QString keyText(const QKeySequence& keys) { return keys.toString(QKeySequence::PortableText); }

// A key named in parentheses at the end of an entry, as "Calculate Spectrum (F10)".
QString keyNamedInEntry(const QString& entry) {
    static const QRegularExpression trailing(QStringLiteral("\\(([^()]+)\\)$"));
    const QRegularExpressionMatch match = trailing.match(entry);
    if (!match.hasMatch()) return {};
    const QString named = match.captured(1);
    // Only a name that reads back as the same key is a key.
    return keyText(QKeySequence::fromString(named, QKeySequence::PortableText)) == named ? named : QString();
}

void collectMenuKeys(const QMenu* menu, QStringList& keys) {
    for (const QAction* action : menu->actions()) {
        if (const QMenu* submenu = action->menu()) collectMenuKeys(submenu, keys);
        for (const QKeySequence& shortcut : action->shortcuts()) keys << keyText(shortcut);
        if (const QString named = keyNamedInEntry(action->text()); !named.isEmpty()) keys << named;
    }
}

// The keys of the first column of the shortcuts page's tables.
QStringList keysOnShortcutsPage(const QString& page) {
    QStringList keys;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('|')) || line.startsWith(QLatin1String("|---"))) continue;
        const QString cell = line.section(QLatin1Char('|'), 1, 1).trimmed();
        for (const QString& key : cell.split(QStringLiteral(", "))) keys << key.trimmed();
    }
    return keys;
}

const QMenu* topMenuTitled(const QMenuBar* bar, const QString& title) {
    for (const QAction* action : bar->actions()) {
        if (action->menu() && action->text() == title) return action->menu();
    }
    return nullptr;
}

// Where a menu path of the text ends.
struct PathEnd {
    const QAction* entry = nullptr;  // the last entry the path names
    int length = 0;                  // the characters of rest the path takes
    QString unmatched;               // the part that names no entry; empty when the path holds
};

// Follows "Entry > Entry..." from `offset` in rest through menu.
PathEnd followPath(const QMenu* menu, const QString& rest, int offset = 0) {
    const QString here = rest.mid(offset);
    const QAction* longest = nullptr;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !here.startsWith(action->text())) continue;
        if (!longest || action->text().size() > longest->text().size()) longest = action;
    }
    if (!longest) return {nullptr, offset, here.left(40)};
    const int end = offset + longest->text().size();
    if (longest->menu() && rest.mid(end).startsWith(QLatin1String(" > "))) return followPath(longest->menu(), rest, end + 3);
    return {longest, end, {}};
}

// The tabs of the settings dialog, as Settings > Dorvane Settings opens it.
QStringList settingsDialogTabs(ApplicationGUI& window) {
    window.findChild<QAction*>(QStringLiteral("actionDorvane_Settings"))->trigger();
    QStringList tabs;
    auto* dialog = window.findChild<dorvane::SettingsDialog*>();
    if (!dialog) return tabs;
    if (const auto* tabWidget = dialog->findChild<QTabWidget*>()) {
        for (int index = 0; index < tabWidget->count(); ++index) tabs << tabWidget->tabText(index);
    }
    dialog->reject();
    return tabs;
}

// Adds the entries of the next context menu that opens to entries, and closes it.
void recordNextMenu(ModalDriver& driver, QStringList& entries) {
    driver.answerNext([&entries](QWidget* widget) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (const QAction* action : menu->actions()) {
                if (!action->isSeparator()) entries << action->text();
            }
        }
        widget->close();
    });
}

void rightClick(QWidget* target, const QPoint& at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}

}  // namespace

class HelpDocumentsQtTest : public QObject {
    Q_OBJECT

private slots:
    // A path may go on past Settings > Dorvane Settings to a tab of the
    // dialog it opens ("Settings > Dorvane Settings > Analysis").
    void menuPathsInTheDocumentsNameRealEntries() {
        auto window = makeWindow();
        const QMenuBar* bar = window->menuBar();
        QStringList titles;
        for (const QAction* action : bar->actions()) titles << action->text();
        const QAction* settingsEntry = window->findChild<QAction*>(QStringLiteral("actionDorvane_Settings"));
        const QStringList tabs = settingsDialogTabs(*window);
        QVERIFY(tabs.contains(QStringLiteral("Analysis")));
        // "Title > ..." where Title is one capitalised word: every menu title is one.
        static const QRegularExpression path(QStringLiteral("\\b([A-Z][A-Za-z]*) > "));
        for (const QString& document : {QStringLiteral("README.md"), QStringLiteral("resources/Documentations/User_guide.md"),
                                        QStringLiteral("resources/shortcuts.md")}) {
            const QString text = flowingText(readDocument(document));
            QStringList wrong;
            for (int from = 0;;) {
                const QRegularExpressionMatch match = path.match(text, from);
                if (!match.hasMatch()) break;
                from = match.capturedEnd();
                const QString title = match.captured(1);
                const QMenu* menu = topMenuTitled(bar, title);
                if (!menu) {
                    wrong << QStringLiteral("no menu \"%1\" (the menus are %2)").arg(title, titles.join(QStringLiteral(", ")));
                    continue;
                }
                const QString rest = text.mid(match.capturedEnd());
                const PathEnd end = followPath(menu, rest);
                if (!end.unmatched.isEmpty()) {
                    wrong << QStringLiteral("%1 > %2...: no such entry").arg(title, end.unmatched);
                    continue;
                }
                from += end.length;
                if (end.entry != settingsEntry || !rest.mid(end.length).startsWith(QLatin1String(" > "))) continue;
                const QString tabPart = rest.mid(end.length + 3);
                const auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const QString& name) { return tabPart.startsWith(name); });
                if (tab == tabs.end()) {
                    wrong << QStringLiteral("%1 > %2 > %3...: no such tab (the tabs are %4)")
                                 .arg(title, settingsEntry->text(), tabPart.left(40), tabs.join(QStringLiteral(", ")));
                    continue;
                }
                from += 3 + tab->size();
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(document + ":\n" + wrong.join(QLatin1Char('\n'))));
        }
    }

    // The guide, the shortcuts page and the change log as the program shows
    // them, through Qt's Markdown reader: every emphasis is closed within its
    // paragraph, so no "**" is left standing in the text. (A wrapped line
    // that starts with ">" opens a quote and cuts the emphasis in two.)
    void theHelpDocumentsReadAsWritten() {
        for (const QString& document : {QStringLiteral("resources/Documentations/User_guide.md"),
                                        QStringLiteral("resources/shortcuts.md"), QStringLiteral("resources/changelog.md")}) {
            QTextDocument shown;
            shown.setMarkdown(readDocument(document));
            QStringList standing;
            for (const QString& line : shown.toPlainText().split(QLatin1Char('\n'))) {
                if (line.contains(QLatin1String("**"))) standing << line;
            }
            QVERIFY2(standing.isEmpty(), qPrintable(document + ":\n" + standing.join(QLatin1Char('\n'))));
        }
    }

    // Every entry of the menus is named in the guide by its path, as
    // "Tools > Clear Results", so that a user reading the guide finds it; an
    // entry of a submenu may be named in quotes after the submenu's path, as
    // "View > Spectrum Viewer ("Show Channel Grid", ...)". The recent
    // projects are the user's own files.
    void everyMenuEntryIsNamedInTheGuide() {
        auto window = makeWindow();
        const QString guide = flowingText(readDocument(QStringLiteral("resources/Documentations/User_guide.md")));
        const QAction* recent = window->findChild<QAction*>(QStringLiteral("actionRecent_Project"));
        QStringList named;
        QStringList missing;
        std::function<void(const QMenu*, const QString&, bool)> check = [&](const QMenu* menu, const QString& parent,
                                                                            bool submenu) {
            for (const QAction* action : menu->actions()) {
                if (action->isSeparator() || !action->isVisible()) continue;
                const QString path = parent + QStringLiteral(" > ") + action->text();
                if (action->menu() && action != recent) {
                    check(action->menu(), path, true);
                    continue;
                }
                const bool quotedUnderParent =
                    submenu && guide.contains(parent) && guide.contains(QLatin1Char('"') + action->text() + QLatin1Char('"'));
                (guide.contains(path) || quotedUnderParent ? named : missing) << path;
            }
        };
        for (const QAction* action : window->menuBar()->actions()) {
            if (action->menu()) check(action->menu(), action->text(), false);
        }
        QVERIFY(named.contains(QStringLiteral("Tools > Clear Results")));
        QVERIFY2(missing.isEmpty(), qPrintable("not named in the user guide:\n" + missing.join(QLatin1Char('\n'))));
    }

    // "Fit This Sample" opens a dialog of its own, which the guide names by
    // its title, a sample's name standing as "<name>".
    void theDialogBehindFitThisSampleIsNamedInTheGuide() {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* samples = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        const QString sample = QStringLiteral("P_0_X_0_Y");
        {
            // Listed without being shown: this project has no spectra.
            const QSignalBlocker quiet(samples);
            samples->addItem(sample);
            samples->setCurrentRow(0);
        }
        ModalDriver driver;
        driver.chooseNextMenuItem(QStringLiteral("Fit This Sample"));
        QString title;
        QString tab;
        driver.answerNext([&](QWidget* dialog) {
            title = dialog->windowTitle();
            if (const auto* tabs = dialog->findChild<QTabWidget*>()) tab = tabs->tabText(tabs->currentIndex());
            dialog->close();
        });
        rightClick(samples->viewport(), samples->visualItemRect(samples->item(0)).center());
        QVERIFY(driver.allAnswered());
        QCOMPARE(title, "Fit Sample: " + sample);
        QCOMPARE(tab, QStringLiteral("Fit"));
        const QString guide = flowingText(readDocument(QStringLiteral("resources/Documentations/User_guide.md")));
        const QString named = QLatin1Char('"') + QString(title).replace(sample, QStringLiteral("<name>")) + QLatin1Char('"');
        QVERIFY2(guide.contains(named), qPrintable(named + " is not in the user guide"));
    }

    void everyKeyTheWindowOffersIsOnTheShortcutsPage() {
        auto window = makeWindow();
        QStringList keys;
        for (const QAction* action : window->menuBar()->actions()) {
            if (action->menu()) collectMenuKeys(action->menu(), keys);
        }
        for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) keys << keyText(shortcut->key());
        keys.removeDuplicates();
        QVERIFY(keys.contains(QStringLiteral("Ctrl+D")));

        const QStringList documented = keysOnShortcutsPage(readDocument(QStringLiteral("resources/shortcuts.md")));
        QStringList missing;
        for (const QString& key : keys) {
            if (!documented.contains(key)) missing << key;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("not on the shortcuts page: " + missing.join(QStringLiteral(", "))));
    }

    // A key an entry names in its text is a key the window answers to.
    void everyKeyAMenuEntryNamesIsBound() {
        auto window = makeWindow();
        QStringList named;
        std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
            for (const QAction* action : menu->actions()) {
                if (action->menu()) collect(action->menu());
                if (const QString key = keyNamedInEntry(action->text()); !key.isEmpty()) named << key;
            }
        };
        for (const QAction* action : window->menuBar()->actions()) {
            if (action->menu()) collect(action->menu());
        }
        QVERIFY(named.contains(QStringLiteral("F10")));
        QStringList bound;
        for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) bound << keyText(shortcut->key());
        for (const QAction* action : window->findChildren<QAction*>()) {
            for (const QKeySequence& shortcut : action->shortcuts()) bound << keyText(shortcut);
        }
        for (const QString& key : named) QVERIFY2(bound.contains(key), qPrintable(key + " is named but not bound"));
    }

    void theRightClickMenusAreNamedInTheGuideAndOnTheShortcutsPage() {
        auto window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QStringList entries;
        ModalDriver driver;

        auto* spectrumArea = window->findChild<QWidget*>(QStringLiteral("plot_area_1"));
        PlotWidget* spectrum = spectrumArea ? spectrumArea->findChild<PlotWidget*>() : nullptr;
        QVERIFY(spectrum && spectrum->plot());
        QWidget* canvas = spectrum->plot()->canvas();
        recordNextMenu(driver, entries);
        rightClick(canvas, canvas->rect().center());
        QVERIFY(driver.allAnswered());
        QVERIFY(entries.contains(QStringLiteral("Reset Zoom")));

        auto* samples = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        QVERIFY(samples);
        const int plotEntries = entries.size();
        recordNextMenu(driver, entries);
        rightClick(samples->viewport(), samples->viewport()->rect().center());
        QVERIFY(driver.allAnswered());
        QVERIFY(entries.size() > plotEntries);

        const QString guide = flowingText(readDocument(QStringLiteral("resources/Documentations/User_guide.md")));
        const QString shortcuts = flowingText(readDocument(QStringLiteral("resources/shortcuts.md")));
        QStringList missing;
        for (const QString& entry : entries) {
            const QString quoted = QLatin1Char('"') + entry + QLatin1Char('"');
            if (!guide.contains(quoted)) missing << "user guide: " + quoted;
            if (!shortcuts.contains(quoted)) missing << "shortcuts page: " + quoted;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("entries not named:\n" + missing.join(QLatin1Char('\n'))));
    }
};

DORVANE_GUI_TEST_MAIN(HelpDocumentsQtTest)
#include "HelpDocumentsQtTest.moc"
