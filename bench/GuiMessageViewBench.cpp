// A flood of text into the main window's Message view, measured in one run
// on the offscreen platform. A worker thread writes through std::cout, as a
// run's workers do, each case into a fresh window:
//   lines     200,000 lines of 80 characters, one insertion each, at once
//   wide      40,000 lines of 400 characters, the same way
//   spaced    one line of 16 MiB with a space after every eight characters
//   unbroken  one line of 16 MiB without a space
// For each case it prints the longest time the window's thread stayed away
// from its event loop (the longest gap between two turns of a zero-delay
// heartbeat timer: how long a click would wait), the total time from the
// first write until the view shows the text's end and is laid out and
// painted, and what the view then holds.
//
// A case still running after the cap is cut off: the program prints that
// the window's thread was busy for longer and ends.
//
// Usage: gui_message_view [lines|wide|spaced|unbroken]... [--cap SECONDS]
//        (default: every case, cap 1200 s)
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using dorvane::ApplicationGUI;

namespace {

constexpr std::size_t kShortLines = 200000;
constexpr std::size_t kShortLength = 80;
constexpr std::size_t kWideLines = 40000;
constexpr std::size_t kWideLength = 400;
constexpr std::size_t kLongLineBytes = std::size_t{16} << 20;
const char* const kLastLine = "--- the end of the flood ---";

struct Figures {
    double longestBusySeconds = 0.0;
    double totalSeconds = 0.0;
    int viewLines = 0;
    int viewCharacters = 0;
};

// Ends the process when a case runs past the cap: the window's thread may be
// stuck in one layout for many minutes, where no timer of its own can fire.
class Watchdog {
public:
    Watchdog(const char* name, double capSeconds)
        : m_thread([this, name, capSeconds] {
              std::unique_lock<std::mutex> lock(m_mutex);
              const auto cap = std::chrono::duration<double>(capSeconds);
              if (m_done.wait_for(lock, cap, [this] { return m_finished; })) return;
              std::fprintf(stdout, "%-9s the window's thread was still busy after %.0f s; cut off\n", name,
                           capSeconds);
              std::fflush(stdout);
              ::_exit(2);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

bool viewShowsTheEnd(QTextEdit* view) {
    const QTextBlock last = view->document()->lastBlock();
    return last.previous().isValid() && last.text().isEmpty() && last.previous().text() == QLatin1String(kLastLine);
}

Figures measure(const char* name, double capSeconds, void (*write)()) {
    auto window = std::make_unique<ApplicationGUI>(QDir::currentPath(), dorvane::ApplicationSettings(), nullptr);
    window->show();
    QCoreApplication::processEvents();
    auto* view = window->findChild<QTextEdit*>(QStringLiteral("textEdit_status"));
    view->clear();
    QCoreApplication::processEvents();

    Watchdog watchdog(name, capSeconds);
    Figures figures;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    qint64 lastBeat = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figures.longestBusySeconds = std::max(figures.longestBusySeconds, static_cast<double>(now - lastBeat) * 1e-9);
        lastBeat = now;
        if (!viewShowsTheEnd(view)) return;
        // What the view still owes: laying out the rest and painting it.
        view->document()->documentLayout()->documentSize();
        view->repaint();
        const qint64 end = clock.nsecsElapsed();
        figures.longestBusySeconds = std::max(figures.longestBusySeconds, static_cast<double>(end - lastBeat) * 1e-9);
        figures.totalSeconds = static_cast<double>(end) * 1e-9;
        loop.quit();
    });
    clock.start();
    std::thread writer(write);
    heartbeat.start();
    loop.exec();
    heartbeat.stop();
    writer.join();
    figures.viewLines = view->document()->blockCount() - 1;
    figures.viewCharacters = view->document()->characterCount() - 1;
    return figures;
}

void writeLines(std::size_t count, std::size_t length) {
    std::string line(length, 'x');
    for (std::size_t at = 8; at < line.size(); at += 9) line[at] = ' ';
    for (std::size_t number = 0; number < count; ++number) {
        const std::string label = std::to_string(number);
        std::copy(label.begin(), label.end(), line.begin());
        std::cout << line << '\n';
    }
    std::cout << kLastLine << std::endl;
}

void writeShortLines() {
    writeLines(kShortLines, kShortLength);
}

void writeWideLines() {
    writeLines(kWideLines, kWideLength);
}

void writeSpacedLine() {
    std::string line(kLongLineBytes, 'x');
    for (std::size_t at = 8; at < line.size(); at += 9) line[at] = ' ';
    std::cout << line << '\n' << kLastLine << std::endl;
}

void writeUnbrokenLine() {
    std::cout << std::string(kLongLineBytes, 'x') << '\n' << kLastLine << std::endl;
}

struct Case {
    const char* name;
    const char* what;
    void (*write)();
};

const Case kCases[] = {
    {"lines", "200,000 lines of 80 characters", writeShortLines},
    {"wide", "40,000 lines of 400 characters", writeWideLines},
    {"spaced", "one line of 16 MiB, a space after every eight characters", writeSpacedLine},
    {"unbroken", "one line of 16 MiB without a space", writeUnbrokenLine},
};

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir scratch;
    // Keep the user's preferences and message files out of the measurement.
    qputenv("APPDATA", scratch.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QDir::setCurrent(scratch.path());

    double capSeconds = 1200.0;
    std::vector<const Case*> chosen;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--cap") == 0 && index + 1 < argc) {
            capSeconds = std::strtod(argv[++index], nullptr);
            continue;
        }
        const auto found = std::find_if(std::begin(kCases), std::end(kCases),
                                        [&](const Case& c) { return std::strcmp(c.name, argv[index]) == 0; });
        if (found == std::end(kCases)) {
            std::fprintf(stderr, "unknown case %s (lines, wide, spaced, unbroken)\n", argv[index]);
            return 1;
        }
        chosen.push_back(&*found);
    }
    if (chosen.empty()) {
        for (const Case& c : kCases) chosen.push_back(&c);
    }

    std::printf("%-9s %14s %10s %12s %14s  %s\n", "case", "longest busy", "total", "view lines", "view chars",
                "written");
    for (const Case* c : chosen) {
        const Figures figures = measure(c->name, capSeconds, c->write);
        std::printf("%-9s %12.3f s %8.3f s %12d %14d  %s\n", c->name, figures.longestBusySeconds,
                    figures.totalSeconds, figures.viewLines, figures.viewCharacters, c->what);
        std::fflush(stdout);
    }
    return 0;
}
