/*
 * Checks, for each method simulated by "SIMNRA", whether the widest beam spread a fit may hand it
 * exceeds what the engine simulates at the lowest beam energy the fit may hand it. reachedValues
 * turns one parameter's reach into candidate values, each tagged with its source and its Analysis
 * key: the value, plus both bounds when the parameter is fitted, and a link's value times its
 * ratio when a link holds it. checkBeamSpreadReach takes whichever side the section leaves out
 * from the method's reference file, pairs the widest spread with the lowest energy, and adds one
 * Analysis error for each method that fails. A method that names no reference file, or one that
 * cannot be read, is skipped without a report.
 */
#include "core/BeamSpreadReach.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/CLocaleNumber.h"
#include "config/InputConfig.h"
#include "config/ParameterConstraint.h"
#include "config/ParameterEntry.h"
#include "core/IBAMethod.h"
#include "core/ParameterReach.h"
#include "core/SetupParameters.h"
#include "core/SimnraSimulator.h"
#include "core/vorn/SetupConfig.h"

namespace dorvane {

namespace {

// One value a fit may hand a parameter, and where it comes from.
struct Reached {
    // The candidate value in keV, the unit the error message prints for both spread and energy.
    double value = 0.0;
    std::string source;  // "its upper bound", "the reference file's" ...
    std::string key;     // the Analysis key that gives it; empty for the reference file
};

// What the Analysis section lets a fit hand the parameter, each value with
// where it comes from. Nothing when it leaves it out.
std::vector<Reached> reachedValues(const std::string& name, const std::vector<ParameterEntry>& entries,
                                   const std::vector<ParameterConstraint>& constraints) {
    // An unknown reach returns an empty list, which the caller reads as "take the reference file's
    // value".
    const ParameterReach reach = reachOf(name, &entries, &constraints);
    std::vector<Reached> reached;
    if (!reach.known()) return reached;
    const std::string key = reach.key();
    // When a link holds the parameter, each source says so, e.g. "the upper bound of link L times
    // its ratio", since the number is the link's, scaled, not the entry's own.
    const std::string times = reach.link != nullptr ? " of link " + reach.link->name + " times its ratio" : "";
    reached.push_back({reach.value(), reach.link != nullptr ? "the value" + times : "its value", key});
    // Only a fitted parameter can move to its bounds, so only then do the bounds join as
    // candidates; a fixed one gives its value alone.
    if (reach.fitted()) {
        reached.push_back({reach.lowerBound(), reach.link != nullptr ? "the lower bound" + times : "its lower bound", key});
        reached.push_back({reach.upperBound(), reach.link != nullptr ? "the upper bound" + times : "its upper bound", key});
    }
    return reached;
}

}  // namespace

ValidationReport checkBeamSpreadReach(const InputConfig& config) {
    ValidationReport report;
    const SettingValue* entriesValue = config.analysis.getPtr("Parameters");
    const SettingValue* linksValue = config.analysis.getPtr("Parameter_constraints");
    // A missing or differently typed setting is read as an empty list, so the check still runs and
    // every parameter falls back to its reference file.
    const auto* entriesList = entriesValue == nullptr ? nullptr : std::get_if<std::vector<ParameterEntry>>(entriesValue);
    const auto* linksList =
        linksValue == nullptr ? nullptr : std::get_if<std::vector<ParameterConstraint>>(linksValue);
    const std::vector<ParameterEntry> noEntries;
    const std::vector<ParameterConstraint> noLinks;
    const auto& entries = entriesList != nullptr ? *entriesList : noEntries;
    const auto& links = linksList != nullptr ? *linksList : noLinks;

    for (const auto& [method, settings] : methodsSimulatedBy(config, "SIMNRA")) {
        const std::string spreadName = method + "_beamSpread";
        const std::string energyName = method + "_beamEnergy";
        std::vector<Reached> spreads = reachedValues(spreadName, entries, links);
        std::vector<Reached> energies = reachedValues(energyName, entries, links);
        // The reference file judges its own setup when it is read.
        if (spreads.empty() && energies.empty()) continue;

        // A value the section leaves out is the reference file's.
        if (spreads.empty() || energies.empty()) {
            // Only a string Reference_file counts; a method without one has nothing to compare
            // against and is skipped without an error.
            const auto file = settings.map.find("Reference_file");
            const auto* path = file == settings.map.end() ? nullptr : std::get_if<std::string>(&file->second);
            if (path == nullptr) continue;
            SetupParameters reference;
            try {
                reference = SimnraSimulator::referenceSetup(*path);
            } catch (const std::exception&) {
                continue;  // the fit names a reference it cannot read
            }
            // The reference value carries an empty key, so an error is filed under the other
            // parameter's key.
            if (spreads.empty()) spreads.push_back({reference.beamSpread, "the reference file's", ""});
            if (energies.empty()) energies.push_back({reference.beamEnergy, "the reference file's", ""});
        }

        // Both lists are non-empty here. max_element keeps the first of equal values, so on a tie
        // the plain value wins over the bounds, because reachedValues pushes it first.
        const Reached& widest = *std::max_element(spreads.begin(), spreads.end(),
                                                  [](const Reached& a, const Reached& b) { return a.value < b.value; });
        const Reached& lowest = *std::min_element(energies.begin(), energies.end(),
                                                  [](const Reached& a, const Reached& b) { return a.value < b.value; });
        // The worst case pairs the widest spread with the lowest energy: with spreads {20, 10, 40}
        // and energies {2000, 1500, 2500}, 40 is compared with widestBeamSpreadKeV(1500).
        const double limit = vorn::SetupConfig::widestBeamSpreadKeV(lowest.value);
        // Written as !(a > b), so a NaN spread or limit adds no error.
        if (!(widest.value > limit)) continue;
        // Filed under the spread's Analysis key, or under the energy's when the spread came from
        // the reference file.
        report.addError("Analysis", widest.key.empty() ? lowest.key : widest.key,
                        "Method " + method + ": the beam spread " + spreadName + " may reach " +
                            cLocaleNumberText(widest.value) + " keV (" + widest.source +
                            "), wider than the \"SIMNRA\" simulator simulates at the beam energy " + energyName +
                            " may take, " + cLocaleNumberText(lowest.value) + " keV (" + lowest.source + "): at most " +
                            cLocaleNumberText(limit) +
                            " keV there. The cross section is averaged over the spread at energies two standard "
                            "deviations around the beam energy, which must stay within a quarter of it.");
    }
    // Empty when no method fails.
    return report;
}

}  // namespace dorvane
