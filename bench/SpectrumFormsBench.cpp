// A labelled spectrum against a plain one, measured in one run: two
// channel-count pair files of the same lines (default 1,000,000), one
// written "N M", the other "Ch: N Counts: M", are read with the same parser
// definition through SpectrumReader::readWithDefinition. Each is read a few
// times, alternately, and the least processor time of each is kept. Prints
// those times and the labelled file's time over the plain one's: the reader
// should tell a data line of either form at about the cost of its fields.
//
// Usage: spectrum_forms [lines] [rounds]
#include "core/SpectrumReader.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace {

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void writeSpectrum(const std::string& path, unsigned lines, const char* format) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    for (unsigned channel = 0; channel < lines; ++channel) {
        std::fprintf(file, format, channel, (channel * 2654435761u) % 100000u);
    }
    std::fclose(file);
}

// Processor seconds of one read; the channels read go to `channels`.
double timedRead(const std::string& path, const toml::table& definition, std::size_t& channels) {
    const double start = cpuSeconds();
    try {
        channels = dorvane::SpectrumReader::readWithDefinition(path, definition).counts.size();
    } catch (const std::exception& error) {
        std::printf("read of %s failed: %s\n", path.c_str(), error.what());
        std::exit(1);
    }
    return cpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned lines = argc > 1 ? static_cast<unsigned>(std::atol(argv[1])) : 1000000u;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dorvane_spectrum_forms_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string plain = (folder / "plain.txt").string();
    const std::string labelled = (folder / "labelled.txt").string();
    writeSpectrum(plain, lines, "%u %u\n");
    writeSpectrum(labelled, lines, "Ch: %u Counts: %u\n");

    const toml::table definition = toml::parse("[data]\nlayout = \"pairs\"\n");
    double plainBest = std::numeric_limits<double>::infinity();
    double labelledBest = std::numeric_limits<double>::infinity();
    std::size_t plainChannels = 0;
    std::size_t labelledChannels = 0;
    for (int round = 0; round < rounds; ++round) {
        plainBest = std::min(plainBest, timedRead(plain, definition, plainChannels));
        labelledBest = std::min(labelledBest, timedRead(labelled, definition, labelledChannels));
    }
    std::printf("%u lines, best of %d reads: plain \"N M\" %.3f s processor (%zu channels), labelled "
                "\"Ch: N Counts: M\" %.3f s (%zu channels); labelled / plain = %.2f\n",
                lines, rounds, plainBest, plainChannels, labelledBest, labelledChannels, labelledBest / plainBest);
    std::filesystem::remove_all(folder);
    return 0;
}
