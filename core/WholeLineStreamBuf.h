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
// Text handed over without a line end (a flush in mid-line, a thread that
// ended in mid-line) keeps its line to itself: text of any other writer that
// follows it starts on a new line.
//
// There is no put area, so every write reaches overflow or xsputn.
class WholeLineStreamBuf : public std::streambuf {
public:
    // Receives whole lines, or what a writer flushed of one, one call at a
    // time. It must not write through this buffer itself.
    using Sink = std::function<void(std::string)>;

    explicit WholeLineStreamBuf(Sink sink);
    // Hands over what the destroying thread has gathered; nothing reaches
    // the sink afterwards, also not from a thread that ends later.
    ~WholeLineStreamBuf() override;

    WholeLineStreamBuf(const WholeLineStreamBuf&) = delete;
    WholeLineStreamBuf& operator=(const WholeLineStreamBuf&) = delete;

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
