#pragma once

#include "config/ConfigBase.h"
#include "config/ValidationReport.h"

#include <toml++/toml.h>

#include <string>

namespace dorvane {

// A list that a file gave and its section refused whole: when the key's rule
// lets its entries stand apart (SettingRule::badEntry), the entries that pass
// the rule are stored, and each one that does not is left out or, in a list of
// one entry per layer or per stage, replaced by the key's default entry. An
// entry left out takes the entry at its place of the paired list with it
// (SettingRule::pairedList), and a count of the file's entries becomes the
// count of those kept (SettingRule::countKey). The findings in `found` that
// refused the list then give way to one error per entry not used, naming it.
// Nothing changes when the rule keeps the list whole, when no entry can be
// read, or when the readable entries cannot be stored either.
void keepReadableEntries(ConfigBase& section, const std::string& key, const toml::array& entries,
                         ValidationReport& found);

}  // namespace dorvane
