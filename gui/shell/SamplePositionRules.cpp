#include "gui/shell/SamplePositionRules.h"

#include "config/InputConfig.h"
#include "gui/shell/AsciiCase.h"
#include "gui/shell/NumberPrefix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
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

namespace {

// One number of a name on one axis: the power of ten of its last digit and
// that of its first (its magnitude), or no magnitude for a 0.
struct WrittenNumber {
    bool decimal = false;  // a step that is a power of ten, a value it counts
    bool zero = false;
    long magnitude = 0;
};

// Largest count of steps still told apart exactly by a double.
constexpr double kExactSteps = 1e15;

WrittenNumber writtenNumber(double value, double step) {
    WrittenNumber number;
    if (!std::isfinite(value) || !std::isfinite(step) || !(step > 0.0)) return number;
    const double exponent = std::log10(step);
    const double lastDigit = std::round(exponent);
    // A hexadecimal digit is worth a power of two.
    if (std::abs(exponent - lastDigit) > 1e-6) return number;
    const double steps = std::abs(value) / step;
    if (!(steps < kExactSteps)) return number;
    long long count = std::llround(steps);
    number.decimal = true;
    number.zero = count == 0;
    long digits = 0;
    for (; count > 0; count /= 10) ++digits;
    number.magnitude = static_cast<long>(lastDigit) + digits - 1;
    return number;
}

// The fields of a name around its two numbers: names of one form share it.
std::string nameForm(const std::string& name) {
    const std::vector<std::string> fields = splitNameFields(name);
    if (fields.size() < 4) return {};
    std::string form;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool number = i == fields.size() - 4 || i == fields.size() - 2;
        form += '\x1f';
        form += number ? std::string_view("#") : std::string_view(fields[i]);
    }
    return form;
}

}  // namespace

std::vector<PositionResolution> listedResolutions(const std::vector<std::string>& names,
                                                  const std::vector<SamplePlace>& places) {
    const std::size_t count = std::min(names.size(), places.size());
    std::vector<PositionResolution> resolutions;
    resolutions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) resolutions.push_back(places[i].resolution);

    // The finest step of each form, axis (0: x, 1: y) and magnitude, and of
    // each form and axis. Forms are numbered as they are met: a map redraw
    // looks at every listed name, and a key of a few numbers compares
    // without touching the names' text again.
    constexpr int kNoForm = -1;
    using MagnitudeKey = std::tuple<int, int, long>;
    using AxisKey = std::pair<int, int>;
    std::map<MagnitudeKey, double> finestOfMagnitude;
    std::map<AxisKey, double> finestOfAxis;
    std::unordered_map<std::string, int> formNumbers;
    std::vector<int> forms(count, kNoForm);
    std::vector<std::array<WrittenNumber, 2>> numbers(count);
    const auto keepFinest = [](auto& finest, const auto& key, double step) {
        const auto [entry, added] = finest.emplace(key, step);
        if (!added) entry->second = std::min(entry->second, step);
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::string form = nameForm(names[i]);
        if (form.empty()) continue;
        forms[i] = formNumbers.emplace(std::move(form), static_cast<int>(formNumbers.size())).first->second;
        const SamplePlace& place = places[i];
        numbers[i] = {writtenNumber(place.position.first, place.resolution.x),
                      writtenNumber(place.position.second, place.resolution.y)};
        const double steps[2] = {place.resolution.x, place.resolution.y};
        for (int axis = 0; axis < 2; ++axis) {
            const WrittenNumber& number = numbers[i][axis];
            if (!number.decimal) continue;
            keepFinest(finestOfAxis, AxisKey{forms[i], axis}, steps[axis]);
            if (!number.zero) keepFinest(finestOfMagnitude, MagnitudeKey{forms[i], axis, number.magnitude}, steps[axis]);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (forms[i] == kNoForm) continue;
        double* steps[2] = {&resolutions[i].x, &resolutions[i].y};
        for (int axis = 0; axis < 2; ++axis) {
            const WrittenNumber& number = numbers[i][axis];
            if (!number.decimal) continue;
            *steps[axis] = number.zero ? finestOfAxis.at(AxisKey{forms[i], axis})
                                       : finestOfMagnitude.at(MagnitudeKey{forms[i], axis, number.magnitude});
        }
    }
    return resolutions;
}

}  // namespace dorvane
