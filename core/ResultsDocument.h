#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace dorvane {

// Results and project files end in the array of tables "BatchResults", one
// small table per sample point: a map gives tens of thousands of them, and
// toml++ reads every float of them through a string stream. These give the
// document that toml::parse / toml::parse_file give, and throw the same
// toml::parse_error for text that does not parse, but read trailing
// "[[BatchResults]]" rows in the plain form this program writes (one-line
// strings, decimal numbers, nan/inf, booleans, the Breakdown and Parameters
// sub-tables) with a scanner of their own. Anything else in the rows -
// comments, other sub-tables, multi-line strings, underscores in numbers,
// values whose conversion toml++ could see differently - sends the whole
// text through toml++ instead.
toml::table parseResultsDocument(std::string_view text, std::string_view sourcePath);
toml::table parseResultsFile(const std::string& path);

// The rows of text that starts with a "[[BatchResults]]" line, when all of it
// is in the form the scanner recognises; otherwise nothing.
std::optional<toml::array> scanBatchResultRows(std::string_view text);

}  // namespace dorvane
