// Fits the SIMNRA example map (examples/simnra/simnra_map.toml) on the batch
// solver and prints every point's fitted gold thickness beside the truth
// from truth.csv.
//
//   simnra_fit_map <examples/simnra folder>
//
// Exit status: 0 when every point is within 2 % of its truth, 1 otherwise,
// 2 on wrong usage or an unreadable project.

#include "config/InputConfig.h"
#include "core/BatchIBASolver.h"
#include "core/ResultRepository.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: simnra_fit_map <examples/simnra folder>\n";
        return 2;
    }
    // The project's relative paths are meant from its folder.
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::cerr << "cannot enter " << argv[1] << ": " << error.message() << "\n";
        return 2;
    }
    std::map<std::string, double> truth;
    {
        std::ifstream in("truth.csv");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            const auto comma = line.find(',');
            if (comma != std::string::npos) truth[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
        }
    }
    dorvane::InputConfig config;
    if (config.loadConfig("simnra_map.toml").hasErrors() || truth.empty()) {
        std::cerr << "cannot read simnra_map.toml or truth.csv in " << argv[1] << "\n";
        return 2;
    }
    const auto samples = std::get<std::vector<std::string>>(config.analysis.get("Sample_list"));

    dorvane::ResultRepository repository(&config);
    dorvane::BatchIBASolver solver(config, &repository);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<VessikResult> results = solver.batchSolve(samples, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    bool allClose = true;
    std::printf("%-20s %10s %10s %9s\n", "Sample", "Truth", "Fitted", "Dev. %");
    for (std::size_t i = 0; i < samples.size() && i < results.size(); ++i) {
        const double expected = truth.count(samples[i]) ? truth.at(samples[i]) : NAN;
        const double fitted = results[i].xbest.empty() ? NAN : results[i].xbest[0];
        const double deviation = 100.0 * (fitted - expected) / expected;
        allClose = allClose && std::fabs(deviation) <= 2.0;
        std::printf("%-20s %10.2f %10.2f %+9.2f\n", samples[i].c_str(), expected, fitted, deviation);
    }
    std::printf("Gold thickness in 1e15 at/cm2; %zu points fitted in %.1f s\n", samples.size(), seconds);
    return allClose ? 0 : 1;
}
