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
// Made and destroyed on the thread that owns the program's start and end
// (main), while no other thread writes.
class WholeLineConsole {
public:
    WholeLineConsole();

    WholeLineConsole(const WholeLineConsole&) = delete;
    WholeLineConsole& operator=(const WholeLineConsole&) = delete;

private:
    // Where the two streams' text goes, in turn.
    struct Targets {
        std::mutex mutex;
        // The target whose text so far ends without a line end, if any.
        std::streambuf* midLine = nullptr;  // guarded by mutex

        void write(std::streambuf* target, std::string text);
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
