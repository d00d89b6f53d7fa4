#pragma once

#include "config/ChoiceBound.h"
#include "config/NumericRange.h"
#include "config/SettingType.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvane {

// What reading a list from a file does with an entry that breaks the list's
// rule while the other entries keep it.
enum class BadListEntry {
    RefusesList,   // the list is refused whole and the key keeps its value
    LeftOut,       // the entry is left out: each entry stands on its own
    LayerDefault,  // the entry becomes the key's default entry: one entry per layer
    StageDefault,  // the entry becomes the key's default entry: one entry per stage of the pipeline
};

// How one setting key is validated.
struct SettingRule {
    SettingType type = SettingType::Bool;
    std::optional<NumericRange> range;         // Int and Float values
    std::optional<ChoiceBound> choices;        // String values and StringList elements
    std::optional<NumericRange> elementRange;  // IntList and FloatList elements
    std::string description;
    BadListEntry badEntry = BadListEntry::RefusesList;
    // For a list of text: what one entry is, as findings name it ("A sample name").
    std::string entryNoun;
    // The list whose entry at the same place belongs with each entry of this
    // one (a stage's optimiser and its evaluation limit): an entry left out
    // takes its partner with it.
    std::string pairedList;
    // The key that counts this list's entries: Number_of_samples, which
    // counts what is kept of a list whose entries are left out, or
    // NumberOfLayers, the length a list of one entry per layer must have.
    std::string countKey;

    static SettingRule Bool(std::string description);
    static SettingRule Int(double min, double max, std::string description);
    static SettingRule Float(double min, double max, std::string description);
    static SettingRule String(std::string description);
    static SettingRule Choice(std::vector<std::string> allowed, std::string description);
    static SettingRule IntList(double min, double max, std::string description);
    static SettingRule FloatList(double min, double max, std::string description);
    static SettingRule StringList(std::vector<std::string> allowed, std::string description);
    static SettingRule ParamConstraintList(std::string description);
};

}  // namespace dorvane
