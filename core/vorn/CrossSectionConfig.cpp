/*
 * Defines the cross-section section of the engine configuration: a table of defaults, a table of
 * rules, one extra check and a conversion into CrossSectionConfigData. The sixteen Entry lists
 * each hold one column of a table of NumberOfEntries rows. entryLists names every such list with
 * the variant alternative it should hold, and both furtherCheck and data() walk it. furtherCheck
 * reports each list whose length differs from NumberOfEntries. data() throws if a stored list is
 * shorter than that count, then zips the lists row by row into entry records, turning enum texts
 * into values through EnumText.
 */
#include "core/vorn/CrossSectionConfig.h"

#include "core/vorn/EnumText.h"
#include "core/vorn/SectionValues.h"

#include <stdexcept>
#include <type_traits>
#include <variant>

namespace vorn {

using dorvane::SettingRule;
using dorvane::SettingType;
using dorvane::SettingValue;
using namespace sectionvalues;

namespace {

using Texts = std::vector<std::string>;
using Numbers = std::vector<double>;
using Wholes = std::vector<std::int64_t>;
using Flags = std::vector<bool>;

// The entry lists in the order in which checks and snapshots visit them.
struct EntryList {
    // Setting name; it must match a key given in defineDefaults and defineRules exactly.
    const char* key;
    std::size_t alternative;  // index of the list's kind in SettingValue
};

// Positions of the list alternatives in the SettingValue variant; they must follow its declared
// alternative order, since furtherCheck compares them with value.index().
constexpr std::size_t flagsIndex = 4;
constexpr std::size_t wholesIndex = 5;
constexpr std::size_t numbersIndex = 8;
constexpr std::size_t textsIndex = 9;

// Sixteen rows, one per Entry list; their order only sets the order in which lengths are checked
// and errors are reported.
const EntryList entryLists[] = {
    {"EntryEnabled", flagsIndex},           {"EntryIds", textsIndex},
    {"EntryKinds", textsIndex},             {"EntryProjectiles", textsIndex},
    {"EntryTargets", textsIndex},           {"EntryEjectiles", textsIndex},
    {"EntryResiduals", textsIndex},         {"EntryRepresentations", textsIndex},
    {"EntryThetaDeg", numbersIndex},        {"EntryAngleToleranceDeg", numbersIndex},
    {"EntryEminKeV", numbersIndex},         {"EntryEmaxKeV", numbersIndex},
    {"EntryFiles", textsIndex},             {"EntrySources", textsIndex},
    {"EntryPriorities", wholesIndex},       {"EntryQValueKeV", numbersIndex},
};

// Returns the element count of a list-valued setting and 0 for any scalar, so a scalar stored
// under a list key counts as empty; in data() that makes any NumberOfEntries above 0 throw for it.
std::size_t lengthOf(const SettingValue& value) {
    return std::visit(
        [](const auto& v) -> std::size_t {
            // The if constexpr keeps .size() from being compiled for alternatives that have no
            // such member.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Flags> ||
                          std::is_same_v<std::decay_t<decltype(v)>, Texts> ||
                          std::is_same_v<std::decay_t<decltype(v)>, Numbers> ||
                          std::is_same_v<std::decay_t<decltype(v)>, Wholes>) {
                return v.size();
            } else {
                return 0;
            }
        },
        value);
}

}  // namespace

// The qualified calls name this class's own versions directly; both tables are filled before
// resetToDefaults runs.
CrossSectionConfig::CrossSectionConfig() : ConfigBase("VORN.CrossSections") {
    CrossSectionConfig::defineDefaults();
    CrossSectionConfig::defineRules();
    resetToDefaults();
}

void CrossSectionConfig::defineDefaults() {
    // All lists start empty and NumberOfEntries starts at 0, so the default state passes the
    // length check: 0 elements equal a count of 0.
    defaults = {
        {"AngleFilterEnabled", true},
        {"AngleFilterHalfwidthDeg", 5.0},
        {"DefaultElasticMode", std::string("ScreenedRutherford")},
        {"EntryMatchMode", std::string("BestPriority")},
        {"AllowEnergyExtrapolation", false},
        {"AllowAngleInterpolation", true},
        {"FallbackElasticMode", std::string("ScreenedRutherford")},
        {"NumberOfEntries", std::int64_t{0}},
        {"EntryEnabled", Flags{}},
        {"EntryIds", Texts{}},
        {"EntryKinds", Texts{}},
        {"EntryProjectiles", Texts{}},
        {"EntryTargets", Texts{}},
        {"EntryEjectiles", Texts{}},
        {"EntryResiduals", Texts{}},
        {"EntryRepresentations", Texts{}},
        {"EntryThetaDeg", Numbers{}},
        {"EntryAngleToleranceDeg", Numbers{}},
        {"EntryEminKeV", Numbers{}},
        {"EntryEmaxKeV", Numbers{}},
        {"EntryFiles", Texts{}},
        {"EntrySources", Texts{}},
        {"EntryPriorities", Wholes{}},
        {"EntryQValueKeV", Numbers{}},
    };
}

void CrossSectionConfig::defineRules() {
    // Shared rule objects, each reused for every list with the same bounds.
    const auto anyTexts = SettingRule::StringList({}, "");
    const auto angles = SettingRule::FloatList(0, 180, "");
    const auto energies = SettingRule::FloatList(0, 1e12, "");

    rules["AngleFilterEnabled"] = SettingRule::Bool("");
    rules["AngleFilterHalfwidthDeg"] = SettingRule::Float(0, 180, "");
    rules["DefaultElasticMode"] = SettingRule::Choice(valueNames<ElasticMode>(), "");
    rules["EntryMatchMode"] = SettingRule::Choice(valueNames<EntryMatchMode>(), "");
    rules["AllowEnergyExtrapolation"] = SettingRule::Bool("");
    rules["AllowAngleInterpolation"] = SettingRule::Bool("");
    rules["FallbackElasticMode"] = SettingRule::Choice(valueNames<ElasticMode>(), "");
    rules["NumberOfEntries"] = SettingRule::Int(0, 1e6, "");

    // No factory builds a bool-list rule, so it is filled in directly.
    SettingRule flags;
    flags.type = SettingType::BoolList;
    rules["EntryEnabled"] = flags;
    rules["EntryIds"] = anyTexts;
    // The choices are the texts from valueNames<CrossSectionEntryKind>, Elastic and Reaction;
    // data() turns each back into the enum with parseCrossSectionEntryKind.
    rules["EntryKinds"] = SettingRule::StringList(valueNames<CrossSectionEntryKind>(), "");
    rules["EntryProjectiles"] = anyTexts;
    rules["EntryTargets"] = anyTexts;
    rules["EntryEjectiles"] = anyTexts;
    rules["EntryResiduals"] = anyTexts;
    rules["EntryRepresentations"] = SettingRule::StringList(valueNames<CrossSectionRepresentation>(), "");
    rules["EntryThetaDeg"] = angles;
    rules["EntryAngleToleranceDeg"] = angles;
    rules["EntryEminKeV"] = energies;
    rules["EntryEmaxKeV"] = energies;
    rules["EntryFiles"] = anyTexts;
    rules["EntrySources"] = anyTexts;
    rules["EntryPriorities"] = SettingRule::IntList(-1e6, 1e6, "");
    // Unlike the energy bounds above, this range also admits negative values.
    rules["EntryQValueKeV"] = SettingRule::FloatList(-1e12, 1e12, "");
}

void CrossSectionConfig::furtherCheck(dorvane::ValidationReport& report, dorvane::SettingMap& merged) {
    // Runs before the count is read, so the length check sees the merged map as normaliseNumbers
    // leaves it.
    normaliseNumbers(name, defaults, report, merged);

    const auto* count = std::get_if<std::int64_t>(&merged.at("NumberOfEntries"));
    // A NumberOfEntries of another kind already has its rule error; without a count there is
    // nothing to compare against.
    if (!count) return;
    for (const auto& list : entryLists) {
        const SettingValue& value = merged.at(list.key);
        // A list of another kind has its own error from its rule already.
        if (value.index() != list.alternative) continue;
        // Both shorter and longer lists are reported; e.g. NumberOfEntries 2 with three EntryIds
        // gives one error on EntryIds.
        if (static_cast<std::int64_t>(lengthOf(value)) != *count) {
            report.addError(name, list.key, "Length must match NumberOfEntries.");
        }
    }
}

CrossSectionConfigData CrossSectionConfig::data() const {
    CrossSectionConfigData d;
    d.angleFilterEnabled = readBool(*this, "AngleFilterEnabled");
    d.angleFilterHalfwidthDeg = readDouble(*this, "AngleFilterHalfwidthDeg");
    d.defaultElasticMode = parseElasticMode(readString(*this, "DefaultElasticMode"));
    d.entryMatchMode = parseEntryMatchMode(readString(*this, "EntryMatchMode"));
    d.allowEnergyExtrapolation = readBool(*this, "AllowEnergyExtrapolation");
    d.allowAngleInterpolation = readBool(*this, "AllowAngleInterpolation");
    d.fallbackElasticMode = parseElasticMode(readString(*this, "FallbackElasticMode"));

    const std::int64_t count = readInt64(*this, "NumberOfEntries");
    const Flags enabled = readBoolList(*this, "EntryEnabled");
    const Texts ids = readStringList(*this, "EntryIds");
    const Texts kinds = readStringList(*this, "EntryKinds");
    const Texts projectiles = readStringList(*this, "EntryProjectiles");
    const Texts targets = readStringList(*this, "EntryTargets");
    const Texts ejectiles = readStringList(*this, "EntryEjectiles");
    const Texts residuals = readStringList(*this, "EntryResiduals");
    const Texts representations = readStringList(*this, "EntryRepresentations");
    const Numbers theta = readDoubleList(*this, "EntryThetaDeg");
    const Numbers tolerance = readDoubleList(*this, "EntryAngleToleranceDeg");
    const Numbers emin = readDoubleList(*this, "EntryEminKeV");
    const Numbers emax = readDoubleList(*this, "EntryEmaxKeV");
    const Texts files = readStringList(*this, "EntryFiles");
    const Texts sources = readStringList(*this, "EntrySources");
    const Wholes priorities = readInt64List(*this, "EntryPriorities");
    const Numbers qValues = readDoubleList(*this, "EntryQValueKeV");

    // A non-strict set can store a new NumberOfEntries while refusing the
    // lists; reading on would run past the end of the shorter lists.
    const auto entryCount = static_cast<std::size_t>(count < 0 ? 0 : count);
    for (const auto& list : entryLists) {
        // Checks the stored values through get; longer lists pass, and their extra elements are
        // ignored. E.g. a count of 3 with two EntryFiles throws an error naming EntryFiles, 2 and
        // 3.
        const std::size_t length = lengthOf(get(list.key));
        if (length < entryCount) {
            throw std::runtime_error(name + ": " + list.key + " holds " + std::to_string(length) +
                                     " elements, but NumberOfEntries is " + std::to_string(count) + ".");
        }
    }

    d.entries.reserve(entryCount);
    for (std::size_t i = 0; i < entryCount; ++i) {
        CrossSectionEntryConfigData entry;
        // Row i takes element i of every list; the check above keeps each index in range.
        entry.enabled = enabled[i];
        entry.id = ids[i];
        // Unknown kind or representation texts become Elastic or Differential through the parse
        // functions' fallbacks.
        entry.kind = parseCrossSectionEntryKind(kinds[i]);
        entry.projectile = projectiles[i];
        entry.target = targets[i];
        entry.ejectile = ejectiles[i];
        entry.residual = residuals[i];
        entry.representation = parseCrossSectionRepresentation(representations[i]);
        entry.thetaDeg = theta[i];
        entry.angleToleranceDeg = tolerance[i];
        entry.eminKeV = emin[i];
        entry.emaxKeV = emax[i];
        entry.file = files[i];
        entry.source = sources[i];
        entry.priority = static_cast<std::int32_t>(static_cast<std::uint32_t>(priorities[i]));
        entry.qValueKeV = qValues[i];
        d.entries.push_back(std::move(entry));
    }
    return d;
}

}  // namespace vorn
