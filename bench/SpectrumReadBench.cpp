// Reading one large measured spectrum, measured in one run: a channel-count
// pair file of the given size (default 250 MB, just under the reader's limit;
// smaller when it reaches the highest channel first) is written to a
// temporary folder and read once with
// SpectrumReader::readWithDefinition. Prints the wall time, the processor
// time and the growth of the peak memory over the file's own size.
//
// Usage: spectrum_read [megabytes]
#include "bench/PeakMemory.h"
#include "core/SpectrumReader.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using dorvane::bench::peakMegabytes;

namespace {

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One pair per channel, from channel 0 on, until the file has its size or
// names the highest channel a file may: the most lines (and so the most work
// per byte) a spectrum of that size holds, since a channel may not repeat.
// Returns the size written.
std::uintmax_t writeSpectrum(const std::string& path, std::uintmax_t bytes) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::uintmax_t written = 0;
    const auto lastChannel = static_cast<unsigned>(dorvane::SpectrumReader::maxChannel);
    for (unsigned channel = 0; written < bytes && channel <= lastChannel; ++channel) {
        const int count = std::fprintf(file, "%u %u\n", channel, (channel * 2654435761u) % 100000u);
        written += static_cast<std::uintmax_t>(count);
    }
    std::fclose(file);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 250.0;
    const auto wanted = static_cast<std::uintmax_t>(megabytes * 1e6);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dorvane_spectrum_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "large.txt").string();
    const std::uintmax_t bytes = writeSpectrum(path, wanted);

    const toml::table definition = toml::parse("[data]\nlayout = \"pairs\"\n");
    const double peakBefore = peakMegabytes();
    const double cpuStart = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    std::size_t channels = 0;
    try {
        channels = dorvane::SpectrumReader::readWithDefinition(path, definition).counts.size();
    } catch (const std::exception& error) {
        std::printf("read failed: %s\n", error.what());
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("spectrum of %.0f MB (%zu channels): read in %.2f s wall, %.2f s processor; peak memory +%.0f MB "
                "(%.1f times the file)\n",
                static_cast<double>(bytes) / 1e6, channels, wall, cpu, peakMegabytes() - peakBefore,
                (peakMegabytes() - peakBefore) / (static_cast<double>(bytes) / 1048576.0));
    std::filesystem::remove_all(folder);
    return 0;
}
