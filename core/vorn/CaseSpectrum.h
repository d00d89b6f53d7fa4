#pragma once

#include <map>
#include <string>
#include <vector>

namespace vorn {

// The result of one simulated case: the spectrum (counts per channel) and the
// partial spectrum of every element of the target, keyed by element symbol.
// The partial spectra add up to the total before pile-up; pile-up is a
// property of the detector's pulse train as a whole and is applied to the
// total only.
struct CaseSpectrum {
    std::vector<double> total;
    std::map<std::string, std::vector<double>> elements;
    // Things the synthesis changed to give a whole spectrum, each said once.
    std::vector<std::string> warnings;
};

}  // namespace vorn
