#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/GuiStreamBuf.h"
#include "gui/shell/SessionMessageFile.h"


namespace dorvane {

void ApplicationGUI::installConsoleRedirect() {
    if (!m_ui.textEdit_status) {
        return;
    }
    GuiStreamBuf& buffer = GuiStreamBuf::instance();
    buffer.bindView(m_ui.textEdit_status);
    // The view shows the newest lines; the session's file keeps them all.
    if (!buffer.keepsWholeText()) buffer.keepWholeTextIn(SessionMessageFile::beginInUserFolder());
    // Both streams share the one buffer, which keeps their lines in order.
    m_consoleRedirect.emplace(&buffer, &buffer);
}

void ApplicationGUI::removeConsoleRedirect() {
    m_consoleRedirect.reset();
}

}  // namespace dorvane
