#pragma once

#include <optional>
#include <vector>

namespace dorvane {

// One measured spectrum as read from an instrument's text file.
struct SpectrumData {
    // Index is the channel number; channels the file does not mention hold 0.
    std::vector<double> counts;
    // Measuring times in seconds, present only when the parser definition
    // says where they stand and the file has them.
    std::optional<double> realTime;
    std::optional<double> liveTime;
};

} // namespace dorvane
