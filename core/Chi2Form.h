#pragma once

#include <string>
#include <vector>

namespace dorvane {

// One goodness-of-fit form ("Neyman", "Pearson", "MSE", "Poisson",
// "Gaussian"), named case-insensitively, comparing measured with simulated
// counts over one region of interest.
class Chi2Form {
public:
    explicit Chi2Form(std::string name) : name(std::move(name)) {}

    // +infinity for empty or non-finite input: such a case is unusable, not an error.
    double calc(const std::vector<double>& data, const std::vector<double>& theo) const;

private:
    std::string name;
};

}  // namespace dorvane
