#pragma once

#include "config/ParameterConstraint.h"
#include "config/ParameterEntry.h"

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvane {

// The rows of the parameter table of one sample: the configured parameters
// with their fitted values, fitted parameters the configuration does not list,
// and linked parameters resolved through the constraints. A null fitted map
// means the sample has no result yet.
//
// knownStatuses remembers the status of every parameter of the last
// configuration that listed parameters.
std::vector<ParameterEntry> parameterTableRows(const std::vector<ParameterEntry>& configured,
                                               const std::unordered_map<std::string, double>* fitted,
                                               const std::map<std::string, std::string>& knownStatuses,
                                               const std::vector<ParameterConstraint>& constraints);

// Status text as the table shows it: lower case.
std::string parameterStatusText(const std::string& status);

// Rows whose status reads "free" in any letter case.
std::size_t freeParameterCount(const std::vector<ParameterEntry>& rows);

// Pixel widths of the table's columns: weights 2, 1, 1 (and 1 for every
// further column) over the first three, rounded down, at least 40 pixels
// each. A later column narrower than the widest text it shows (needed, by
// column; 0 or missing where not known) widens to it, taking the pixels from
// the name column as far as that keeps 40: a value cut or wrapped reads as
// another number, while a long name is elided and shown whole in its tooltip.
std::vector<int> parameterColumnWidths(int columnCount, int viewportWidth, const std::vector<int>& needed = {});

}  // namespace dorvane
