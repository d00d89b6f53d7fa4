#include "config/FileReadError.h"
#include "config/RegularFile.h"
#include "tests/config/HangWatchdog.h"
#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

using dorvane::FileReadError;
using dorvane::readRegularFile;
using dorvane::testing::endsWithin;
using dorvane::testing::kHangBound;
using dorvane::testing::ScratchFolder;

// A path that turns from a regular file into a FIFO and back while it is read
// again and again: every read either gets the regular file's whole content
// or is refused, none waits for a writer. A check of the path followed by an
// open of the path would sometimes open the FIFO.
TEST(RegularFileConcurrencyTest, PathFlippingBetweenFileAndFifoNeverBlocksAReader) {
    const ScratchFolder scratch;
    const std::string flipping = (scratch.path() / "spectrum.txt").string();
    const std::string content(4096, 'c');
    scratch.write("spectrum.txt", content);
    unsigned readWhole = 0;
    unsigned refused = 0;
    unsigned other = 0;
    bool ended = false;
    {
        dorvane::testing::FileFifoFlipper flipper(flipping, content);
        ended = endsWithin(kHangBound, flipping, [&] {
            for (int attempt = 0; attempt < 20000; ++attempt) {
                try {
                    if (readRegularFile(flipping) == content) {
                        ++readWhole;
                    } else {
                        ++other;
                    }
                } catch (const FileReadError& error) {
                    if (error.reason() == FileReadError::Reason::NotRegular) {
                        ++refused;
                    } else {
                        ++other;
                    }
                }
            }
        });
    }
    EXPECT_TRUE(ended) << "a read waited for a writer of the FIFO";
    EXPECT_EQ(readWhole + refused, 20000u);
    EXPECT_EQ(other, 0u);
}
