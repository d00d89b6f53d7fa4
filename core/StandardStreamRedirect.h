#pragma once

#include <ostream>
#include <streambuf>

namespace dorvane {

// For as long as it lives, standard output and standard error write through
// the given buffers, and standard error gathers its text as standard output
// does: it no longer flushes after every insertion, nor flushes standard
// output before each one. Either flush would hand a line written in several
// insertions over in pieces, and another thread's text could stand between
// them. Everything is put back as it was when it goes.
//
// Made and destroyed on one thread while no other thread writes.
class StandardStreamRedirect {
public:
    StandardStreamRedirect(std::streambuf* output, std::streambuf* error);
    ~StandardStreamRedirect();

    StandardStreamRedirect(const StandardStreamRedirect&) = delete;
    StandardStreamRedirect& operator=(const StandardStreamRedirect&) = delete;

private:
    std::streambuf* const m_savedOutput;
    std::streambuf* const m_savedError;
    const bool m_errorWasUnitBuffered;
    std::ostream* const m_savedErrorTie;
};

}  // namespace dorvane
