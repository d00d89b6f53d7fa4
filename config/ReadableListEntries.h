#pragma once

#include "config/ConfigBase.h"
#include "config/ValidationReport.h"

#include <toml++/toml.h>

#include <string>

namespace dorvane {

// A list that a file gave and its section refused whole: when the key's rule
// lets its entries stand apart (SettingRule::badEntry), the entries that pass
// the rule are stored, and each one that does not is left out or, in a list of
// one entry per layer or per stage, replaced by the key's default entry;
// however many entries are bad, all of them included. An entry left out takes
// the entry at its place of the paired list with it (SettingRule::pairedList;
// `pairedEntries` is that list as the file gives it, null when the file gives
// none), and a count of the file's entries becomes the count of those kept
// (SettingRule::countKey). The findings in `found` that refused the list then
// give way to one error per entry not used, naming it. Where the entries
// cannot be kept apart, the list is refused whole and the findings name each
// bad entry and what refuses the rest: a paired list of another length (no
// entry is paired with another's partner, and the partner the file gave
// keeps its default as well), or a kept list its section still refuses; a
// list of one entry per layer that is not as long as its count
// (SettingRule::countKey) then gives each layer the default entry. Nothing
// changes when the rule keeps the list whole. Returns whether the findings
// say what stands in the place of every entry not used (the default entry,
// or nothing: it is left out).
bool keepReadableEntries(ConfigBase& section, const std::string& key, const toml::array& entries,
                         const toml::array* pairedEntries, ValidationReport& found);

}  // namespace dorvane
