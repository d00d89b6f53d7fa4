#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <streambuf>
#include <string>

namespace dorvane {

// Stream buffer that keeps lines whole while several threads write through it
// at once, as the solver workers do on standard output. Each thread's text is
// gathered apart from the others' until it ends a line, flushes or the thread
// ends; what was gathered then goes to the sink in one call, under one lock.
// One line therefore never carries another thread's text, whether it was
// written in one insertion or in several.
//
// A thread ends once all of its thread-local objects are gone: what their
// destructors write is gathered like any other text (where the C library
// runs thread-specific data destructors after the C++ thread-local ones, as
// glibc does). The main thread does not end so when the program exits: what
// it left unfinished goes when the buffer goes or is flushed (std::cout is
// flushed at exit).
//
// A line is gathered up to kLongestGathered bytes. Beyond that the writer's
// text goes to the sink as the line grows, each piece ending on a whole
// UTF-8 character, so that a line that never ends neither holds memory nor
// stays unseen; it is continued in later pieces unless another writer's text
// comes between.
//
// Text handed over without a line end (a flush in mid-line, a thread that
// ended in mid-line, a line beyond the bound) keeps its line to itself: text
// of any other writer that follows it starts on a new line.
//
// Each write searches only its own text for a line end, so a line written in
// many pieces costs time in proportion to its length.
//
// There is no put area, so every write reaches overflow or xsputn.
class WholeLineStreamBuf : public std::streambuf {
public:
    // Receives whole lines, or what a writer flushed of one, one call at a
    // time. It must not write through this buffer itself.
    using Sink = std::function<void(std::string)>;

    // 64 KiB: far beyond any line the program writes, small beside the memory
    // of a thread.
    static constexpr std::size_t kLongestGathered = std::size_t{64} * 1024;

    // Throws std::system_error when the process has no thread-specific data
    // key left for the thread ends.
    explicit WholeLineStreamBuf(Sink sink);
    // Hands over what the destroying thread has gathered; nothing reaches
    // the sink afterwards, also not from a thread that ends later.
    ~WholeLineStreamBuf() override;

    WholeLineStreamBuf(const WholeLineStreamBuf&) = delete;
    WholeLineStreamBuf& operator=(const WholeLineStreamBuf&) = delete;

    // For a program about to die (a fatal signal, std::terminate): writes what
    // the calling thread has gathered to the open file `descriptor`, past the
    // sink, and forgets it. Async-signal-safe: it takes no lock and allocates
    // nothing. Text the thread was changing when the signal came stays
    // unwritten, and so does other threads' text, which they may be changing
    // at that moment.
    void writeGatheredAtFatalEnd(int descriptor) noexcept;

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    // What the calling thread has gathered goes to the sink, line end or not.
    int sync() override;

    // Nothing reaches the sink from now on. A derived class whose sink uses
    // its own members calls it first in its destructor, before they go.
    void stopHandingOver();

private:
    struct Output;
    struct ThreadText;

    void write(const char* text, std::size_t count);
    void handOverGathered();

    std::shared_ptr<Output> m_output;
};

}  // namespace dorvane
