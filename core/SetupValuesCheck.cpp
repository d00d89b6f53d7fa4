#include "core/SetupValuesCheck.h"

#include "config/CLocaleNumber.h"
#include "config/InputConfig.h"
#include "core/IBAMethod.h"
#include "core/ParameterReach.h"
#include "core/vorn/SetupConfig.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace dorvane {

namespace {

template <typename List>
const List* listValue(const ConfigBase& section, std::string_view key) {
    const SettingValue* value = section.getPtr(key);
    return value == nullptr ? nullptr : std::get_if<List>(value);
}

// One setup parameter as findings name it, and as the "SIMNRA" simulator's
// engine takes it.
struct SetupValue {
    const char* name;        // the fit parameter's name after the method's
    const char* what;        // what it is, for a finding
    const char* unit;        // after a number; empty when it has none
    const char* engineKey;   // of vorn::SetupConfig
};
const SetupValue kParticles{"particlesSr", "the particles times solid angle", "", "ParticlesSr"};
const SetupValue kOffset{"calibrationOffset", "the calibration offset", " keV", "CalibrationOffset"};
const SetupValue kLinear{"calibrationLinear", "the linear calibration term", " keV per channel", "CalibrationLinear"};
const SetupValue kQuadratic{"calibrationQuadratic", "the quadratic calibration term", " keV per channel squared",
                            "CalibrationQuadratic"};
const SetupValue kFwhm{"fwhm", "the detector resolution", " keV", "DetectorFwhmKeV"};
const SetupValue kEnergy{"beamEnergy", "the beam energy", " keV", "BeamEnergyKeV"};
const SetupValue kSpread{"beamSpread", "the beam energy spread", " keV", "BeamSpreadKeV"};

// The values a rule lets a parameter have: from `least` (itself too when
// `leastAllowed`) to `most`.
struct Allowed {
    double least = 0.0;
    bool leastAllowed = true;
    double most = 0.0;
};

// A rule, and what a finding says of values below and above what it allows.
struct Rule {
    Allowed allowed;
    std::string whenBelow;
    std::string whenAbove;
};

bool reachesAllowed(const ParameterReach& reach, const Allowed& allowed) {
    const bool aboveLeast = allowed.leastAllowed ? reach.highest() >= allowed.least : reach.highest() > allowed.least;
    return aboveLeast && reach.lowest() <= allowed.most;
}

std::string number(double value, const SetupValue& setup) { return cLocaleNumberText(value) + setup.unit; }

class Finder {
public:
    explicit Finder(const InputConfig& config)
        : rows(listValue<std::vector<ParameterEntry>>(config.analysis, "Parameters")),
          links(listValue<std::vector<ParameterConstraint>>(config.analysis, "Parameter_constraints")) {}

    ParameterReach reach(const std::string& method, const SetupValue& setup) const {
        return reachOf(method + "_" + setup.name, rows, links);
    }

    // "Parameter M_fwhm, the detector resolution of method M, is FIXED at -20"
    static std::string subject(const std::string& method, const SetupValue& setup, const ParameterReach& reach) {
        return "Parameter " + method + "_" + setup.name + ", " + setup.what + " of method " + method + ", is " +
               reach.described();
    }

    // Whether the first rule of `rules` that no value the fit may hand the
    // parameter keeps is found; it is reported.
    bool refuse(const std::string& method, const SetupValue& setup, const std::vector<Rule>& rules,
                ValidationReport& report) const {
        const ParameterReach found = reach(method, setup);
        if (!found.known()) return false;
        for (const Rule& rule : rules) {
            if (reachesAllowed(found, rule.allowed)) continue;
            const bool below = !(found.lowest() > rule.allowed.most);
            report.addError("Analysis", found.key(),
                            subject(method, setup, found) + ": " + (below ? rule.whenBelow : rule.whenAbove));
            return true;
        }
        return false;
    }

private:
    const std::vector<ParameterEntry>* rows;
    const std::vector<ParameterConstraint>* links;
};

using Rules = std::vector<Rule>;

// What no beam can mean, whatever simulates it.
Rules beamRules(const SetupValue& setup) {
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    if (&setup == &kEnergy) {
        return {{{0.0, false, unbounded}, "a beam of no energy is no beam; give it an energy above 0 keV.", ""}};
    }
    if (&setup == &kParticles) {
        return {{{0.0, false, unbounded}, "no particles make no beam; give it a value above 0.", ""}};
    }
    if (&setup == &kSpread) return {{{0.0, true, unbounded}, "no beam's energy spreads by less than 0 keV.", ""}};
    if (&setup == &kFwhm) return {{{0.0, true, unbounded}, "no detector resolves energies finer than 0 keV.", ""}};
    return {};
}

// The range of values the "SIMNRA" simulator's engine takes.
std::optional<NumericRange> engineRange(const SetupValue& setup) {
    static const vorn::SetupConfig engine;
    const SettingRule* rule = engine.ruleFor(setup.engineKey);
    if (rule == nullptr || !rule->range) return std::nullopt;
    return rule->range;
}

Rules simnraRules(const SetupValue& setup) {
    const std::optional<NumericRange> range = engineRange(setup);
    if (!range) return {};
    const std::string fails = "the \"SIMNRA\" simulator fails every point on a value ";
    return {{{range->min, true, range->max},
             fails + "below " + number(range->min, setup) + ".",
             fails + "above " + number(range->max, setup) + "."}};
}

// A calibration whose energy grows with the channel for none of the terms
// the fit may reach gives no spectrum, whatever simulates it: the largest
// terms it may reach (within the "SIMNRA" engine's range where that
// simulates) are the likeliest to grow.
void checkCalibration(const Finder& finder, const std::string& method, bool simulatedBySimnra,
                      ValidationReport& report) {
    const ParameterReach linear = finder.reach(method, kLinear);
    const ParameterReach quadratic = finder.reach(method, kQuadratic);
    if (!linear.known() || !quadratic.known()) return;
    const auto largest = [simulatedBySimnra](const ParameterReach& reach, const SetupValue& setup) {
        const std::optional<NumericRange> range = simulatedBySimnra ? engineRange(setup) : std::nullopt;
        return range ? std::min(reach.highest(), range->max) : reach.highest();
    };
    if (vorn::SetupConfig::energyGrowsWithChannel(largest(linear, kLinear), largest(quadratic, kQuadratic))) return;
    report.addError("Analysis", linear.key(),
                    Finder::subject(method, kLinear, linear) + ", and " + method + "_" + kQuadratic.name + " is " +
                        quadratic.described() +
                        ": a calibration whose energy does not grow with the channel gives no spectrum; give the linear term a value above 0 keV per channel, or 0 with a "
                        "quadratic term above 0.");
}

}  // namespace

ValidationReport checkSetupValues(const InputConfig& config) {
    ValidationReport report;
    const auto* methods = listValue<std::shared_ptr<SettingTable>>(config.iba, "Methods");
    if (methods == nullptr || *methods == nullptr) return report;
    std::set<std::string> names;
    for (const auto& entry : (*methods)->map) names.insert(entry.first);
    std::set<std::string> simnra;
    for (const auto& entry : methodsSimulatedBy(config, "SIMNRA")) simnra.insert(entry.first);

    const Finder finder(config);
    for (const std::string& method : names) {
        const bool simulatedBySimnra = simnra.count(method) != 0;
        bool calibrationRefused = false;
        // One finding a parameter at most: the first rule it cannot keep.
        for (const SetupValue* setup : {&kParticles, &kOffset, &kLinear, &kQuadratic, &kFwhm, &kEnergy, &kSpread}) {
            Rules rules = beamRules(*setup);
            if (simulatedBySimnra) {
                const Rules engine = simnraRules(*setup);
                rules.insert(rules.end(), engine.begin(), engine.end());
            }
            const bool refused = finder.refuse(method, *setup, rules, report);
            calibrationRefused = calibrationRefused || (refused && (setup == &kLinear || setup == &kQuadratic));
        }
        if (!calibrationRefused) checkCalibration(finder, method, simulatedBySimnra, report);
    }
    return report;
}

}  // namespace dorvane
