#pragma once

#include "core/WholeLineStreamBuf.h"
#include "gui/shell/GuiMailbox.h"
#include "gui/shell/SessionMessageFile.h"

#include <QPointer>
#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTextDocument;
class QTextEdit;

namespace dorvane {

// Stream buffer that shows everything written to standard output and standard
// error in the main window's Message view. Each thread's text is gathered
// into whole lines (see WholeLineStreamBuf), so a line never carries another
// thread's text; each whole line is copied into a mailbox for the GUI thread,
// where it is appended at the end of the view.
//
// A run may write more than a text view can lay out and still answer (past
// about ten mebibytes Qt's view takes minutes for one change), so the view
// keeps only its newest lines: at most kTailLines, of at most
// kTailCharacters characters together. Everything written goes to the
// session's message file as well, which a note at the top of the view names
// once older lines have gone. A line longer than kLongestShownLine bytes is
// shown up to there, followed by a note that it was cut. Text that the view
// could not wrap (no space or other place to break a row) is broken into
// rows of kLongestUnbroken characters, so that laying it out stalls the
// window no longer than other text does.
//
// One instance serves the process. The view it writes to is bound by the
// window that installs it and read only on the GUI thread, so text posted
// after that window is gone is dropped instead of reaching a dead widget.
class GuiStreamBuf : public WholeLineStreamBuf {
public:
    // First called on the GUI thread, by the window that installs it.
    static GuiStreamBuf& instance();

    // GUI thread only. The view keeps no undo history of what it was shown.
    void bindView(QTextEdit* view);

    // GUI thread. From now on every text handed over is added to `file` as
    // well. One file serves the process's session, whichever window shows
    // it: once a file was given, later calls change nothing.
    void keepWholeTextIn(std::unique_ptr<SessionMessageFile> file);
    // Whether a file was given, whether or not it could be written.
    bool keepsWholeText() const;

    // The longest run of characters without a place to wrap that one row of
    // the view holds: wider than any view's row, short enough that the rows
    // it fills are laid out at once.
    static constexpr int kLongestUnbroken = 1024;
    // The newest lines the view keeps, and the characters they may hold
    // together: a tail that the view lays out at once.
    static constexpr int kTailLines = 5000;
    static constexpr int kTailCharacters = 1 << 19;
    // The bytes of one line that the view shows.
    static constexpr std::size_t kLongestShownLine = 8192;

private:
    GuiStreamBuf();
    ~GuiStreamBuf() override;
    void postText(std::string text);
    // The part of `text` that the view shows: lines cut at kLongestShownLine
    // bytes, with the note that says so. `wholeTextFile` names the file that
    // keeps the rest, if one does.
    std::string shownPartOf(const std::string& text, const std::string& wholeTextFile);
    void appendToView(const std::vector<std::string>& texts);
    // Removes the lines from the first shown one up to `end` (a line's
    // start), and puts the note on the dropped lines first.
    void dropShownLines(QTextDocument* document, int end) const;
    // Drops the oldest lines until the tail holds no more than its bounds.
    void keepToTheTail(QTextDocument* document) const;
    QString droppedLinesNote() const;
    // `text` with a row break wherever a run in it without a place to wrap
    // would grow past kLongestUnbroken characters. The view's last row ends
    // in `lastRowTail`.
    static QString withRowBreaks(const QString& text, const QString& lastRowTail);

    QPointer<QTextEdit> m_view;
    GuiMailbox<std::string> m_mailbox;

    // The writers hand their text over one at a time (WholeLineStreamBuf's
    // lock): the line being shown needs no lock of its own.
    std::size_t m_shownOfLine = 0;  // bytes of the last line shown so far
    bool m_lineCut = false;         // the rest of the last line is not shown

    mutable std::mutex m_fileMutex;
    std::unique_ptr<SessionMessageFile> m_file;  // guarded by m_fileMutex
};

}  // namespace dorvane
