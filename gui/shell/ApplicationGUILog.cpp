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
    // A flush after every insertion, its own or standard output's before
    // it, would hand a line of several insertions over in pieces, and
    // another thread's line could stand between them: standard error's text
    // is gathered as standard output's is, in the same buffer, which keeps
    // the two in order, and is shown at its line end or an explicit flush.
    m_cerrWasUnitBuffered = (std::cerr.flags() & std::ios_base::unitbuf) != 0;
    std::cerr.unsetf(std::ios_base::unitbuf);
    m_savedCerrTie = std::cerr.tie(nullptr);
}

void ApplicationGUI::removeConsoleRedirect() {
    if (m_savedCoutBuffer) {
        std::cout.rdbuf(m_savedCoutBuffer);
        m_savedCoutBuffer = nullptr;
    }
    if (m_savedCerrBuffer) {
        std::cerr.rdbuf(m_savedCerrBuffer);
        m_savedCerrBuffer = nullptr;
        if (m_cerrWasUnitBuffered) std::cerr.setf(std::ios_base::unitbuf);
        std::cerr.tie(m_savedCerrTie);
    }
}

}  // namespace dorvane
