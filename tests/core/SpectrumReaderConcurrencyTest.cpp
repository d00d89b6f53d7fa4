#include "core/SpectrumReader.h"

#include "core/SpectrumReadError.h"
#include "tests/config/HangWatchdog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// Solver workers read their samples' spectra at the same time with no lock,
// so the reader must keep no state of its own between calls.
TEST(SpectrumReaderConcurrencyTest, ThreadsReadTheirOwnFilesAtOnce)
{
    const fs::path dir = fs::temp_directory_path() / ("dorvane_reader_threads_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    constexpr int threadCount = 8;
    constexpr int channelCount = 200;
    std::vector<std::string> paths;
    for (int t = 0; t < threadCount; ++t) {
        paths.push_back((dir / ("sample_" + std::to_string(t) + ".txt")).string());
        std::ofstream out(paths.back());
        out << "Live time: " << t + 1 << "\n$DATA:\n";
        for (int c = 0; c < channelCount; ++c) {
            out << c << " " << c * threadCount + t << ".5\n";
        }
    }
    const toml::table definition = toml::parse(R"(
[data]
layout = "pairs"
start_mode = "marker"
start_value = "$DATA:"
[time.live]
source = "line_label"
label = "live time"
)");

    std::vector<SpectrumData> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                results[t] = SpectrumReader::readWithDefinition(paths[t], definition);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    fs::remove_all(dir);

    for (int t = 0; t < threadCount; ++t) {
        ASSERT_EQ(results[t].counts.size(), static_cast<std::size_t>(channelCount)) << t;
        for (int c = 0; c < channelCount; ++c) {
            EXPECT_EQ(results[t].counts[c], c * threadCount + t + 0.5) << t << "/" << c;
        }
        EXPECT_EQ(results[t].liveTime, t + 1.0);
    }
}

// A spectrum that turns from a regular file into a FIFO and back while a fit
// reads it again and again: each read gets the file's counts or refuses the
// FIFO, none waits for a writer. A look at the path before opening it would
// sometimes open the FIFO that took its place meanwhile.
TEST(SpectrumReaderConcurrencyTest, SpectrumFlippingBetweenFileAndFifoNeverBlocksTheReader)
{
    const toml::table definition = toml::parse("[data]\nlayout = \"pairs\"\n");
    const std::string content = "0 5\n1 7\n";
    const fs::path dir = fs::temp_directory_path() / ("dorvane_reader_flipping_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "flipping.txt").string();
    std::ofstream(path) << content;
    unsigned counted = 0;
    unsigned refused = 0;
    bool ended = false;
    {
        dorvane::testing::FileFifoFlipper flipper(path, content);
        ended = dorvane::testing::endsWithin(dorvane::testing::kHangBound, path, [&] {
            for (int attempt = 0; attempt < 20000; ++attempt) {
                try {
                    if (SpectrumReader::readWithDefinition(path, definition).counts == std::vector<double>{5.0, 7.0}) {
                        ++counted;
                    }
                } catch (const SpectrumReadError& error) {
                    if (std::string(error.what()) == "Not a regular file: " + path) ++refused;
                }
            }
        });
    }
    fs::remove_all(dir);
    EXPECT_TRUE(ended) << "a read waited for a writer of the FIFO";
    EXPECT_EQ(counted + refused, 20000u);
}

} // namespace
} // namespace dorvane
