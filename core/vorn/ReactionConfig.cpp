/*
 * Defines the reaction section: its defaults and rules, a further check on the merged settings,
 * and the conversion into a ReactionConfigData. The further check first turns whole numbers into
 * doubles where the default is a double. Then, for two-body reactions only, it checks the ejectile
 * and residual names against the kernel's particle tables. data() reads the stored values back
 * with the typed readers and parses the enumeration texts.
 */
#include "core/vorn/ReactionConfig.h"

#include "core/vorn/EnumText.h"
#include "core/vorn/SectionValues.h"

#include <string>
#include <utility>
#include <variant>

namespace vorn {

using dorvane::SettingRule;
using namespace sectionvalues;

ReactionConfig::ReactionConfig() : ConfigBase("VORN.Reaction") {
    // Defaults and rules are both filled before resetToDefaults runs; the qualified calls name
    // this class's versions explicitly.
    ReactionConfig::defineDefaults();
    ReactionConfig::defineRules();
    resetToDefaults();
}

void ReactionConfig::defineDefaults() {
    defaults = {
        {"Mode", std::string("ElasticProjectile")},
        {"SelectedEntry", std::string()},
        {"Ejectile", std::string()},
        {"Residual", std::string()},
        {"QValueKeV", 0.0},
        {"UseSecondaryBranch", false},
        {"SelectedProductChargeState", std::int64_t{0}},
        {"SelectedGroup", std::int64_t{0}},
        {"GroupHandling", std::string("Single")},
        {"KinematicsSolutionMode", std::string("NonRelativistic")},
    };
}

void ReactionConfig::defineRules() {
    rules["Mode"] = SettingRule::Choice(valueNames<ReactionMode>(), "");
    rules["SelectedEntry"] = SettingRule::String("");
    rules["Ejectile"] = SettingRule::String("");
    rules["Residual"] = SettingRule::String("");
    rules["QValueKeV"] = SettingRule::Float(-1e12, 1e12, "");
    rules["UseSecondaryBranch"] = SettingRule::Bool("");
    rules["SelectedProductChargeState"] = SettingRule::Int(-1000, 1000, "");
    rules["SelectedGroup"] = SettingRule::Int(0, 1e6, "");
    rules["GroupHandling"] = SettingRule::Choice(valueNames<GroupHandling>(), "");
    rules["KinematicsSolutionMode"] = SettingRule::Choice(valueNames<KinematicsSolutionMode>(), "");
}

void ReactionConfig::furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) {
    // Runs before the particle check so that a QValueKeV written as 5 is held as 5.0, the kind its
    // default has.
    normaliseNumbers(name, defaults, report, merged);

    // A two-body reaction detects the particle its ejectile names, with the
    // kinematics of the residual nucleus its name names; a name that stands
    // for no such particle would leave the whole reaction uncounted. An empty
    // name is not given. The other modes read neither name.
    const auto* mode = std::get_if<std::string>(&merged["Mode"]);
    // If Mode holds no text, nothing more is checked; only a mode that parses as TwoBodyReaction
    // reads the two particle names.
    if (mode == nullptr || parseReactionMode(*mode) != ReactionMode::TwoBodyReaction) return;
    for (const auto& [key, particle] : {std::pair<const char*, const char*>{"Ejectile", "ejectile species"},
                                        std::pair<const char*, const char*>{"Residual", "residual nucleus"}}) {
        const auto* particleName = std::get_if<std::string>(&merged[key]);
        // Each name is checked on its own and reported under its own key, so a valid ejectile next
        // to an unknown residual gives one error.
        if (particleName != nullptr && !particleName->empty()) {
            checkParticleName(name, key, *particleName, particle, report);
        }
    }
}

ReactionConfigData ReactionConfig::data() const {
    ReactionConfigData d;
    // Each reader uses std::get, so a stored value of another kind than asked for throws
    // std::bad_variant_access here.
    d.mode = parseReactionMode(readString(*this, "Mode"));
    d.selectedEntry = readString(*this, "SelectedEntry");
    d.ejectile = readString(*this, "Ejectile");
    d.residual = readString(*this, "Residual");
    d.qValueKeV = readDouble(*this, "QValueKeV");
    d.useSecondaryBranch = readBool(*this, "UseSecondaryBranch");
    // Narrowed to 32 bits; the Int rules keep the charge state within -1000 to 1000 and the group
    // within 0 to 1e6.
    d.selectedProductChargeState = readInt32(*this, "SelectedProductChargeState");
    d.selectedGroup = readInt32(*this, "SelectedGroup");
    d.groupHandling = parseGroupHandling(readString(*this, "GroupHandling"));
    d.kinematicsSolutionMode = parseKinematicsSolutionMode(readString(*this, "KinematicsSolutionMode"));
    return d;
}

}  // namespace vorn
