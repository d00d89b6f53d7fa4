// Reading large measured spectra, measured in one run, each file written to
// a temporary folder and read with SpectrumReader::readWithDefinition:
//
// - one line of counts (count-only, as some instruments write a spectrum)
//   of 1 M and of 8 M counts, one of more counts than a spectrum may hold
//   (about 100 MB), which is refused, and 8 M counts in long lines of 16 k
//   counts each: wall and processor time and the growth of the peak memory,
//   against the file's size and the counts' own 8 bytes each. Each is read
//   in a process of its own, so that each peak is its own;
// - channel-count pair files of the same lines ended by LF and by CR LF,
//   read alternately a few times, each first in turn, the least processor
//   time of each kept: a CR LF file should cost no more than its LF twin;
// - one channel-count pair file of the given size (default 250 MB, just
//   under the reader's limit; smaller when it reaches the highest channel
//   first): wall and processor time and the growth of the peak memory;
// - a time label repeated on one long line ("Live time (" 400 k and 800 k
//   times, 4.4 and 8.8 MB, no number after any), read with a definition that
//   searches that label: the processor time of each and their ratio, which a
//   search in linear time keeps near 2.
//
// Usage: spectrum_read [megabytes] [lines]
#include "bench/PeakMemory.h"
#include "core/SpectrumReader.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

using dorvane::bench::peakMegabytes;

namespace {

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::FILE* openForWriting(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return file;
}

unsigned countAt(unsigned channel) { return (channel * 2654435761u) % 100000u; }

// One pair per channel, from channel 0 on, each line ended by `lineEnd`,
// until the file has its size or names the highest channel a file may: the
// most lines (and so the most work per byte) a spectrum of that size holds,
// since a channel may not repeat. Returns the size written.
std::uintmax_t writePairs(const std::string& path, std::uintmax_t bytes, const char* lineEnd) {
    std::FILE* file = openForWriting(path);
    std::uintmax_t written = 0;
    const auto lastChannel = static_cast<unsigned>(dorvane::SpectrumReader::maxChannel);
    for (unsigned channel = 0; written < bytes && channel <= lastChannel; ++channel) {
        const int count = std::fprintf(file, "%u %u%s", channel, countAt(channel), lineEnd);
        written += static_cast<std::uintmax_t>(count);
    }
    std::fclose(file);
    return written;
}

// `counts` counts, `perLine` on each line (all on one when 0). Returns the size written.
std::uintmax_t writeCountLines(const std::string& path, unsigned counts, unsigned perLine = 0) {
    std::FILE* file = openForWriting(path);
    std::uintmax_t written = 0;
    for (unsigned channel = 0; channel < counts; ++channel) {
        const bool lineStart = channel == 0 || (perLine != 0 && channel % perLine == 0);
        const char* format = channel == 0 ? "%u" : lineStart ? "\n%u" : " %u";
        written += static_cast<std::uintmax_t>(std::fprintf(file, format, countAt(channel)));
    }
    written += static_cast<std::uintmax_t>(std::fprintf(file, "\n"));
    std::fclose(file);
    return written;
}

struct Reading {
    std::size_t channels = 0;
    double wall = 0.0;
    double cpu = 0.0;
    double peakGrowth = 0.0;  // MB
    std::string refusal;
};

Reading timedRead(const std::string& path, const toml::table& definition) {
    Reading reading;
    const double peakBefore = peakMegabytes();
    const double cpuStart = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    try {
        reading.channels = dorvane::SpectrumReader::readWithDefinition(path, definition).counts.size();
    } catch (const std::exception& error) {
        reading.refusal = error.what();
    }
    reading.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    reading.cpu = cpuSeconds() - cpuStart;
    reading.peakGrowth = peakMegabytes() - peakBefore;
    return reading;
}

// Reads the file in a child process, which prints what the reading cost.
void readAlone(const char* what, const std::string& path, std::uintmax_t bytes, const toml::table& definition) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        const Reading reading = timedRead(path, definition);
        const double megabytes = static_cast<double>(bytes) / 1e6;
        if (reading.refusal.empty()) {
            std::printf("%s (%.0f MB): %zu channels in %.2f s wall, %.2f s processor; peak memory +%.0f MB, %.1f "
                        "bytes a count (the counts themselves: 8)\n",
                        what, megabytes, reading.channels, reading.wall, reading.cpu, reading.peakGrowth,
                        reading.peakGrowth * 1048576.0 / static_cast<double>(std::max<std::size_t>(reading.channels, 1)));
        } else {
            std::printf("%s (%.0f MB): refused after %.2f s wall, %.2f s processor; peak memory +%.0f MB (%s)\n", what,
                        megabytes, reading.wall, reading.cpu, reading.peakGrowth, reading.refusal.c_str());
        }
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// One line holding a time's label `repeats` times with no number after any,
// then a spectrum of two channels.
std::uintmax_t writeRepeatedLabel(const std::string& path, unsigned repeats) {
    std::FILE* file = openForWriting(path);
    std::uintmax_t written = 0;
    for (unsigned i = 0; i < repeats; ++i) {
        written += static_cast<std::uintmax_t>(std::fputs("Live time (", file) >= 0 ? 11 : 0);
    }
    written += static_cast<std::uintmax_t>(std::fprintf(file, "\nChannel Counts\n0 5\n1 6\n"));
    std::fclose(file);
    return written;
}

void readRepeatedLabel(const std::filesystem::path& folder) {
    const toml::table definition = toml::parse(
        "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n"
        "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n");
    const std::string path = (folder / "repeated-label.txt").string();
    double seconds[2] = {0.0, 0.0};
    const unsigned repeats[2] = {400000u, 800000u};
    for (int i = 0; i < 2; ++i) {
        const std::uintmax_t bytes = writeRepeatedLabel(path, repeats[i]);
        const Reading reading = timedRead(path, definition);
        seconds[i] = reading.cpu;
        std::printf("a time label %u times on one line (%.1f MB): %zu channels in %.3f s processor%s%s\n", repeats[i],
                    static_cast<double>(bytes) / 1e6, reading.channels, reading.cpu,
                    reading.refusal.empty() ? "" : ", refused: ", reading.refusal.c_str());
    }
    std::printf("a time label repeated on one line: 8.8 MB / 4.4 MB = %.2f (linear: about 2)\n",
                seconds[1] / std::max(seconds[0], 1e-9));
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 250.0;
    const unsigned lines = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1000000u;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dorvane_spectrum_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    const toml::table countLine = toml::parse("[data]\nlayout = \"count-only\"\nstart_mode = \"immediate\"\n");
    const std::string oneLine = (folder / "one-line.txt").string();
    for (const unsigned counts : {1u << 20, 8u << 20}) {
        const std::uintmax_t bytes = writeCountLines(oneLine, counts);
        readAlone((std::to_string(counts >> 20) + " M counts on one line").c_str(), oneLine, bytes, countLine);
    }
    const unsigned beyond = static_cast<unsigned>(dorvane::SpectrumReader::maxChannel) + 800000u;
    const std::uintmax_t beyondBytes = writeCountLines(oneLine, beyond);
    readAlone("a line of more counts than a spectrum may hold", oneLine, beyondBytes, countLine);
    const std::uintmax_t longLinesBytes = writeCountLines(oneLine, 8u << 20, 16u << 10);
    readAlone("8 M counts in lines of 16 k counts", oneLine, longLinesBytes, countLine);
    std::filesystem::remove(oneLine);

    const toml::table pairs = toml::parse("[data]\nlayout = \"pairs\"\n");
    const std::string lf = (folder / "lf.txt").string();
    const std::string crlf = (folder / "crlf.txt").string();
    double lfBest = std::numeric_limits<double>::infinity();
    double crlfBest = std::numeric_limits<double>::infinity();
    std::size_t lfChannels = 0;
    std::size_t crlfChannels = 0;
    {
        // The same lines in both files.
        std::FILE* lfFile = openForWriting(lf);
        std::FILE* crlfFile = openForWriting(crlf);
        for (unsigned channel = 0; channel < lines; ++channel) {
            std::fprintf(lfFile, "%u %u\n", channel, countAt(channel));
            std::fprintf(crlfFile, "%u %u\r\n", channel, countAt(channel));
        }
        std::fclose(lfFile);
        std::fclose(crlfFile);
    }
    // Which file is read first in a round changes what the allocator has at
    // hand: the order turns from round to round.
    constexpr int rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        for (const bool crlfFirst : {round % 2 == 1, round % 2 == 0}) {
            const Reading reading = timedRead(crlfFirst ? crlf : lf, pairs);
            (crlfFirst ? crlfBest : lfBest) = std::min(crlfFirst ? crlfBest : lfBest, reading.cpu);
            (crlfFirst ? crlfChannels : lfChannels) = reading.channels;
        }
    }
    std::printf("%u pair lines, best of %d reads: LF %.3f s processor (%zu channels), CR LF %.3f s (%zu channels); "
                "CR LF / LF = %.2f\n",
                lines, rounds, lfBest, lfChannels, crlfBest, crlfChannels, crlfBest / lfBest);
    std::filesystem::remove(lf);
    std::filesystem::remove(crlf);

    const std::string large = (folder / "large.txt").string();
    const std::uintmax_t bytes = writePairs(large, static_cast<std::uintmax_t>(megabytes * 1e6), "\n");
    readAlone("channel-count pairs", large, bytes, pairs);
    std::filesystem::remove(large);

    readRepeatedLabel(folder);
    std::filesystem::remove_all(folder);
    return 0;
}
