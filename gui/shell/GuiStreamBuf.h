#pragma once

#include "core/WholeLineStreamBuf.h"
#include "gui/shell/GuiMailbox.h"

#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QTextEdit;

namespace dorvane {

// Stream buffer that shows everything written to standard output and standard
// error in the main window's message view. Each thread's text is gathered
// into whole lines (see WholeLineStreamBuf), so a line never carries another
// thread's text; each whole line is copied into a mailbox for the GUI thread,
// where it is appended at the end of the view. A line longer than the
// buffer's bound is shown in paragraphs of that many characters, and text
// that the view could not wrap (no space or other place to break a line)
// in paragraphs of kLongestUnbroken characters, so that laying it out
// stalls the window no longer than other text does.
//
// One instance serves the process. The view it writes to is bound by the
// window that installs it and read only on the GUI thread, so text posted
// after that window is gone is dropped instead of reaching a dead widget.
class GuiStreamBuf : public WholeLineStreamBuf {
public:
    // First called on the GUI thread, by the window that installs it.
    static GuiStreamBuf& instance();

    // GUI thread only.
    void bindView(QTextEdit* view);

    // The longest run of characters without a place to wrap that one
    // paragraph of the view holds: wider than any view's row, short enough
    // that the rows it fills are laid out at once.
    static constexpr int kLongestUnbroken = 1024;

private:
    GuiStreamBuf();
    ~GuiStreamBuf() override;
    void postText(std::string text);
    void appendToView(const std::vector<std::string>& texts);
    // `text` with a paragraph break wherever a paragraph of the view would
    // grow past the bound, or a run in it without a place to wrap past
    // kLongestUnbroken characters. The last paragraph holds
    // `lastParagraphLength` characters and ends in `lastParagraphTail`.
    static QString inParagraphsOfTheBound(const QString& text, const QString& lastParagraphTail,
                                          int lastParagraphLength);

    QPointer<QTextEdit> m_view;
    GuiMailbox<std::string> m_mailbox;
};

}  // namespace dorvane
