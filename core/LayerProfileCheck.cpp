#include "core/LayerProfileCheck.h"

#include "config/CLocaleNumber.h"
#include "config/InputConfig.h"
#include "core/LayerModel.h"
#include "core/NaturalOrder.h"
#include "core/NegativeProfile.h"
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

// "1", "1 and -1.5", "1, 0 and -1.5".
std::string listedInWords(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

// Whether the fit moves a coefficient away from the value it starts from.
bool moves(const ParameterReach& reach) {
    if (reach.link != nullptr) {
        const ParameterConstraint& link = *reach.link;
        return reach.fitted() && !(link.lower == link.value && link.upper == link.value);
    }
    return reach.fitted() && !reach.held();
}

// The most coefficients a finding names one by one for one profile: a
// longer list (a polynomial of degree 1,000) is cut, naming the count of
// the rest, so that a finding stays a line to read.
constexpr std::size_t kMostNamed = 12;

// What a cut list of a profile's coefficients leaves unnamed: those held at
// 0, which add nothing to the profile, and the count beyond kMostNamed.
struct Unnamed {
    std::size_t heldAtZero = 0;
    bool allFixed = true;  // every one held at 0 FIXED, none fitted between bounds of 0
    std::size_t beyond = 0;

    // `head` and the named coefficients `named` followed by what is left
    // out: "degree 2500: ...; the other 2498 coefficients FIXED at 0",
    // "degree 1000: ...; 400 coefficients FIXED at 0 and 588 more not named
    // here", "... of degree 1000: all 1001 coefficients FIXED at 0".
    std::string after(const std::string& head, const std::string& named) const {
        const std::string zeros = std::to_string(heldAtZero) + " coefficients " +
                                  (allFixed ? "FIXED at 0" : "at 0, which the fit does not move");
        std::string left;
        if (beyond > 0) {
            left = (heldAtZero > 0 ? zeros + " and " + std::to_string(beyond) + " more"
                                   : std::to_string(beyond) + " coefficients more") +
                   " not named here";
        } else if (heldAtZero > 0) {
            left = (named.empty() ? "all " : "the other ") + zeros;
        }
        return head + ": " + named + (named.empty() || left.empty() ? "" : "; ") + left;
    }
};

// The coefficients of a profile with the values it is judged with, each
// with where that value comes from, every digit of it: a verdict of a
// profile near 0 hangs on digits six significant ones would round away.
// The members of one link are said together: the link sets them together,
// and only together can their values be mended. A profile of more than
// kMostNamed coefficients is said with its degree, without those held at 0,
// and cut after kMostNamed.
std::string judgedValues(const Profile& profile) {
    const bool cut = profile.coefficients.size() > kMostNamed;
    Unnamed unnamed;
    std::size_t named = 0;
    std::string text;
    std::vector<bool> said(profile.coefficients.size(), false);
    for (std::size_t i = 0; i < profile.coefficients.size(); ++i) {
        if (said[i]) continue;
        const Coefficient& c = profile.coefficients[i];
        const ParameterReach& reach = c.reach;
        std::string part;
        if (reach.link == nullptr) {
            said[i] = true;
            if (cut && !moves(reach) && reach.value() == 0.0) {
                ++unnamed.heldAtZero;
                unnamed.allFixed = unnamed.allFixed && !reach.fitted();
                continue;
            }
            if (named == kMostNamed) {
                ++unnamed.beyond;
                continue;
            }
            ++named;
            part = moves(reach) ? c.name + " at " + exactNumberText(reach.value()) + ", where its fit from " +
                                      exactNumberText(reach.lowerBound()) + " to " +
                                      exactNumberText(reach.upperBound()) + " starts"
                                : c.name + " " + reach.described(exactNumberText);
        } else {
            std::vector<std::string> names;
            std::vector<std::string> values;
            std::vector<std::string> ratios;
            for (std::size_t j = i; j < profile.coefficients.size(); ++j) {
                const Coefficient& member = profile.coefficients[j];
                if (member.reach.link != reach.link) continue;
                said[j] = true;
                names.push_back(member.name);
                values.push_back(exactNumberText(member.reach.value()));
                ratios.push_back(exactNumberText(member.reach.ratio));
            }
            if (named == kMostNamed) {
                unnamed.beyond += names.size();
                continue;
            }
            named += names.size();
            const ParameterConstraint& link = *reach.link;
            if (names.size() == 1 && !moves(reach)) {
                part = c.name + " " + reach.described(exactNumberText);
            } else {
                part = listedInWords(names) + " set by the link " + link.name + " to " + listedInWords(values) +
                       ", " + listedInWords(ratios) + " times its value " + exactNumberText(link.value) +
                       (moves(reach) ? ", where its fit from " + exactNumberText(link.lower) + " to " +
                                           exactNumberText(link.upper) + " starts"
                                     : std::string());
            }
        }
        text += (text.empty() ? "" : "; ") + part;
    }
    if (!cut) return text;
    return unnamed.after("degree " + std::to_string(profile.entry->parameterization->degree), text);
}

// A constant profile is its one coefficient: it is named as such.
std::string negativeConstant(const Coefficient& level) {
    if (level.reach.link != nullptr) {
        return "Constraint " + level.reach.link->name + ": the concentration " + level.name +
               " (the link's value times its ratio) must not be negative.";
    }
    return "Parameter " + level.name + " is a concentration: its value must not be negative.";
}

// The profiles of layer `layer` negative somewhere in it with the values
// every fit starts from (and keeps, where it moves none), each named once.
// Only there: bounds that allow a negative profile somewhere are wide, as
// bounds are, and the fit takes no such candidate.
bool checkNegative(std::size_t layer, const std::vector<Profile>& profiles, const std::string& form,
                   ValidationReport& report) {
    bool found = false;
    for (const Profile& profile : profiles) {
        const std::optional<NegativeProfile> negative = negativeProfile(*profile.entry->parameterization);
        if (!negative) continue;
        found = true;
        const Coefficient& level = profile.level();
        const bool below = negative->fault == NegativeProfile::Fault::Negative;
        if (profile.coefficients.size() == 1 && form == "Constant" && below) {
            report.addError("Analysis", level.reach.key(), negativeConstant(level));
            continue;
        }
        const bool fitted = std::any_of(profile.coefficients.begin(), profile.coefficients.end(),
                                        [](const Coefficient& c) { return moves(c.reach); });
        report.addError("Analysis", profile.allLinked() ? "Parameter_constraints" : "Parameters",
                        "Layer " + std::to_string(layer + 1) + ": the " + form + " profile of " +
                            profile.entry->element + " " + negative->described() +
                            (fitted ? " where the fit starts" : "") + " (" + judgedValues(profile) +
                            "): " + negative->rule() + ".");
    }
    return found;
}

// A coefficient the fit cannot move, with where its one value comes from.
std::string heldValue(const Coefficient& c) {
    const ParameterReach& reach = c.reach;
    if (reach.link != nullptr) {
        return c.name + ", which the link " + reach.link->name +
               (reach.ratio == 0.0 ? " sets to its value times 0"
                                   : " sets to at most " + exactNumberText(reach.highest()));
    }
    return c.name + (reach.fitted() ? ", fitted up to " : ", FIXED at ") + exactNumberText(reach.highest());
}

// The held coefficients of a profile, cut as judgedValues cuts them: those
// FIXED at 0 left out of a profile of more than kMostNamed coefficients.
std::string heldValues(const Profile& profile) {
    const bool cut = profile.coefficients.size() > kMostNamed;
    Unnamed unnamed;
    std::size_t named = 0;
    std::string text;
    for (const Coefficient& c : profile.coefficients) {
        if (cut && c.reach.link == nullptr && c.reach.highest() == 0.0) {
            ++unnamed.heldAtZero;
            unnamed.allFixed = unnamed.allFixed && !c.reach.fitted();
            continue;
        }
        if (named == kMostNamed) {
            ++unnamed.beyond;
            continue;
        }
        ++named;
        text += (text.empty() ? "" : "; ") + heldValue(c);
    }
    if (!cut) return text;
    return unnamed.after("the " + profile.entry->element + " profile of degree " +
                             std::to_string(profile.entry->parameterization->degree),
                         text);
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
        concentrations += (concentrations.empty() ? "" : "; ") + heldValues(profile);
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
        if (checkNegative(layer, *profiles, form, report)) continue;
        checkEmptySublayers(model, layer, *profiles, report);
    }
    return report;
}

}  // namespace dorvane
