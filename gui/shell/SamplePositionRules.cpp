#include "gui/shell/SamplePositionRules.h"

#include "config/InputConfig.h"
#include "gui/shell/AsciiCase.h"
#include "gui/shell/NumberPrefix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <variant>

namespace dorvane {

namespace {

constexpr double nameUnitScale = 1e-6;  // the numbers of a name are in micrometres

const std::string* stringSetting(const InputConfig& config, const char* key) {
    const SettingValue* value = config.analysis.getPtr(key);
    return value != nullptr ? std::get_if<std::string>(value) : nullptr;
}

}  // namespace

std::string positioningModeOf(const InputConfig* config) {
    if (config == nullptr) return "Scan";
    // The older spelling with a blank is honoured only when the current key has no value at all.
    const char* key = config->analysis.getPtr("Positioning_mode") != nullptr ? "Positioning_mode" : "Positioning mode";
    const std::string* mode = stringSetting(*config, key);
    return mode != nullptr ? *mode : "Scan";
}

std::vector<std::string> sampleListOf(const InputConfig* config) {
    if (config == nullptr) return {};
    const SettingValue* value = config->analysis.getPtr("Sample_list");
    const auto* names = value != nullptr ? std::get_if<std::vector<std::string>>(value) : nullptr;
    return names != nullptr ? *names : std::vector<std::string>{};
}

bool isGridPositioning(const std::string& mode) {
    return lowerAscii(mode) == "batch";
}

bool positioningModeChanged(const std::string& before, const std::string& after) {
    return !before.empty() && lowerAscii(before) != lowerAscii(after);
}

std::vector<std::string> splitNameFields(const std::string& name) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < name.size()) {
        const std::size_t end = std::min(name.find('_', start), name.size());
        fields.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

std::unordered_map<std::string, SamplePoint> gridPositions(const std::vector<std::string>& samples) {
    std::unordered_map<std::string, SamplePoint> positions;
    positions.reserve(samples.size());
    const auto columns = static_cast<std::uint64_t>(std::ceil(std::sqrt(static_cast<double>(samples.size()))));
    for (std::uint64_t index = 0; index < samples.size(); ++index) {
        // emplace keeps the first occurrence of a repeated name.
        positions.emplace(samples[index],
                          SamplePoint(static_cast<double>(index % columns), static_cast<double>(index / columns)));
    }
    return positions;
}

SamplePlace namePlace(const std::string& name) {
    const std::vector<std::string> fields = splitNameFields(name);
    if (fields.size() < 4) return {};
    const std::string& xText = fields[fields.size() - 4];
    const std::string& yText = fields[fields.size() - 2];
    try {
        const double x = parseLeadingNumber(xText);
        const double y = parseLeadingNumber(yText);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            constexpr double nowhere = std::numeric_limits<double>::quiet_NaN();
            return {{nowhere, nowhere}, {}};
        }
        return {{x * nameUnitScale, y * nameUnitScale},
                {leadingNumberStep(xText) * nameUnitScale, leadingNumberStep(yText) * nameUnitScale}};
    } catch (const std::invalid_argument&) {
        return {};
    } catch (const std::out_of_range&) {
        return {};
    }
}

}  // namespace dorvane
