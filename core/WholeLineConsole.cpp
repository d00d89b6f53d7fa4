#include "core/WholeLineConsole.h"

#include <iostream>
#include <string>
#include <utility>

namespace dorvane {

// A piece that follows the other stream's unfinished line starts a line of
// its own, as it would after another thread's text on one stream.
void WholeLineConsole::Targets::write(std::streambuf* target, std::string text) {
    std::lock_guard<std::mutex> lock(mutex);
    if (midLine != nullptr && midLine != target) text.insert(text.begin(), '\n');
    midLine = text.back() == '\n' ? nullptr : target;
    target->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    target->pubsync();
}

WholeLineConsole::WholeLineConsole()
    : m_outputTarget(std::cout.rdbuf()),
      m_errorTarget(std::cerr.rdbuf()),
      m_outputLines([this](std::string text) { m_targets.write(m_outputTarget, std::move(text)); }),
      m_errorLines([this](std::string text) { m_targets.write(m_errorTarget, std::move(text)); }),
      m_redirect(&m_outputLines, &m_errorLines),
      m_fatalEnd(m_outputLines, m_errorLines) {}

}  // namespace dorvane
