/*
 * Routes std::cout and std::cerr into the given buffers while the object lives; the destructor
 * restores both buffers and cerr's unitbuf flag and tie.
 */
#include "core/StandardStreamRedirect.h"

#include <iostream>

namespace dorvane {

StandardStreamRedirect::StandardStreamRedirect(std::streambuf* output, std::streambuf* error)
    : m_savedOutput(std::cout.rdbuf(output)),
      m_savedError(std::cerr.rdbuf(error)),
      m_errorWasUnitBuffered((std::cerr.flags() & std::ios_base::unitbuf) != 0),
      m_savedErrorTie(std::cerr.tie(nullptr)) {
    // Cleared so cerr stops flushing after each output; its earlier state is kept for the
    // destructor.
    std::cerr.unsetf(std::ios_base::unitbuf);
}

StandardStreamRedirect::~StandardStreamRedirect() {
    std::cout.rdbuf(m_savedOutput);
    std::cerr.rdbuf(m_savedError);
    if (m_errorWasUnitBuffered) std::cerr.setf(std::ios_base::unitbuf);
    std::cerr.tie(m_savedErrorTie);
}

}  // namespace dorvane
