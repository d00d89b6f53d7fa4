#include "core/LayerProfileCheck.h"

#include "config/CLocaleNumber.h"
#include "config/InputConfig.h"
#include "core/LayerModel.h"
#include "core/NaturalOrder.h"
#include "core/ParameterReach.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace dorvane {

namespace {

// Depths a profile is judged at besides those the layer is simulated at:
// the layer's top, its bottom and evenly in between, so that a profile
// negative between two sublayer centres is found as well.
constexpr int kDepthSteps = 1024;

// A value below 0 by no more than this share of the profile's largest size
// in its layer is rounding, not a negative concentration.
constexpr double kRoundingShare = 1e-12;

template <typename List>
const List* listValue(const ConfigBase& section, std::string_view key) {
    const SettingValue* value = section.getPtr(key);
    return value == nullptr ? nullptr : std::get_if<List>(value);
}

// One coefficient of a profile and what the fit may hand it.
struct Coefficient {
    std::string name;
    ParameterReach reach;
};

// One profile of a layer, with its coefficients in a reader's order, the
// profile's level among them first.
struct Profile {
    const LayerModel::ElementParam* entry = nullptr;
    std::vector<Coefficient> coefficients;  // the level first

    const Coefficient& level() const { return coefficients.front(); }
    bool held() const {
        return std::all_of(coefficients.begin(), coefficients.end(),
                           [](const Coefficient& c) { return c.reach.held(); });
    }
    bool allLinked() const {
        return std::all_of(coefficients.begin(), coefficients.end(),
                           [](const Coefficient& c) { return c.reach.link != nullptr; });
    }
};

// The profiles of a layer whose every coefficient the project gives a
// value; nothing when one of them has none (its own finding says so).
std::optional<std::vector<Profile>> profilesOf(const LayerModel& model, std::size_t layer,
                                               const std::vector<ParameterEntry>* rows,
                                               const std::vector<ParameterConstraint>* links) {
    std::vector<Profile> profiles;
    for (const LayerModel::ElementParam& entry : model.elementParams[layer]) {
        Profile profile;
        profile.entry = &entry;
        std::vector<std::string> names;
        for (const auto& coefficient : entry.parameterization->params) {
            if (coefficient.first != entry.amountParameter) names.push_back(coefficient.first);
        }
        std::sort(names.begin(), names.end(), naturalLess);
        names.insert(names.begin(), entry.amountParameter);
        for (const std::string& name : names) {
            // Entries of one name share their coefficients: the last owns
            // them, and the fit never moves those of the others.
            const auto owner = model.parameterOwners.find(name);
            if (owner == model.parameterOwners.end() || owner->second != entry.parameterization.get()) {
                profile.coefficients.clear();
                break;
            }
            const ParameterReach reach = reachOf(name, rows, links);
            if (!reach.known()) return std::nullopt;
            profile.coefficients.push_back({name, reach});
        }
        if (!profile.coefficients.empty()) profiles.push_back(std::move(profile));
    }
    return profiles;
}

// From the top of the layer down, so that of equal values the topmost is named.
std::vector<double> judgedDepths(const std::vector<double>& simulated) {
    std::vector<double> depths = simulated;
    for (int step = 0; step <= kDepthSteps; ++step) depths.push_back(static_cast<double>(step) / kDepthSteps);
    std::sort(depths.begin(), depths.end());
    return depths;
}

// Where in its layer a profile takes its least value, and that value, when
// it is below 0 beyond rounding.
struct Negative {
    double depth = 0.0;
    double value = 0.0;
};
std::optional<Negative> negativeAt(const ParameterizationBase& profile, const std::vector<double>& depths) {
    Negative least{0.0, 0.0};
    double largestSize = 0.0;
    for (double depth : depths) {
        const double value = profile.valueAt(depth);
        largestSize = std::max(largestSize, std::fabs(value));
        if (value < least.value) least = {depth, value};
    }
    const double rounding = std::isfinite(largestSize) ? kRoundingShare * largestSize : 0.0;
    if (!(least.value < -rounding)) return std::nullopt;
    return least;
}

std::string depthText(double depth) {
    if (depth == 0.0) return "at the top of the layer";
    if (depth == 1.0) return "at the bottom of the layer";
    return "at " + cLocaleNumberText(depth) + " of the layer's depth";
}

std::string listed(const Profile& profile) {
    std::string text;
    for (const Coefficient& c : profile.coefficients) {
        text += (text.empty() ? "" : "; ") + c.name + " " + c.reach.described();
    }
    return text;
}

// A constant profile is its one coefficient: it is named as such.
std::string negativeConstant(const Coefficient& level) {
    const bool fitted = level.reach.fitted();
    if (level.reach.link != nullptr) {
        return "Constraint " + level.reach.link->name + ": the concentration " + level.name + " (the link's " +
               (fitted ? "value and bounds" : "value") + " times its ratio) must not be negative.";
    }
    return "Parameter " + level.name + " is a concentration: " + (fitted ? "its value and bounds" : "its value") +
           " must not be negative.";
}

// The profiles of layer `layer` the fit may make negative somewhere in it,
// each named once. Leaves the model's values as the project holds them.
bool checkNegative(LayerModel& model, std::size_t layer, const std::vector<Profile>& profiles,
                   const std::string& form, ValidationReport& report) {
    const std::vector<double> depths = judgedDepths(model.sampledDepths(layer));
    bool found = false;
    for (const Profile& profile : profiles) {
        const ParameterizationBase& shape = *profile.entry->parameterization;
        const Coefficient& level = profile.level();
        std::optional<Negative> negative = negativeAt(shape, depths);
        std::optional<double> levelAt;
        if (!negative && level.reach.fitted() && !level.reach.held()) {
            for (double end : {level.reach.lowest(), level.reach.highest()}) {
                model.setParameters({{level.name, end}});
                negative = negativeAt(shape, depths);
                if (negative) {
                    levelAt = end;
                    break;
                }
            }
            model.setParameters({{level.name, level.reach.value()}});
        }
        if (!negative) continue;
        found = true;
        if (profile.coefficients.size() == 1 && form == "Constant") {
            report.addError("Analysis", level.reach.key(), negativeConstant(level));
            continue;
        }
        const std::string key =
            levelAt ? level.reach.key() : (profile.allLinked() ? "Parameter_constraints" : "Parameters");
        report.addError("Analysis", key,
                        "Layer " + std::to_string(layer + 1) + ": the " + form + " profile of " +
                            profile.entry->element + " would be " + cLocaleNumberText(negative->value) + " " +
                            depthText(negative->depth) +
                            (levelAt ? " with " + level.name + " at " + cLocaleNumberText(*levelAt) +
                                           ", an end of its bounds"
                                     : std::string()) +
                            " (" + listed(profile) + "): a concentration must not be negative anywhere in its layer.");
    }
    return found;
}

// A coefficient the fit cannot move, with where its one value comes from.
std::string heldValue(const Coefficient& c) {
    const ParameterReach& reach = c.reach;
    if (reach.link != nullptr) {
        return c.name + ", which the link " + reach.link->name +
               (reach.ratio == 0.0 ? " sets to its value times 0"
                                   : " sets to at most " + cLocaleNumberText(reach.highest()));
    }
    return c.name + (reach.fitted() ? ", fitted up to " : ", FIXED at ") + cLocaleNumberText(reach.highest());
}

// A layer where every profile is 0, whatever the fit does, at a depth it is
// simulated at: everywhere, or at the centres of some of its sublayers.
void checkEmptySublayers(const LayerModel& model, std::size_t layer, const std::vector<Profile>& profiles,
                         ValidationReport& report) {
    if (profiles.empty() || profiles.size() != model.elementParams[layer].size()) return;
    if (!std::all_of(profiles.begin(), profiles.end(), [](const Profile& p) { return p.held(); })) return;
    const std::vector<double> depths = model.sampledDepths(layer);
    std::vector<std::size_t> empty;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        // The stack leaves out an amount that is 0 or no finite number.
        const bool none = std::all_of(profiles.begin(), profiles.end(), [&](const Profile& p) {
            const double amount = std::fabs(p.entry->parameterization->valueAt(depths[k]));
            return !(std::isfinite(amount) && amount > 0.0);
        });
        if (none) empty.push_back(k);
    }
    if (empty.empty()) return;
    std::string concentrations;
    bool allLinked = true;
    for (const Profile& profile : profiles) {
        allLinked = allLinked && profile.allLinked();
        for (const Coefficient& c : profile.coefficients) {
            concentrations += (concentrations.empty() ? "" : "; ") + heldValue(c);
        }
    }
    const std::string key = allLinked ? "Parameter_constraints" : "Parameters";
    const std::string number = std::to_string(layer + 1);
    if (empty.size() == depths.size()) {
        const bool noneAbove = std::all_of(profiles.begin(), profiles.end(), [](const Profile& p) {
            return std::all_of(p.coefficients.begin(), p.coefficients.end(),
                               [](const Coefficient& c) { return !(c.reach.highest() > 0.0); });
        });
        report.addError("Analysis", key,
                        "Layer " + number + " has no species to simulate: " +
                            (noneAbove ? "no concentration of it can be above 0 (" + concentrations +
                                             "). Give at least one of them a value above 0."
                                       : "every profile of it is 0 at every depth it is simulated at (" +
                                             concentrations + "). Give the profiles values above 0 there."));
        return;
    }
    std::string where;
    for (std::size_t k : empty) {
        where += (where.empty() ? "" : ", ") + std::to_string(k + 1) + " (at " + cLocaleNumberText(depths[k]) +
                 " of the layer's depth)";
    }
    report.addError("Analysis", key,
                    "Layer " + number + " has no species to simulate in its sublayer" +
                        (empty.size() == 1 ? " " : "s ") + where + " of " + std::to_string(depths.size()) +
                        ": every profile of it is 0 there (" + concentrations +
                        "). Give the profiles values that leave a species at every sublayer's centre.");
}

}  // namespace

ValidationReport checkLayerProfiles(const InputConfig& config) {
    ValidationReport report;
    LayerModel model(config.layers);
    const auto* rows = listValue<std::vector<ParameterEntry>>(config.analysis, "Parameters");
    const auto* links = listValue<std::vector<ParameterConstraint>>(config.analysis, "Parameter_constraints");
    const auto* forms = listValue<std::vector<std::string>>(config.layers, "Parameterization");

    // The model takes every value the project holds, as the fit's first
    // candidate does.
    std::unordered_map<std::string, double> held;
    for (const auto& owner : model.parameterOwners) {
        const ParameterReach reach = reachOf(owner.first, rows, links);
        if (reach.known()) held[owner.first] = reach.value();
    }
    model.setParameters(held);

    for (std::size_t layer = 0; layer < model.elementParams.size(); ++layer) {
        const std::optional<std::vector<Profile>> profiles = profilesOf(model, layer, rows, links);
        if (!profiles) continue;
        const std::string form = forms != nullptr && layer < forms->size() ? (*forms)[layer] : std::string();
        if (checkNegative(model, layer, *profiles, form, report)) continue;
        checkEmptySublayers(model, layer, *profiles, report);
    }
    return report;
}

}  // namespace dorvane
