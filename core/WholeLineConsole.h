#pragma once

#include "core/FatalEndOutput.h"
#include "core/StandardStreamRedirect.h"
#include "core/WholeLineStreamBuf.h"

#include <mutex>
#include <streambuf>
#include <string>

namespace dorvane {

// For as long as it lives, standard output and standard error reach where
// they went before (the terminal, a pipe, a file) in whole lines, however
// many threads write at once: each stream's text passes a
// WholeLineStreamBuf, and what it hands over is written and flushed at once,
// under one lock for both streams, so that where the two share a terminal
// neither splits the other's lines either.
//
// Standard error's text is gathered as standard output's is (see
// StandardStreamRedirect), and is shown at a line end, a flush (std::flush,
// std::endl), the writing thread's end, or when this object goes; and, when
// the program dies of std::terminate or a fatal signal, what the dying thread
// gathered is written first (see FatalEndOutput).
//
// It also keeps track of whether standard output took all it was given
// (the C library's stdout, which std::cout and printf share): a program's
// report lost to a full disk or a closed stream makes it fail (finish).
// A standard stream that is closed when the console is made is held open
// on a stream that refuses writes, so that no file the program opens later
// takes its place and receives its text.
//
// Made and destroyed on the thread that owns the program's start and end
// (main), while no other thread writes.
class WholeLineConsole {
public:
    WholeLineConsole();

    WholeLineConsole(const WholeLineConsole&) = delete;
    WholeLineConsole& operator=(const WholeLineConsole&) = delete;

    // The exit status of a program whose work ended with `status`, called
    // once the program has written its report, while no other thread
    // writes. When some of the report did not reach standard output,
    // standard error says why, and a success (0) becomes a failure (1).
    int finish(int status);

private:
    // Where the two streams' text goes, in turn.
    struct Targets {
        std::mutex mutex;
        // The target whose text so far ends without a line end, if any.
        std::streambuf* midLine = nullptr;  // guarded by mutex
        std::streambuf* output = nullptr;   // standard output's target
        // Why standard output lost text, from the first loss on.
        std::string outputFailure;  // guarded by mutex

        void write(std::streambuf* target, std::string text);
        // Notes a loss of standard output's text, with the error of the
        // call that failed, unless one is noted already.
        void noteOutputFailure(int error);
    };

    std::streambuf* const m_outputTarget;
    std::streambuf* const m_errorTarget;
    Targets m_targets;
    WholeLineStreamBuf m_outputLines;
    WholeLineStreamBuf m_errorLines;
    // After the buffers, so that the streams are put back before the
    // buffers go; their own destruction then hands over what this thread
    // still gathers, to the targets they write to directly.
    StandardStreamRedirect m_redirect;
    // The targets are the program's standard output and standard error.
    FatalEndOutput m_fatalEnd;
};

}  // namespace dorvane
