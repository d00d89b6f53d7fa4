#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <toml++/toml.h>

namespace dorvane {

// Results and project files end in the array of tables "BatchResults", one
// small table per sample point: a map gives tens of thousands of them, and
// toml++ reads every float of them through a string stream. The readers here
// give what toml++ gives for the same text, and throw the same
// toml::parse_error for text that does not parse, but read trailing
// "[[BatchResults]]" rows in the plain form this program writes (one-line
// strings, decimal numbers, nan/inf, booleans, the Breakdown and Parameters
// sub-tables) with a scanner of their own. Anything else in the rows -
// comments, other sub-tables, multi-line strings, underscores in numbers,
// values whose conversion toml++ could see differently - sends the whole
// text through toml++ instead.

// Receives each table of the root's "BatchResults" array, in file order.
using ResultRowVisitor = std::function<void(const toml::table& row)>;
// Receives the root without its "BatchResults" array once the whole text is
// known to parse, before the first row: what the rows mean may depend on it
// (the configuration of a project file).
using ResultsRootVisitor = std::function<void(const toml::table& root)>;

struct ResultsDocument {
    toml::table root;          // without the root's "BatchResults" array
    bool hasRootRows = false;  // whether the root had such an array (perhaps empty)
};

// Reads a document, handing its rows to visitRow instead of keeping them: a
// large map never becomes a tree of a million nodes. visitRow is called only
// once the whole text is known to parse.
ResultsDocument readResultsDocument(std::string_view text, std::string_view sourcePath,
                                    const ResultRowVisitor& visitRow, const ResultsRootVisitor& visitRoot = {});
// A path that is no regular file (a folder, a FIFO, a device) throws
// toml::parse_error with the reason, before anything is opened.
ResultsDocument readResultsFile(const std::string& path, const ResultRowVisitor& visitRow,
                                const ResultsRootVisitor& visitRoot = {});

// The Breakdown and Parameters sub-tables of a row: names to numbers. On
// reading, integers count as numbers and other values are skipped.
toml::table toResultNumberTable(const std::unordered_map<std::string, double>& values);
void readResultNumberTable(const toml::node* node, std::unordered_map<std::string, double>& values);

// Whether text, starting with a "[[BatchResults]]" line, is all in the form
// the scanner reads itself.
bool isPlainBatchResultRows(std::string_view text);

}  // namespace dorvane
