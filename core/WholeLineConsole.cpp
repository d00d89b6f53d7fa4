#include "core/WholeLineConsole.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace dorvane {

namespace {

const char* const kClosed = "it is closed";

// Holds a closed standard stream open on /dev/null, read only: writes to it
// fail, as they would on the closed stream, instead of reaching a file the
// program opens later under the same number. True when it was closed.
bool holdIfClosed(int stream) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) return false;
    const int placeholder = ::open("/dev/null", O_RDONLY);
    if (placeholder != -1 && placeholder != stream) {
        ::dup2(placeholder, stream);
        ::close(placeholder);
    }
    return true;
}

}  // namespace

// A piece that follows the other stream's unfinished line starts a line of
// its own, as it would after another thread's text on one stream.
void WholeLineConsole::Targets::write(std::streambuf* target, std::string text) {
    std::lock_guard<std::mutex> lock(mutex);
    if (midLine != nullptr && midLine != target) text.insert(text.begin(), '\n');
    midLine = text.back() == '\n' ? nullptr : target;
    errno = 0;
    const bool handedOver = target->sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
                            static_cast<std::streamsize>(text.size());
    if (target->pubsync() == -1 || !handedOver) {
        if (target == output) noteOutputFailure(errno);
    }
}

void WholeLineConsole::Targets::noteOutputFailure(int error) {
    if (!outputFailure.empty()) return;
    outputFailure = error != 0 ? std::error_code(error, std::generic_category()).message() : "a write to it failed";
}

WholeLineConsole::WholeLineConsole()
    : m_outputTarget(std::cout.rdbuf()),
      m_errorTarget(std::cerr.rdbuf()),
      m_outputLines([this](std::string text) { m_targets.write(m_outputTarget, std::move(text)); }),
      m_errorLines([this](std::string text) { m_targets.write(m_errorTarget, std::move(text)); }),
      m_redirect(&m_outputLines, &m_errorLines),
      m_fatalEnd(m_outputLines, m_errorLines) {
    m_targets.output = m_outputTarget;
    if (holdIfClosed(STDOUT_FILENO)) m_targets.outputFailure = kClosed;
    holdIfClosed(STDERR_FILENO);
}

int WholeLineConsole::finish(int status) {
    std::cout.flush();  // this thread's unfinished line goes too
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(m_targets.mutex);
        errno = 0;
        // printf's text waits in the C library's buffer, and a write of it
        // that failed there leaves only the stream's error flag.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) m_targets.noteOutputFailure(errno);
        failure = m_targets.outputFailure;
    }
    if (failure.empty()) return status;
    std::cerr << "The report could not be written to standard output: " << failure << "." << std::endl;
    return status == 0 ? 1 : status;
}

}  // namespace dorvane
