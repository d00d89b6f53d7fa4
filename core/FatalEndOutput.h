#pragma once

#include "core/WholeLineStreamBuf.h"

#include <csignal>
#include <exception>
#include <vector>

namespace dorvane {

// For as long as it lives, a program that dies of std::terminate or of a
// signal whose default action ends it (abort, a fault, an interrupt or a
// request to end) first writes what its dying thread has gathered in the two
// buffers without a line end to the file descriptors of standard output and
// standard error. A program's last words before an abort, on either stream,
// thus reach the terminal as they would without the gathering.
//
// Other threads' unfinished text is not written: they may be changing it at
// that moment. A signal that is ignored or has a handler of its own keeps
// it. After the writing, the previous terminate handler runs, or the signal
// takes its default action.
//
// One at a time per process; made and destroyed on one thread while no other
// thread writes.
class FatalEndOutput {
public:
    FatalEndOutput(WholeLineStreamBuf& output, WholeLineStreamBuf& error);
    ~FatalEndOutput();

    FatalEndOutput(const FatalEndOutput&) = delete;
    FatalEndOutput& operator=(const FatalEndOutput&) = delete;

    // Async-signal-safe.
    void writeGathered() noexcept;

private:
    WholeLineStreamBuf& m_output;
    WholeLineStreamBuf& m_error;
    std::vector<int> m_signalsHandled;
};

}  // namespace dorvane
