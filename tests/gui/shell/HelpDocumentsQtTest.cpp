// The help a user reads (the README, the user guide and the shortcuts page)
// against the window it describes: menu paths name real entries, every key
// the menus carry or show is on the shortcuts page, and every entry of the
// right-click menus is named where the user looks for it.
#include "tests/gui/GuiTestSupport.h"

#include "gui/analysis/PlotWidget.h"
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

#include <qwt_plot.h>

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

// The text as a reader sees it: Markdown emphasis gone and every line break
// a space, so that a name wrapped over two lines is still one name.
QString flowingText(const QString& markdown) {
    QString text = markdown;
    text.remove(QStringLiteral("**"));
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

// Follows "Entry > Entry..." from the start of rest through menu; empty when
// the path holds, else the part that names no entry.
QString unmatchedPath(const QMenu* menu, const QString& rest) {
    const QAction* longest = nullptr;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !rest.startsWith(action->text())) continue;
        if (!longest || action->text().size() > longest->text().size()) longest = action;
    }
    if (!longest) return rest.left(40);
    const QString after = rest.mid(longest->text().size());
    if (longest->menu() && after.startsWith(QLatin1String(" > "))) return unmatchedPath(longest->menu(), after.mid(3));
    return {};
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
    void menuPathsInTheDocumentsNameRealEntries() {
        auto window = makeWindow();
        const QMenuBar* bar = window->menuBar();
        QStringList titles;
        for (const QAction* action : bar->actions()) titles << action->text();
        // "Title > ..." where Title is one capitalised word: every menu title is one.
        static const QRegularExpression path(QStringLiteral("\\b([A-Z][A-Za-z]*) > "));
        for (const QString& document : {QStringLiteral("README.md"), QStringLiteral("resources/Documentations/User_guide.md"),
                                        QStringLiteral("resources/shortcuts.md")}) {
            const QString text = flowingText(readDocument(document));
            QStringList wrong;
            for (auto found = path.globalMatch(text); found.hasNext();) {
                const QRegularExpressionMatch match = found.next();
                const QString title = match.captured(1);
                const QMenu* menu = topMenuTitled(bar, title);
                if (!menu) {
                    wrong << QStringLiteral("no menu \"%1\" (the menus are %2)").arg(title, titles.join(QStringLiteral(", ")));
                    continue;
                }
                const QString unmatched = unmatchedPath(menu, text.mid(match.capturedEnd()));
                if (!unmatched.isEmpty()) wrong << QStringLiteral("%1 > %2...: no such entry").arg(title, unmatched);
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(document + ":\n" + wrong.join(QLatin1Char('\n'))));
        }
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
