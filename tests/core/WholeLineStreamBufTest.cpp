// Several threads write lines through one stream buffer, as solver workers
// do through standard output: each line reaches the sink whole.
#include "core/WholeLineStreamBuf.h"
#include "tests/core/TakingTurns.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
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
