// The stream buffer behind the Message view and the batch programs' console,
// measured in one run: the same bytes written as one long line and as many
// short ones, in 100-byte pieces (4 MB) and in single characters (160,000),
// and a line of 256 MB that never ends, in 4 KiB pieces. Prints the times,
// the ratio of the long line's time to the short lines' (about 1 when a write
// costs the same wherever in its line it falls; it grew with the line's
// length before), the largest piece the sink received and the growth of the
// peak memory while the endless line was written.
#include "bench/PeakMemory.h"
#include "core/WholeLineStreamBuf.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

using dorvane::WholeLineStreamBuf;

using dorvane::bench::peakMegabytes;

namespace {

// What reached the sink, without keeping it.
struct Received {
    std::size_t bytes = 0;
    std::size_t pieces = 0;
    std::size_t largestPiece = 0;
    std::size_t bytesBeforeTheEnd = 0;
};

// Writes `insertions` pieces of `piece` through a fresh buffer, with a line
// end after every `lineEvery` pieces (0: only after the last one).
double secondsToWrite(const std::string& piece, std::size_t insertions, std::size_t lineEvery, Received& received) {
    WholeLineStreamBuf buffer([&received](std::string text) {
        received.bytes += text.size();
        ++received.pieces;
        received.largestPiece = std::max(received.largestPiece, text.size());
    });
    std::ostream out(&buffer);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t insertion = 1; insertion <= insertions; ++insertion) {
        if (piece.size() == 1) {
            out.put(piece[0]);
        } else {
            out << piece;
        }
        if (lineEvery != 0 && insertion % lineEvery == 0) out.put('\n');
    }
    received.bytesBeforeTheEnd = received.bytes;
    out.put('\n');
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare(const char* title, const std::string& piece, std::size_t insertions, std::size_t shortLinePieces) {
    Received longLine;
    Received shortLines;
    const double longSeconds = secondsToWrite(piece, insertions, 0, longLine);
    const double shortSeconds = secondsToWrite(piece, insertions, shortLinePieces, shortLines);
    std::printf("%s\n", title);
    std::printf("  one line:            %9.4f s, %zu pieces handed over, the largest %zu bytes\n", longSeconds,
                longLine.pieces, longLine.largestPiece);
    std::printf("  %6zu short lines:  %9.4f s\n", insertions / shortLinePieces, shortSeconds);
    std::printf("  ratio one line / short lines: %.2f\n", longSeconds / shortSeconds);
}

}  // namespace

int main() {
    compare("4 MB in 100-byte insertions", std::string(100, 'x'), 40000, 1);
    compare("160,000 single characters", std::string(1, 'x'), 160000, 100);

    const double peakBefore = peakMegabytes();
    Received endless;
    const std::size_t pieces = std::size_t{256} * 1024 * 1024 / 4096;
    const double seconds = secondsToWrite(std::string(4096, 'x'), pieces, 0, endless);
    std::printf("a 256 MB line without an end, in 4 KiB insertions: %.3f s, %zu MB handed over before it ended, "
                "the largest piece %zu bytes, peak memory +%.0f MB\n",
                seconds, endless.bytesBeforeTheEnd >> 20, endless.largestPiece, peakMegabytes() - peakBefore);
    return 0;
}
