#pragma once

#include <stdexcept>
#include <string>

namespace dorvane {

// A formula whose count cannot be read as a number (one too large or too
// small for a double). The message names the formula and the count, so that
// a check can put the layer in front and show it as it is. It stays an
// out-of-range error for callers that catch the standard kind.
class SpeciesFormulaError : public std::out_of_range {
public:
    explicit SpeciesFormulaError(const std::string& message) : std::out_of_range(message) {}
    SpeciesFormulaError(const SpeciesFormulaError&) = default;
};

}  // namespace dorvane
