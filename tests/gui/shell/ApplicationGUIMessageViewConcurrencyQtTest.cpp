// Solver workers and other threads write to standard output and standard
// error at once, a line in several insertions: the window's Message view
// shows every line whole, so a point's reason stands under its own name.
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/GuiStreamBuf.h"
#include "tests/core/TakingTurns.h"
#include "tests/gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using dorvane::ApplicationGUI;
using dorvane::ApplicationSettings;
using dorvane::GuiStreamBuf;
using dorvane::testing::allAtOnce;
using dorvane::testing::takeTurns;
using dorvane::testing::TurnStep;

namespace {

std::unique_ptr<ApplicationGUI> makeWindow() {
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), ApplicationSettings(), nullptr);
    window->show();
    return window;
}

// The Message view, emptied of what the window wrote while it was built.
QTextEdit* emptiedMessageView(ApplicationGUI& window) {
    auto* view = window.findChild<QTextEdit*>(QStringLiteral("textEdit_status"));
    QCoreApplication::processEvents();
    view->clear();
    return view;
}

struct Scenario {
    const char* name;
    std::vector<TurnStep> steps;   // in this order, by thread 0 or 1
    std::function<void()> afterwards;  // on the GUI thread, once both threads ended
    QString shown;
};

const char* const kReason = "[BatchIBASolver] solver error for sample ";

// `unit` repeated to a line of about a mebibyte.
std::string mebibyteOf(const std::string& unit) {
    std::string line;
    while (line.size() + unit.size() <= std::size_t{1} << 20) line += unit;
    return line;
}

// The longest run of the paragraph's text in which the view finds no place
// to wrap a row.
int longestRunWithoutAPlaceToWrap(const QString& paragraph) {
    QTextBoundaryFinder wrapPlaces(QTextBoundaryFinder::Line, paragraph);
    int longest = 0;
    int from = 0;
    for (int place = wrapPlaces.toNextBoundary(); place >= 0; place = wrapPlaces.toNextBoundary()) {
        longest = std::max(longest, place - from);
        from = place;
    }
    return std::max(longest, static_cast<int>(paragraph.size()) - from);
}

}  // namespace

class ApplicationGUIMessageViewConcurrencyQtTest : public QObject {
    Q_OBJECT
private slots:
    // Thread 0 is in the middle of its line when thread 1 writes: thread
    // 0's line still reaches the view whole. Text that had to be shown
    // unfinished (a flush, a thread that ended) keeps its line to itself.
    void aLineWrittenInPiecesStaysWholeWhileAnotherThreadWrites() {
        const QString reason = QString::fromLatin1(kReason);
        const Scenario scenarios[] = {
            {"standard output, ended by std::endl",
             {{0, [] { std::cout << kReason << "Pt_210_X_0_Y"; }},
              {1, [] { std::cout << kReason << "Pt_180_X_0_Y" << ": " << "No counts parsed" << std::endl; }},
              {0, [] { std::cout << ": " << "cannot be read" << std::endl; }}},
             {},
             reason + "Pt_180_X_0_Y: No counts parsed\n" + reason + "Pt_210_X_0_Y: cannot be read\n"},
            {"standard error, its line end in an insertion of its own",
             {{0, [] { std::cerr << kReason << "Pt_210_X_0_Y" << ": "; }},
              {1, [] { std::cerr << kReason << "Pt_180_X_0_Y" << ": " << "No counts parsed" << "\n"; }},
              {0, [] { std::cerr << "cannot be read"; }},
              {0, [] { std::cerr << "\n"; }}},
             {},
             reason + "Pt_180_X_0_Y: No counts parsed\n" + reason + "Pt_210_X_0_Y: cannot be read\n"},
            {"begun on standard output, ended on standard error",
             {{0, [] { std::cout << "0: begun"; }},
              {1, [] { std::cout << "1: " << "line" << "\n"; }},
              {0, [] { std::cerr << " and ended\n"; }}},
             {},
             "1: line\n0: begun and ended\n"},
            {"a flush in mid-line shows the start, and the other thread's line stands apart",
             {{0, [] { std::cout << "0: start" << std::flush; }},
              {1, [] { std::cerr << "1: " << "line" << std::endl; }},
              {0, [] { std::cout << "0: end" << std::endl; }}},
             {},
             "0: start\n1: line\n0: end\n"},
            {"a thread that ends in mid-line",
             {{1, [] { std::cout << "1: line\n"; }},
              {0, [] { std::cout << "0: last " << "words"; }}},
             [] { std::cout << "afterwards" << std::endl; },
             "1: line\n0: last words\nafterwards\n"},
        };
        auto window = makeWindow();
        for (const Scenario& scenario : scenarios) {
            QTextEdit* view = emptiedMessageView(*window);
            takeTurns(2, scenario.steps);
            if (scenario.afterwards) scenario.afterwards();
            QCoreApplication::processEvents();
            QVERIFY2(view->toPlainText() == scenario.shown,
                     qPrintable(QStringLiteral("%1:\n%2").arg(scenario.name, view->toPlainText())));
        }
    }

    // Many threads write many lines at once, each in several insertions, to
    // both streams, with and without std::endl and flushes: every line is
    // shown whole, once, in its thread's order.
    void manyThreadsWritingLinesInPiecesAtOnce() {
        constexpr int kThreads = 8;
        constexpr int kLines = 200;
        auto window = makeWindow();
        QTextEdit* view = emptiedMessageView(*window);
        allAtOnce(kThreads, [](int thread) {
            for (int line = 0; line < kLines; ++line) {
                const auto point = [&](std::ostream& out) -> std::ostream& {
                    return out << kReason << "Pt_" << thread << "_X_" << line << "_Y: ";
                };
                switch (line % 4) {
                    case 0: point(std::cout) << "output" << '\n'; break;
                    case 1: point(std::cout) << "endl" << std::endl; break;
                    case 2: point(std::cerr) << "error" << "\n"; break;
                    default:
                        std::cerr << kReason << "Pt_" << thread;
                        std::cerr << "_X_" << line << "_Y: ";
                        std::cerr << "flushed\n" << std::flush;
                }
            }
        });
        QCoreApplication::processEvents();

        const char* const endings[] = {"output", "endl", "error", "flushed"};
        std::vector<int> next(kThreads, 0);
        const QStringList lines = view->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), kThreads * kLines);
        for (const QString& text : lines) {
            const int thread = text.section(QLatin1Char('_'), 1, 1).toInt();
            QVERIFY2(text.startsWith(QLatin1String(kReason)) && thread >= 0 && thread < kThreads, qPrintable(text));
            const int line = next[thread]++;
            QCOMPARE(text, QStringLiteral("%1Pt_%2_X_%3_Y: %4")
                               .arg(QLatin1String(kReason))
                               .arg(thread)
                               .arg(line)
                               .arg(QLatin1String(endings[line % 4])));
        }
    }

    // A worker writes one line of a mebibyte. Text the view cannot wrap (no
    // space, nothing else a row may break after) is shown in paragraphs of
    // at most GuiStreamBuf::kLongestUnbroken characters, since laying out
    // each row measured the whole run after it and stalled the window for
    // many seconds; text it can wrap only in paragraphs of the buffer's
    // bound. The line is shown whole, its characters whole.
    void aLongLineWithoutAPlaceToWrapIsShownInShortParagraphs() {
        constexpr int kUnbroken = GuiStreamBuf::kLongestUnbroken;
        constexpr int kGathered = static_cast<int>(GuiStreamBuf::kLongestGathered);
        const auto paragraphsOf = [](int characters, int bound) { return (characters + bound - 1) / bound; };
        struct Case {
            const char* what;
            std::string line;
            int paragraphs;
        };
        const Case cases[] = {
            {"without a space", mebibyteOf("x"), paragraphsOf(1 << 20, kUnbroken)},
            {"with a space after every seven letters", mebibyteOf("xxxxxxx "), paragraphsOf(1 << 20, kGathered)},
            {"two-byte letters without a space", mebibyteOf("\xC3\xA9"), paragraphsOf(1 << 19, kUnbroken)},
            {"letters outside the basic plane without a space", mebibyteOf("\xF0\x9D\x84\x9E"),
             paragraphsOf(1 << 19, kUnbroken)},
            // Three bytes to two characters: the pieces the buffer hands
            // over end anywhere in a paragraph, and in a letter's marks.
            {"letters with a combining accent without a space", mebibyteOf("e\xCC\x81"),
             paragraphsOf(2 * ((1 << 20) / 3), kUnbroken)},
            // Every ideograph is a place to wrap.
            {"ideographs", mebibyteOf("\xE6\xBC\xA2"), paragraphsOf((1 << 20) / 3, kGathered)},
        };
        auto window = makeWindow();
        for (const Case& c : cases) {
            QTextEdit* view = emptiedMessageView(*window);
            std::thread worker([&c] { std::cout << c.line << std::endl; });
            worker.join();
            QCoreApplication::processEvents();

            QStringList paragraphs;
            for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
                paragraphs << block.text();
            }
            QVERIFY2(paragraphs.takeLast().isEmpty(), c.what);  // after the line's end
            QVERIFY2(paragraphs.join(QString()) == QString::fromStdString(c.line), c.what);
            QVERIFY2(paragraphs.size() == c.paragraphs,
                     qPrintable(QString("%1: %2 paragraphs").arg(c.what).arg(paragraphs.size())));
            for (const QString& paragraph : paragraphs) {
                QVERIFY2(paragraph.size() <= kGathered && longestRunWithoutAPlaceToWrap(paragraph) <= kUnbroken,
                         qPrintable(QString("%1: a paragraph of %2 characters, %3 without a place to wrap")
                                        .arg(c.what)
                                        .arg(paragraph.size())
                                        .arg(longestRunWithoutAPlaceToWrap(paragraph))));
                QVERIFY2(!paragraph.front().isLowSurrogate() && paragraph.front().category() != QChar::Mark_NonSpacing,
                         c.what);
            }
        }
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIMessageViewConcurrencyQtTest)
#include "ApplicationGUIMessageViewConcurrencyQtTest.moc"
