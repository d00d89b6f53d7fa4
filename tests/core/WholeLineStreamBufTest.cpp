// Several threads write lines through one stream buffer, as solver workers
// do through standard output: each line reaches the sink whole.
#include "core/WholeLineStreamBuf.h"
#include "tests/core/TakingTurns.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using dorvane::WholeLineStreamBuf;
using dorvane::testing::allAtOnce;
using dorvane::testing::takeTurns;
using dorvane::testing::TurnStep;

namespace {

// What a buffer hands to its sink, piece by piece. The buffer calls the sink
// under its own lock, and the test reads it after the writers are joined.
struct Received {
    WholeLineStreamBuf::Sink sink() {
        return [this](std::string piece) { pieces.push_back(std::move(piece)); };
    }
    std::string text() const {
        std::string all;
        for (const std::string& piece : pieces) all += piece;
        return all;
    }
    std::vector<std::string> pieces;
};

using Write = std::function<void(std::ostream&)>;

struct Scenario {
    const char* name;
    std::vector<std::pair<int, Write>> steps;  // in this order, by thread 0 or 1
    Write afterwards;  // by the test's own thread, once both threads ended
    std::string expected;
};

}  // namespace

// Thread 0 is in the middle of a line when thread 1 writes: thread 0's line
// still arrives whole. Text handed over unfinished (a flush, a thread that
// ended) keeps its line to itself.
TEST(WholeLineStreamBuf, ALineWrittenInPiecesStaysWholeWhileAnotherThreadWrites) {
    const Scenario scenarios[] = {
        {"the line end in an insertion of its own",
         {{0, [](std::ostream& out) { out << "0: reason of " << "Pt_1"; }},
          {1, [](std::ostream& out) { out << "1: " << "whole" << '\n'; }},
          {0, [](std::ostream& out) { out << '\n'; }}},
         {},
         "1: whole\n0: reason of Pt_1\n"},
        {"ended by std::endl, numbers among the pieces",
         {{0, [](std::ostream& out) { out << "0: chi2 = " << 2.5; }},
          {1, [](std::ostream& out) { out << "1: " << 7 << std::endl; }},
          {0, [](std::ostream& out) { out << " after " << 12 << " evaluations" << std::endl; }}},
         {},
         "1: 7\n0: chi2 = 2.5 after 12 evaluations\n"},
        {"several lines in one insertion, the last unfinished",
         {{0, [](std::ostream& out) { out << "0: one\n0: two\n0: thr"; }},
          {1, [](std::ostream& out) { out << "1: line\n"; }},
          {0, [](std::ostream& out) { out << "ee\n"; }}},
         {},
         "0: one\n0: two\n1: line\n0: three\n"},
        {"a flush in mid-line shows the start, and the other thread's line stands apart",
         {{0, [](std::ostream& out) { out << "0: start" << std::flush; }},
          {1, [](std::ostream& out) { out << "1: " << "line\n"; }},
          {0, [](std::ostream& out) { out << "0: end\n"; }}},
         {},
         "0: start\n1: line\n0: end\n"},
        {"a flush in mid-line continued by the same thread",
         {{0, [](std::ostream& out) { out << "0: start" << std::flush; }},
          {0, [](std::ostream& out) { out << " end\n"; }},
          {1, [](std::ostream& out) { out << "1: line\n"; }}},
         {},
         "0: start end\n1: line\n"},
        {"a thread that ends in mid-line",
         {{1, [](std::ostream& out) { out << "1: line\n"; }},
          {0, [](std::ostream& out) { out << "0: last " << "words"; }}},
         [](std::ostream& out) { out << "afterwards\n"; },
         "1: line\n0: last words\nafterwards\n"},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        Received received;
        WholeLineStreamBuf buffer(received.sink());
        std::ostream streams[] = {std::ostream(&buffer), std::ostream(&buffer)};
        std::vector<TurnStep> steps;
        for (const auto& [thread, write] : scenario.steps) {
            steps.push_back({thread, [&streams, thread = thread, write = write] { write(streams[thread]); }});
        }
        takeTurns(2, steps);
        if (scenario.afterwards) {
            std::ostream out(&buffer);
            scenario.afterwards(out);
        }
        EXPECT_EQ(received.text(), scenario.expected);
    }
}

// What the destroying thread gathered is handed over; a thread that ends
// after the buffer is gone hands nothing to a sink that may be gone too.
TEST(WholeLineStreamBuf, TextLeftWhenTheBufferGoes) {
    Received received;
    {
        WholeLineStreamBuf buffer(received.sink());
        std::ostream(&buffer) << "unfinished";
    }
    EXPECT_EQ(received.pieces, std::vector<std::string>{"unfinished"});

    Received orphaned;
    auto buffer = std::make_unique<WholeLineStreamBuf>(orphaned.sink());
    takeTurns(2, {{0, [&] { std::ostream(buffer.get()) << "written before the buffer went"; }},
                  {1, [&] { buffer.reset(); }},
                  {0, [] {}}});  // the writer ends only now
    EXPECT_TRUE(orphaned.pieces.empty());
}

// Many threads write many lines at once, each in several insertions, in
// every form: every line arrives whole, once, in its thread's order.
TEST(WholeLineStreamBuf, ManyThreadsWritingLinesInPiecesAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    Received received;
    WholeLineStreamBuf buffer(received.sink());
    allAtOnce(kThreads, [&](int thread) {
        std::ostream out(&buffer);
        for (int line = 0; line < kLines; ++line) {
            switch (line % 4) {
                case 0: out << "thread " << thread << " line " << line << ": " << "pieces" << '\n'; break;
                case 1: out << "thread " << thread << " line " << line << ": " << "endl" << std::endl; break;
                case 2: out << "thread " << thread << " line " << line << ": " << "flushed\n" << std::flush; break;
                default:
                    out << "thread " << thread;
                    out << " line " << line;
                    out << ": statements\n";
            }
        }
    });

    const char* endings[] = {"pieces", "endl", "flushed", "statements"};
    std::vector<int> next(kThreads, 0);
    std::istringstream lines(received.text());
    int count = 0;
    for (std::string text; std::getline(lines, text); ++count) {
        int thread = -1;
        int line = -1;
        std::istringstream parts(text);
        std::string word;
        parts >> word >> thread;
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << text;
        line = next[thread]++;
        ASSERT_EQ(text, "thread " + std::to_string(thread) + " line " + std::to_string(line) + ": " +
                            endings[line % 4]);
    }
    EXPECT_EQ(count, kThreads * kLines);
    for (const std::string& piece : received.pieces) EXPECT_EQ(piece.back(), '\n') << piece;
}

// A thread-local object made before the thread's first write goes after the
// thread's own gathered text. What its destructor writes in pieces, while
// another thread writes a line in between, still arrives as one line, and
// what it leaves unfinished arrives when the thread has ended.
TEST(WholeLineStreamBuf, LinesWrittenInPiecesByAThreadLocalDestructorStayWhole) {
    Received received;
    WholeLineStreamBuf buffer(received.sink());
    std::promise<void> halfWritten;
    std::promise<void> otherWrote;
    struct LastWords {
        WholeLineStreamBuf* buffer = nullptr;
        std::promise<void>* halfWritten = nullptr;
        std::future<void> otherWrote;
        ~LastWords() {
            std::ostream out(buffer);
            out << "last " << "words";
            halfWritten->set_value();
            otherWrote.wait();
            out << " of the thread" << '\n' << "and no " << "end";
        }
    };
    std::thread ending([&] {
        static thread_local LastWords lastWords;
        lastWords.buffer = &buffer;
        lastWords.halfWritten = &halfWritten;
        lastWords.otherWrote = otherWrote.get_future();
        std::ostream(&buffer) << "first " << "line\n";
    });
    halfWritten.get_future().wait();
    std::ostream(&buffer) << "other " << "thread\n";
    otherWrote.set_value();
    ending.join();
    EXPECT_EQ(received.text(), "first line\nother thread\nlast words of the thread\nand no end");
}

// A line that goes on and on is handed over as it grows, in pieces that end
// on whole characters (three-byte ones here, which the bound cuts); its
// text arrives intact, and the line goes on where a piece stopped.
TEST(WholeLineStreamBuf, ALineBeyondTheBoundIsHandedOverAsItGrows) {
    const std::string euro = "\xE2\x82\xAC";
    static_assert(WholeLineStreamBuf::kLongestGathered % 3 != 0);
    std::string line;
    while (line.size() < 3 * WholeLineStreamBuf::kLongestGathered) line += euro;
    for (const std::size_t bytesPerInsertion : {std::size_t{1}, std::size_t{1000}, line.size()}) {
        SCOPED_TRACE(bytesPerInsertion);
        Received received;
        WholeLineStreamBuf buffer(received.sink());
        std::ostream out(&buffer);
        for (std::size_t written = 0; written < line.size(); written += bytesPerInsertion) {
            out << line.substr(written, bytesPerInsertion);
        }
        EXPECT_LE(line.size() - received.text().size(), WholeLineStreamBuf::kLongestGathered);
        out << "\n";
        EXPECT_EQ(received.text(), line + "\n");
        EXPECT_GE(received.pieces.size(), bytesPerInsertion < line.size() ? 3u : 2u);
        for (const std::string& piece : received.pieces) {
            EXPECT_EQ(piece.size() % euro.size(), piece.back() == '\n' ? 1u : 0u);
            EXPECT_LT(piece.size(), WholeLineStreamBuf::kLongestGathered + bytesPerInsertion + 1);
        }
    }
}
