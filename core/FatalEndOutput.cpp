/*
 * For the object's lifetime, installs a terminate handler and handlers for fatal signals that
 * write each buffer's unfinished text to stdout and stderr before the program ends. Both handlers
 * reach the live object through one atomic pointer. The destructor restores the defaults and the
 * previous terminate handler, unless something else was installed since.
 */
#include "core/FatalEndOutput.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace dorvane {

namespace {

constexpr int kFatalSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGHUP, SIGINT, SIGQUIT, SIGTERM};

std::atomic<FatalEndOutput*> activeOutput{nullptr};
std::atomic<std::terminate_handler> previousTerminate{nullptr};
// A signal handler may load this pointer only if it is lock-free.
static_assert(std::atomic<FatalEndOutput*>::is_always_lock_free);

void onFatalSignal(int signal) {
    if (FatalEndOutput* output = activeOutput.load()) output->writeGathered();
    // Back to the default action, which ends the program once this returns.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    // Restoring the default and raising again lets the signal end the program as it would have
    // without this handler.
    sigaction(signal, &defaults, nullptr);
    raise(signal);
}

[[noreturn]] void onTerminate() {
    if (FatalEndOutput* output = activeOutput.load()) output->writeGathered();
    const std::terminate_handler previous = previousTerminate.load();
    // Chains to the handler in place before construction, then aborts in case that handler
    // returns.
    if (previous != nullptr) previous();
    std::abort();
}

}  // namespace

FatalEndOutput::FatalEndOutput(WholeLineStreamBuf& output, WholeLineStreamBuf& error)
    : m_output(output), m_error(error) {
    activeOutput.store(this);
    previousTerminate.store(std::set_terminate(&onTerminate));
    struct sigaction handler {};
    handler.sa_handler = &onFatalSignal;
    sigemptyset(&handler.sa_mask);
    for (const int signal : kFatalSignals) {
        struct sigaction current {};
        // Takes over only signals still at their default action, and records just those so that
        // the destructor resets no other handler.
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        if (sigaction(signal, &handler, nullptr) == 0) m_signalsHandled.push_back(signal);
    }
}

FatalEndOutput::~FatalEndOutput() {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (const int signal : m_signalsHandled) {
        struct sigaction current {};
        // A handler set since then stays.
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == &onFatalSignal) {
            sigaction(signal, &defaults, nullptr);
        }
    }
    // Puts back the previous terminate handler only while ours is still the one installed.
    if (std::get_terminate() == &onTerminate) std::set_terminate(previousTerminate.load());
    activeOutput.store(nullptr);
}

void FatalEndOutput::writeGathered() noexcept {
    // Saves errno and sets it back, because the writes may change it while the code this handler
    // interrupted still relies on it.
    const int savedErrno = errno;
    m_output.writeGatheredAtFatalEnd(STDOUT_FILENO);
    m_error.writeGatheredAtFatalEnd(STDERR_FILENO);
    errno = savedErrno;
}

}  // namespace dorvane
