// One long line written by a thread into the Message view, measured in one
// run on the offscreen platform with the view shown: the same number of
// characters once without a space and once with a space after every eight,
// each into a fresh view. Each time runs from the line's end until the GUI
// thread has shown it and laid the view out. Prints both times and the ratio
// of the line without spaces to the spaced one (about 1 when text that
// offers no place to wrap costs what other text does; it was above 10 when
// the view laid out each run without a break whole, once per row).
//
// Usage: gui_message_view [KiB]   (default: 1024)
#include "gui/shell/GuiStreamBuf.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

using dorvane::GuiStreamBuf;

namespace {

// Writes the line on a thread of its own, as a solver worker does, then
// times the GUI thread until it has shown and laid out all of it.
double secondsToShow(const std::string& line) {
    QTextEdit view;
    view.setReadOnly(true);
    view.resize(450, 300);  // about the Message view of a window at its first size
    view.show();
    QCoreApplication::processEvents();
    GuiStreamBuf& buffer = GuiStreamBuf::instance();
    buffer.bindView(&view);
    std::thread writer([&buffer, &line] { std::ostream(&buffer) << line << '\n'; });
    writer.join();
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    view.document()->documentLayout()->documentSize();
    view.repaint();
    QCoreApplication::processEvents();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    buffer.bindView(nullptr);
    if (view.document()->characterCount() < static_cast<int>(line.size())) {
        std::fprintf(stderr, "the view shows only %d of %zu characters\n", view.document()->characterCount(),
                     line.size());
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const long kib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1024;
    const std::size_t length = static_cast<std::size_t>(kib > 0 ? kib : 1024) * 1024;
    std::string unbroken(length, 'x');
    std::string spaced = unbroken;
    for (std::size_t at = 8; at < spaced.size(); at += 9) spaced[at] = ' ';

    const double spacedSeconds = secondsToShow(spaced);
    const double unbrokenSeconds = secondsToShow(unbroken);
    std::printf("one line of %zu characters into the Message view\n", length);
    std::printf("  with a space after every eight: %8.3f s\n", spacedSeconds);
    std::printf("  without a space:                %8.3f s\n", unbrokenSeconds);
    std::printf("  ratio without / with spaces:    %8.2f\n", unbrokenSeconds / spacedSeconds);
    return 0;
}
