// Time to load a results file of a large map (rows of distinct samples), for
// a few map sizes, measured in this run. Loading is linear in the rows: the
// time per row stays flat as the map grows.
#include "core/FitResultManager.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <toml++/toml.h>

#include <unistd.h>

int main() {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("dorvane-results-bench-" + std::to_string(::getpid()) + ".toml");
    std::printf("%10s %12s %14s %14s\n", "rows", "load [s]", "per row [us]", "parse [s]");
    for (std::size_t rows : {4096u, 16384u, 65536u}) {
        {
            std::ofstream out(file);
            for (std::size_t i = 0; i < rows; ++i) {
                out << "[[BatchResults]]\nSample = \"x" << i % 256 << "_y" << i / 256 << "\"\nChi2 = " << 1.0 + i
                    << "\nEvalCount = 100\nStatus = \"Finished\"\n"
                    << "Breakdown = { RBS = 1.0 }\nParameters = { Thickness_1 = 1000.0, RBS_fwhm = 20.0 }\n\n";
            }
        }
        dorvane::FitResultManager reader;
        const auto start = std::chrono::steady_clock::now();
        if (!reader.loadFromToml(file.string())) return 1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The TOML parse alone, the floor of any load.
        const auto parseStart = std::chrono::steady_clock::now();
        const toml::table parsed = toml::parse_file(file.string());
        const double parseSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - parseStart).count();
        std::printf("%10zu %12.3f %14.2f %14.3f\n", rows, seconds, seconds * 1e6 / static_cast<double>(rows),
                    parseSeconds);
    }
    std::filesystem::remove(file);
    return 0;
}
