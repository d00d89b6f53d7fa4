#include "gui/shell/SamplePositionRules.h"

#include "config/InputConfig.h"
#include "gui/analysis/RelativeTolerance.h"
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

// The listed places sorted along each axis, to find whether a box holds
// another one.
class PlaceIndex {
public:
    PlaceIndex(const std::vector<SamplePlace>& places, std::size_t count) : m_places(places) {
        double xmin = std::numeric_limits<double>::infinity();
        double xmax = -xmin;
        double ymin = xmin;
        double ymax = -xmin;
        for (std::size_t i = 0; i < count; ++i) {
            const auto [x, y] = places[i].position;
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            m_alongX.push_back({x, i});
            m_alongY.push_back({y, i});
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
        std::sort(m_alongX.begin(), m_alongX.end());
        std::sort(m_alongY.begin(), m_alongY.end());
        // A place on the edge of a box lies in it, whatever the rounding of
        // the numbers times a micrometre.
        m_edge = toleranceAt(mapExtent(xmin, xmax, ymin, ymax), kEdgeShare);
    }

    // Whether the box of half-widths halfX and halfY around place `at`
    // holds, edges included, a place at another position.
    bool holdsAnother(std::size_t at, double halfX, double halfY) const {
        const auto [x, y] = m_places[at].position;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        const auto [xFirst, xLast] = within(m_alongX, x, halfX);
        const auto [yFirst, yLast] = within(m_alongY, y, halfY);
        // The shorter run of candidates, checked on the other axis.
        const bool byX = xLast - xFirst <= yLast - yFirst;
        for (auto it = byX ? xFirst : yFirst; it != (byX ? xLast : yLast); ++it) {
            const auto [u, v] = m_places[it->second].position;
            if (u == x && v == y) continue;
            if (std::abs(u - x) <= halfX + m_edge && std::abs(v - y) <= halfY + m_edge) return true;
        }
        return false;
    }

private:
    using Entry = std::pair<double, std::size_t>;
    using Run = std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator>;

    Run within(const std::vector<Entry>& sorted, double centre, double half) const {
        const double low = centre - half - m_edge;
        const double high = centre + half + m_edge;
        const auto first = std::lower_bound(sorted.begin(), sorted.end(), low,
                                            [](const Entry& entry, double value) { return entry.first < value; });
        const auto last = std::upper_bound(first, sorted.end(), high,
                                           [](double value, const Entry& entry) { return value < entry.first; });
        return {first, last};
    }

    // Far below any resolution a name writes against the positions' extent,
    // far above the rounding of a number times a micrometre.
    static constexpr double kEdgeShare = 1e-9;

    const std::vector<SamplePlace>& m_places;
    std::vector<Entry> m_alongX;
    std::vector<Entry> m_alongY;
    double m_edge = 0.0;
};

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

    // A name coarser than the finest of its form and magnitude is as
    // precise as it is written, unless its box, as written, holds another
    // listed point: a writer does not write positions too coarse to tell
    // its own points apart, so that name showed fewer digits than it was
    // written to (printf's %g drops trailing zeros).
    struct Coarser {
        std::size_t index;
        double finer[2];
    };
    std::vector<Coarser> coarser;
    for (std::size_t i = 0; i < count; ++i) {
        if (forms[i] == kNoForm) continue;
        Coarser candidate{i, {resolutions[i].x, resolutions[i].y}};
        for (int axis = 0; axis < 2; ++axis) {
            const WrittenNumber& number = numbers[i][axis];
            if (!number.decimal) continue;
            candidate.finer[axis] = number.zero ? finestOfAxis.at(AxisKey{forms[i], axis})
                                                : finestOfMagnitude.at(MagnitudeKey{forms[i], axis, number.magnitude});
        }
        if (candidate.finer[0] < resolutions[i].x || candidate.finer[1] < resolutions[i].y) coarser.push_back(candidate);
    }
    // Names written alike, as most lists are, need no search.
    if (coarser.empty()) return resolutions;
    const PlaceIndex index(places, count);
    for (const Coarser& candidate : coarser) {
        PositionResolution& written = resolutions[candidate.index];
        if (!index.holdsAnother(candidate.index, written.x / 2.0, written.y / 2.0)) continue;
        written = {candidate.finer[0], candidate.finer[1]};
    }
    return resolutions;
}

}  // namespace dorvane
