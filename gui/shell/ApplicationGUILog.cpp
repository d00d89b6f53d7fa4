#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/GuiStreamBuf.h"

#include <iostream>

namespace dorvane {

void ApplicationGUI::installConsoleRedirect() {
    if (!m_ui.textEdit_status) {
        return;
    }
    GuiStreamBuf& buffer = GuiStreamBuf::instance();
    buffer.bindView(m_ui.textEdit_status);
    m_savedCoutBuffer = std::cout.rdbuf(&buffer);
    m_savedCerrBuffer = std::cerr.rdbuf(&buffer);
}

void ApplicationGUI::removeConsoleRedirect() {
    if (m_savedCoutBuffer) {
        std::cout.rdbuf(m_savedCoutBuffer);
        m_savedCoutBuffer = nullptr;
    }
    if (m_savedCerrBuffer) {
        std::cerr.rdbuf(m_savedCerrBuffer);
        m_savedCerrBuffer = nullptr;
    }
}

}  // namespace dorvane
