// Solver workers and other threads write to standard output and standard
// error at once, a line in several insertions: the window's Message view
// shows every line whole, so a point's reason stands under its own name. It
// keeps the newest lines of a flood, and the session's message file keeps
// them all.
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"
#include "gui/shell/GuiStreamBuf.h"
#include "tests/core/TakingTurns.h"
#include "tests/gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// `unit` repeated to a line as long as the view shows whole.
std::string shownLineOf(const std::string& unit) {
    std::string line;
    while (line.size() + unit.size() <= GuiStreamBuf::kLongestShownLine) line += unit;
    return line;
}

// The start of a longer line that the view shows: its first
// GuiStreamBuf::kLongestShownLine bytes, less a character that they end in
// the middle of.
std::string shownStartOf(const std::string& line) {
    std::size_t length = GuiStreamBuf::kLongestShownLine;
    while ((static_cast<unsigned char>(line[length]) & 0xC0) == 0x80) --length;
    return line.substr(0, length);
}

std::string fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// The file that a cut line's note names.
std::string messageFileOf(const QString& shown) {
    const QString before = QStringLiteral("the whole line is in ");
    const int from = shown.indexOf(before);
    if (from < 0) return {};
    const int end = shown.indexOf(QLatin1Char(']'), from);
    return shown.mid(from + before.size(), end - from - before.size()).toStdString();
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

    // A worker writes one line as long as the view shows. Text the view
    // cannot wrap (no space, nothing else a row may break after) is shown
    // in rows of at most GuiStreamBuf::kLongestUnbroken characters, since
    // laying out each row measured the whole run after it and stalled the
    // window for many seconds; text it can wrap is left as it is. The line
    // stays one line, shown whole, its characters whole.
    void aLongLineWithoutAPlaceToWrapIsShownInShortRows() {
        constexpr int kUnbroken = GuiStreamBuf::kLongestUnbroken;
        const auto rowsOf = [](int characters) { return (characters + kUnbroken - 1) / kUnbroken; };
        constexpr int kBytes = static_cast<int>(GuiStreamBuf::kLongestShownLine);
        struct Case {
            const char* what;
            std::string line;
            int rows;
        };
        const Case cases[] = {
            {"without a space", shownLineOf("x"), rowsOf(kBytes)},
            {"with a space after every seven letters", shownLineOf("xxxxxxx "), 1},
            {"two-byte letters without a space", shownLineOf("\xC3\xA9"), rowsOf(kBytes / 2)},
            {"letters outside the basic plane without a space", shownLineOf("\xF0\x9D\x84\x9E"), rowsOf(kBytes / 2)},
            // Three bytes to two characters: a row may end in a letter's marks.
            {"letters with a combining accent without a space", shownLineOf("e\xCC\x81"), rowsOf(2 * (kBytes / 3))},
            // Every ideograph is a place to wrap.
            {"ideographs", shownLineOf("\xE6\xBC\xA2"), 1},
        };
        auto window = makeWindow();
        for (const Case& c : cases) {
            QTextEdit* view = emptiedMessageView(*window);
            std::thread worker([&c] { std::cout << c.line << std::endl; });
            worker.join();
            QCoreApplication::processEvents();

            QCOMPARE(view->document()->blockCount(), 2);  // the line, and the empty one after its end
            const QString shown = view->document()->firstBlock().text();
            const QStringList rows = shown.split(QChar(QChar::LineSeparator));
            QVERIFY2(rows.join(QString()) == QString::fromStdString(c.line), c.what);
            QVERIFY2(rows.size() == c.rows, qPrintable(QString("%1: %2 rows").arg(c.what).arg(rows.size())));
            for (const QString& row : rows) {
                QVERIFY2(longestRunWithoutAPlaceToWrap(row) <= kUnbroken,
                         qPrintable(QString("%1: a row of %2 characters without a place to wrap")
                                        .arg(c.what)
                                        .arg(longestRunWithoutAPlaceToWrap(row))));
                QVERIFY2(!row.front().isLowSurrogate() && row.front().category() != QChar::Mark_NonSpacing, c.what);
            }
            // A copy of the view's text has the rows the view shows.
            QCOMPARE(view->toPlainText(), rows.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        }
    }

    // Workers write far more lines than the view keeps, in one flood or over
    // many turns of the event loop, short lines or long: the view keeps its
    // newest lines, each whole and in its thread's order, up to the tail's
    // bounds, under a note that names the file holding every line; that file
    // holds them all.
    void aFloodLeavesTheNewestLinesInTheViewAndAllInTheFile() {
        struct Case {
            const char* name;
            int rounds;           // each ends with a turn of the event loop
            int linesPerRound;    // by each thread
            int padding;          // characters that lengthen every line
        };
        const Case cases[] = {
            {"one flood of short lines", 1, GuiStreamBuf::kTailLines, 0},
            {"short lines over several turns", 6, 1000, 0},
            {"long lines over several turns", 6, 500, 300},
        };
        constexpr int kThreads = 4;
        auto window = makeWindow();
        for (const Case& c : cases) {
            QTextEdit* view = emptiedMessageView(*window);
            const std::string tag = std::string("[") + c.name + "] ";
            const std::string padding(static_cast<std::size_t>(c.padding), '.');
            const auto lineOf = [&](int thread, int number) {
                return tag + kReason + "Pt_" + std::to_string(thread) + "_X_" + std::to_string(number) +
                       "_Y: cannot be read" + padding;
            };
            for (int round = 0; round < c.rounds; ++round) {
                allAtOnce(kThreads, [&](int thread) {
                    for (int line = 0; line < c.linesPerRound; ++line) {
                        const std::string text = lineOf(thread, round * c.linesPerRound + line);
                        // In two insertions, as a worker writes a reason under its point's name.
                        const std::size_t split = text.find(": ");
                        std::cout << text.substr(0, split);
                        std::cout << text.substr(split) << '\n';
                    }
                });
                QCoreApplication::processEvents();
            }
            const int written = c.rounds * c.linesPerRound;

            QTextBlock block = view->document()->firstBlock();
            const QString note = block.text();
            const QString prefix = "[Older lines are not shown here. Every message of this session is in ";
            QVERIFY2(note.startsWith(prefix) && note.endsWith("]"), qPrintable(note));
            const QString file = note.mid(prefix.size()).chopped(1);
            QVERIFY2(file.startsWith(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Dorvane/messages/")),
                     qPrintable(file));

            QStringList shown;
            for (block = block.next(); block.isValid(); block = block.next()) shown << block.text();
            QVERIFY2(shown.takeLast().isEmpty(), c.name);  // after the last line's end
            int characters = 0;
            for (const QString& line : shown) characters += line.size() + 1;
            const int lineLength = static_cast<int>(lineOf(0, written - 1).size()) + 1;
            QVERIFY2(shown.size() <= GuiStreamBuf::kTailLines && characters <= GuiStreamBuf::kTailCharacters,
                     qPrintable(QString("%1: %2 lines of %3 characters").arg(c.name).arg(shown.size()).arg(characters)));
            // Nothing is dropped that the tail could hold.
            QVERIFY2(shown.size() == GuiStreamBuf::kTailLines ||
                         characters + 2 * lineLength > GuiStreamBuf::kTailCharacters,
                     qPrintable(QString("%1: only %2 lines of %3 characters").arg(c.name).arg(shown.size()).arg(characters)));

            // The file keeps every line of every thread, whole and in its
            // thread's order; the view, the newest of them.
            QStringList kept;
            for (const QString& line : QString::fromStdString(fileBytes(file)).split(QLatin1Char('\n'))) {
                if (line.startsWith(QString::fromStdString(tag))) kept << line;
            }
            std::vector<int> next(kThreads, 0);
            for (const QString& line : kept) {
                const int thread = line.section(QLatin1Char('_'), 1, 1).toInt();
                QVERIFY2(thread >= 0 && thread < kThreads, qPrintable(line));
                QCOMPARE(line, QString::fromStdString(lineOf(thread, next[thread]++)));
            }
            for (int thread = 0; thread < kThreads; ++thread) QCOMPARE(next[thread], written);
            QVERIFY2(shown == kept.mid(kept.size() - shown.size()), c.name);
        }
    }

    // One line of 16 MiB, as a stuck loop may write: the view shows its
    // start and says where the rest is; the line after it, and another
    // thread's line written in its middle, are shown whole. The session's
    // file holds the whole line.
    void aHugeLineIsCutInTheViewAndKeptWholeInTheFile() {
        constexpr std::size_t kHuge = std::size_t{16} << 20;
        struct Case {
            const char* what;
            std::string unit;
            bool inPieces;  // flushed a kibibyte at a time, so it reaches the view in many parts
        };
        const Case cases[] = {
            {"without a space", "x", false},
            {"with a space after every eight letters", "xxxxxxxx ", false},
            {"of two-byte letters, flushed in pieces", "\xC3\xA9", true},
        };
        const std::string otherLine = std::string(kReason) + "Pt_180_X_0_Y: No counts parsed";
        auto window = makeWindow();
        for (const Case& c : cases) {
            QTextEdit* view = emptiedMessageView(*window);
            std::string huge;
            huge.reserve(kHuge);
            while (huge.size() + c.unit.size() <= kHuge) huge += c.unit;
            const std::size_t half = huge.size() / 2 - huge.size() / 2 % c.unit.size();
            const auto write = [&](std::size_t from, std::size_t to) {
                if (!c.inPieces) {
                    std::cout.write(huge.data() + from, static_cast<std::streamsize>(to - from));
                    return;
                }
                for (std::size_t at = from; at < to; at += 1024) {
                    std::cout.write(huge.data() + at, static_cast<std::streamsize>(std::min<std::size_t>(1024, to - at)));
                    std::cout.flush();
                }
            };
            takeTurns(2, {{0, [&] { write(0, half); }},
                          {1, [&] { std::cout << otherLine << std::endl; }},
                          {0, [&] { write(half, huge.size()); std::cout << "\nafter the long line" << std::endl; }}});
            QCoreApplication::processEvents();

            const QString file = QString::fromStdString(messageFileOf(view->toPlainText()));
            QVERIFY2(!file.isEmpty(), qPrintable(view->toPlainText().left(200)));
            const QString cut = QString(" [... the rest of this line is not shown; the whole line is in %1]").arg(file);
            QStringList lines;
            for (QTextBlock block = view->document()->firstBlock(); block.isValid(); block = block.next()) {
                lines << block.text().remove(QChar(QChar::LineSeparator));
            }
            const QString start = QString::fromStdString(shownStartOf(huge));
            // The line's first half, cut; the other thread's line; the second
            // half, a line of its own since the other one came between.
            QCOMPARE(lines.size(), 5);
            QCOMPARE(lines[0], start + cut);
            QCOMPARE(lines[1], QString::fromStdString(otherLine));
            QCOMPARE(lines[2], QString::fromStdString(shownStartOf(huge.substr(half))) + cut);
            QCOMPARE(lines[3], QString("after the long line"));
            QCOMPARE(lines[4], QString());

            const std::string kept = fileBytes(file);
            const std::string written = huge.substr(0, half) + "\n" + otherLine + "\n" + huge.substr(half) +
                                        "\nafter the long line\n";
            QVERIFY2(kept.size() >= written.size() && kept.compare(kept.size() - written.size(), written.size(), written) == 0,
                     c.what);
        }
    }
};

DORVANE_GUI_TEST_MAIN(ApplicationGUIMessageViewConcurrencyQtTest)
#include "ApplicationGUIMessageViewConcurrencyQtTest.moc"
