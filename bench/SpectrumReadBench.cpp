// Reading large measured spectra with SpectrumReader::readWithDefinition,
// measured in one run, each file written to a temporary folder and each read
// in a process of its own, so that each peak of memory is its own:
//
// - one line of counts (count-only, as some instruments write a spectrum)
//   of 1 M and of 8 M counts, one of more counts than a spectrum may hold
//   (about 100 MB), which is refused, and 8 M counts in long lines of 16 k
//   counts each;
// - 16,777,216 counts, one a line (count-only, the most channels a
//   spectrum may hold, 65 MB);
// - a header of about 50 MB (lines of words and numbers) before a label
//   and 1,024 pairs;
// - 1 M channel-count pair lines ended by LF, by CR LF and by CR CR LF: a
//   line end should cost nothing of its own;
// - the 16,777,216 counts, the header and the 1 M pairs ended by LF read,
//   in turns, with a definition that searches two time labels too ("Real
//   time", "Live time"), which none of their lines holds: a time label
//   should cost the data lines next to nothing;
// - 1 M labelled pair lines ("Ch: N Counts: M");
// - many shapes of labelled lines: 1,024 pairs, then 2 M lines "kN 1: 2 3"
//   with N distinct, which no reader should keep anything of;
// - one channel-count pair file of the given size (default 250 MB, just
//   under the reader's limit; smaller when it reaches the highest channel
//   first);
// - a time label repeated on one long line ("Live time (" 400 k and 800 k
//   times, 4.4 and 8.8 MB, no number after any), read with a definition that
//   searches that label: the ratio of their processor times, which a search
//   in linear time keeps near 2.
//
// Each file is read a few times, and the median processor and wall time
// and the least peak growth of memory of each are kept: with the size of
// the file and the counts' own 8 bytes each. With --before, every file is
// read as often, in turns, by the reader of the libraries in that folder too
// (the build of the commit before, whose reader has the same entry), and
// the figures of both stand side by side with the ratios of their medians.
//
// Usage: spectrum_read [--before LIBRARY_FOLDER] [megabytes] [lines]
#include "bench/PeakMemory.h"
#include "core/SpectrumReader.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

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

// `lines` lines of `format` (channel, count), then `tail` lines of
// `tailFormat` (a number). Returns the size written.
std::uintmax_t writeLines(const std::string& path, unsigned lines, const char* format, unsigned tail = 0,
                          const char* tailFormat = "") {
    std::FILE* file = openForWriting(path);
    std::uintmax_t written = 0;
    for (unsigned channel = 0; channel < lines; ++channel) {
        written += static_cast<std::uintmax_t>(std::fprintf(file, format, channel, countAt(channel)));
    }
    for (unsigned n = 0; n < tail; ++n) {
        written += static_cast<std::uintmax_t>(std::fprintf(file, tailFormat, n));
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

// About `bytes` of header lines, then the label "Channel Counts" and 1,024
// pairs. Returns the size written.
std::uintmax_t writeLongHeader(const std::string& path, std::uintmax_t bytes) {
    std::FILE* file = openForWriting(path);
    std::uintmax_t written = 0;
    for (unsigned n = 0; written < bytes; ++n) {
        written += static_cast<std::uintmax_t>(
            std::fprintf(file, "Comment %u: sample %u at %u deg, note %u\n", n, n % 97, 165 + n % 5, n * 7u));
    }
    written += static_cast<std::uintmax_t>(std::fprintf(file, "Channel Counts\n"));
    for (unsigned channel = 0; channel < 1024; ++channel) {
        written += static_cast<std::uintmax_t>(std::fprintf(file, "%u %u\n", channel, countAt(channel)));
    }
    std::fclose(file);
    return written;
}

struct Reading {
    bool done = false;
    std::size_t channels = 0;
    double wall = 0.0;
    double cpu = 0.0;
    double peakGrowth = 0.0;  // MB
    std::string refusal;
};

// The child's side: reads the file once and prints what it cost on one line.
int readOnce(const char* path, const char* definitionPath) {
    const toml::table definition = toml::parse_file(definitionPath);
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
    std::printf("%zu %.6f %.6f %.3f %s\n", reading.channels, reading.wall, reading.cpu, reading.peakGrowth,
                reading.refusal.c_str());
    return 0;
}

// Reads the file in a process of its own, with the libraries of `libraries`
// (this build's when empty).
Reading readAlone(const std::string& path, const std::string& definitionPath, const std::string& libraries) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (!libraries.empty()) {
            ::setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
        }
        ::execl("/proc/self/exe", "spectrum_read", "--read", path.c_str(), definitionPath.c_str(),
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Reading reading;
    std::istringstream in(output);
    if (in >> reading.channels >> reading.wall >> reading.cpu >> reading.peakGrowth) {
        reading.done = true;
        std::getline(in >> std::ws, reading.refusal);
    }
    return reading;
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

// The median processor and wall time and the least peak growth of some
// reads: a machine that other work shares slows a few reads a lot, which
// the median passes over.
struct Typical {
    std::vector<Reading> readings;
    void add(const Reading& next) {
        if (next.done) {
            readings.push_back(next);
        }
    }
    Reading reading() const {
        if (readings.empty()) {
            return Reading{};
        }
        Reading typical = readings.front();
        const auto median = [this](double Reading::*field) {
            std::vector<double> values;
            for (const Reading& each : readings) {
                values.push_back(each.*field);
            }
            std::sort(values.begin(), values.end());
            const std::size_t half = values.size() / 2;
            return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2.0;
        };
        typical.cpu = median(&Reading::cpu);
        typical.wall = median(&Reading::wall);
        for (const Reading& each : readings) {
            typical.peakGrowth = std::min(typical.peakGrowth, each.peakGrowth);
        }
        return typical;
    }
};

std::string describe(const Reading& reading) {
    if (!reading.done) {
        return "no reading (the reader failed to run)";
    }
    char text[512];
    if (reading.refusal.empty()) {
        const double bytesACount =
            reading.peakGrowth * 1048576.0 / static_cast<double>(std::max<std::size_t>(reading.channels, 1));
        std::snprintf(text, sizeof text,
                      "%zu channels, %.3f s processor, %.3f s wall, peak memory +%.0f MB (%.1f bytes a count)",
                      reading.channels, reading.cpu, reading.wall, reading.peakGrowth, bytesACount);
    } else {
        std::snprintf(text, sizeof text, "refused after %.3f s processor, %.3f s wall, peak memory +%.0f MB (%s)",
                      reading.cpu, reading.wall, reading.peakGrowth, reading.refusal.c_str());
    }
    return text;
}

class Bench {
public:
    Bench(std::filesystem::path folder, std::string before)
        : m_folder(std::move(folder)), m_before(std::move(before)) {}

    // One definition a file is read with, and what the reading is called.
    struct Variant {
        std::string what;
        std::string definition;
    };

    // Reads `path` `rounds` times with this build's reader (and as often with
    // the reader before, each first in every other round) and prints the
    // figures; returns this build's.
    Reading measure(const std::string& what, const std::string& path, std::uintmax_t bytes,
                    const std::string& definition, int rounds) {
        return measure({{what, definition}}, path, bytes, rounds).front();
    }

    // The same for the file read with each definition in turns in every
    // round, so that a change in the machine's load weighs on all alike.
    std::vector<Reading> measure(const std::vector<Variant>& variants, const std::string& path, std::uintmax_t bytes,
                                 int rounds) {
        std::vector<std::string> definitionPaths;
        for (std::size_t v = 0; v < variants.size(); ++v) {
            definitionPaths.push_back((m_folder / ("definition" + std::to_string(v) + ".toml")).string());
            std::ofstream(definitionPaths.back()) << variants[v].definition;
        }
        std::vector<Typical> after(variants.size());
        std::vector<Typical> before(variants.size());
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t v = 0; v < variants.size(); ++v) {
                for (const bool beforeTurn : {round % 2 == 1, round % 2 == 0}) {
                    if (beforeTurn && m_before.empty()) {
                        continue;
                    }
                    (beforeTurn ? before : after)[v].add(
                        readAlone(path, definitionPaths[v], beforeTurn ? m_before : ""));
                }
            }
        }
        std::vector<Reading> readings;
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const std::string& what = variants[v].what;
            const Reading now = after[v].reading();
            std::printf("%s (%.0f MB, median of %d):\n  now:    %s\n", what.c_str(),
                        static_cast<double>(bytes) / 1e6, rounds, describe(now).c_str());
            if (!m_before.empty()) {
                const Reading then = before[v].reading();
                std::printf("  before: %s\n", describe(then).c_str());
                if (now.done && then.done && then.cpu > 0.0) {
                    std::printf("  now / before: processor time %.2f, peak memory %.2f\n", now.cpu / then.cpu,
                                now.peakGrowth / std::max(then.peakGrowth, 1.0));
                    m_ratios.push_back({what, now.cpu / then.cpu});
                }
            }
            readings.push_back(now);
        }
        std::fflush(stdout);
        return readings;
    }

    // The ratios of processor time, now over before, of the reads measured so far.
    void printRatios() const {
        if (m_ratios.empty()) {
            return;
        }
        std::printf("processor time now / before (medians):\n");
        for (const auto& [what, ratio] : m_ratios) {
            std::printf("  %.2f  %s\n", ratio, what.c_str());
        }
    }

private:
    std::filesystem::path m_folder;
    std::string m_before;
    std::vector<std::pair<std::string, double>> m_ratios;
};

// Reads a file with a definition and with the same definition searching two
// time labels too, in turns, and prints this build's ratio of their
// processor times; returns the figures without them.
Reading measureWithTimeLabels(Bench& bench, const std::string& what, const std::string& path, std::uintmax_t bytes,
                              const std::string& definition, int rounds) {
    const std::string timeLabels = "[time.real]\nsource = \"line_label\"\nlabel = \"Real time\"\n"
                                   "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n";
    const std::vector<Reading> readings = bench.measure(
        {{what, definition}, {what + ", time labels in the definition", definition + timeLabels}}, path, bytes,
        rounds);
    if (readings[0].cpu > 0.0) {
        std::printf("  with time labels / without: processor time %.2f\n", readings[1].cpu / readings[0].cpu);
    }
    return readings[0];
}

// Reads the repeated-label file at two sizes and prints the ratio of their
// processor times.
void readRepeatedLabel(Bench& bench, const std::filesystem::path& folder, int rounds) {
    const std::string definition =
        "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n"
        "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n";
    const std::string path = (folder / "repeated-label.txt").string();
    double seconds[2] = {0.0, 0.0};
    const unsigned repeats[2] = {400000u, 800000u};
    for (int i = 0; i < 2; ++i) {
        const std::uintmax_t bytes = writeRepeatedLabel(path, repeats[i]);
        seconds[i] = bench.measure("a time label " + std::to_string(repeats[i]) + " times on one line", path, bytes,
                                   definition, rounds)
                         .cpu;
    }
    std::printf("a time label repeated on one line: 8.8 MB / 4.4 MB = %.2f (linear: about 2)\n",
                seconds[1] / std::max(seconds[0], 1e-9));
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--read") == 0) {
        return readOnce(argv[2], argv[3]);
    }
    std::string before;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() >= 2 && arguments[0] == "--before") {
        before = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    const double megabytes = !arguments.empty() ? std::atof(arguments[0].c_str()) : 250.0;
    const unsigned lines = arguments.size() > 1 ? static_cast<unsigned>(std::atol(arguments[1].c_str())) : 1000000u;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dorvane_spectrum_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Bench bench(folder, before);
    constexpr int rounds = 3;
    // Reads whose time labels are compared: more of them, for a steady median.
    constexpr int timeRounds = 9;

    const std::string countLine = "[data]\nlayout = \"count-only\"\nstart_mode = \"immediate\"\n";
    const std::string file = (folder / "spectrum.txt").string();
    for (const unsigned counts : {1u << 20, 8u << 20}) {
        const std::uintmax_t bytes = writeCountLines(file, counts);
        bench.measure(std::to_string(counts >> 20) + " M counts on one line", file, bytes, countLine, rounds);
    }
    const unsigned beyond = static_cast<unsigned>(dorvane::SpectrumReader::maxChannel) + 800000u;
    bench.measure("a line of more counts than a spectrum may hold", file, writeCountLines(file, beyond), countLine, 1);
    bench.measure("8 M counts in lines of 16 k counts", file, writeCountLines(file, 8u << 20, 16u << 10), countLine,
                  rounds);
    const auto mostChannels = static_cast<unsigned>(dorvane::SpectrumReader::maxChannel);
    measureWithTimeLabels(bench, "16,777,216 counts, one a line", file, writeCountLines(file, mostChannels, 1),
                          countLine, timeRounds);
    measureWithTimeLabels(bench, "a 50 MB header before 1,024 pairs", file, writeLongHeader(file, 50000000u),
                          "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n",
                          timeRounds);

    const std::string pairs = "[data]\nlayout = \"pairs\"\n";
    double lfTime = 0.0;
    for (const auto& [name, end] : {std::pair<const char*, const char*>{"LF", "\n"}, {"CR LF", "\r\n"},
                                    {"CR CR LF", "\r\r\n"}}) {
        const std::string format = std::string("%u %u") + end;
        const std::uintmax_t bytes = writeLines(file, lines, format.c_str());
        const std::string what = std::to_string(lines) + " pair lines ended by " + name;
        const bool lf = std::strcmp(name, "LF") == 0;
        const Reading reading = lf ? measureWithTimeLabels(bench, what, file, bytes, pairs, timeRounds)
                                   : bench.measure(what, file, bytes, pairs, rounds);
        if (lf) {
            lfTime = reading.cpu;
        } else if (lfTime > 0.0) {
            std::printf("  %s / LF: processor time %.2f\n", name, reading.cpu / lfTime);
        }
    }
    bench.measure(std::to_string(lines) + " labelled pair lines \"Ch: N Counts: M\"", file,
                  writeLines(file, lines, "Ch: %u Counts: %u\n"), pairs, rounds);
    bench.measure("1,024 pairs, then 2 M lines \"kN 1: 2 3\" of distinct shapes", file,
                  writeLines(file, 1024, "%u %u\n", 2000000, "k%u 1: 2 3\n"), pairs, rounds);

    const std::uintmax_t bytes = writePairs(file, static_cast<std::uintmax_t>(megabytes * 1e6), "\n");
    bench.measure("channel-count pairs", file, bytes, pairs, 1);

    readRepeatedLabel(bench, folder, rounds);
    bench.printRatios();
    std::filesystem::remove_all(folder);
    return 0;
}
