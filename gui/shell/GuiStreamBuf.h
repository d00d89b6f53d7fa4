#pragma once

#include "gui/shell/GuiMailbox.h"

#include <QPointer>

#include <cstddef>
#include <streambuf>
#include <string>
#include <vector>

class QTextEdit;

namespace dorvane {

// Stream buffer that shows everything written to standard output and standard
// error in the main window's message view. A write on any thread copies the
// bytes into a mailbox for the GUI thread, where they are appended at the end
// of the view; the writer only holds the mailbox's lock while it stores them.
// There is no put area, so every write reaches overflow or xsputn and one
// xsputn call is never split.
//
// One instance serves the process. The view it writes to is bound by the
// window that installs it and read only on the GUI thread, so text posted
// after that window is gone is dropped instead of reaching a dead widget.
class GuiStreamBuf : public std::streambuf {
public:
    // First called on the GUI thread, by the window that installs it.
    static GuiStreamBuf& instance();

    // GUI thread only.
    void bindView(QTextEdit* view);

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    GuiStreamBuf();
    void postText(const char* text, std::size_t count);
    void appendToView(const std::vector<std::string>& texts);

    QPointer<QTextEdit> m_view;
    GuiMailbox<std::string> m_mailbox;
};

}  // namespace dorvane
