#pragma once

// Text forms of the settings dialog's values, kept free of widgets so that the
// rules can be checked on their own: key paths, number and list texts, the
// regions of interest and the ratio lists of parameter links.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {

// "Fit" + "Nthreads" -> "Fit.Nthreads"; an empty prefix gives the key alone
// and a prefix ending in a dot is not given a second one.
std::string joinKeyPath(const std::string& prefix, const std::string& key);
// The parts before and after the last dot; no dot gives an empty prefix.
std::pair<std::string, std::string> splitLastKeyPart(const std::string& path);
// True when path is base itself or lies below it ("IBA.Methods.RBS.ROIs"
// below "IBA.Methods.RBS", but not below "IBA.Methods.RB").
bool isKeyPathWithin(const std::string& path, const std::string& base);

// The shortest decimal text that reads back as exactly the same double.
std::string shortestNumberText(double value);
// The whole text (blanks around it allowed) as a number; nothing otherwise.
std::optional<double> parseNumberText(const std::string& text);
// For a text that is a number written beyond what a double holds (1e400,
// 1e-400), why it cannot be held, to follow "is out of range: '1e400' is ";
// nothing for any other text.
std::optional<std::string> numberOutOfRangeReason(const std::string& text);
// Why text that parseNumberText refuses is no number: "<subject> is not a
// number: 'abc'.", or "<subject> is out of range: '1e400' is ..." for a number
// beyond what a double holds.
std::string numberTextFault(const std::string& subject, const std::string& text);
// The whole text as a 64-bit integer; a number with a fraction or outside
// the range gives nothing, so no value is silently changed.
std::optional<std::int64_t> parseIntegerText(const std::string& text);
// For a text that is a whole number beyond the 64-bit range (1e400,
// 99999999999999999999, -1e19), why a whole-number field cannot hold it, to
// follow "is out of range: '1e400' is "; nothing for any other text.
std::optional<std::string> wholeNumberOutOfRangeReason(const std::string& text);

// The parts of a list field: split at commas, empty parts dropped, blanks
// around each part removed.
std::vector<std::string> splitListText(const std::string& text);
std::string joinListText(const std::vector<std::string>& parts);

// Regions of interest as one flat list: lower, upper, weight, repeated.
std::vector<double> scanNumbers(const std::string& text);
std::vector<std::vector<double>> roiRows(const std::vector<double>& flat);
// "[[250, 2200, 1]]"; "[ ]" for fewer than three numbers.
std::string formatRoiList(const std::vector<double>& flat);

// A parameter link's members with their ratios, as "p2=1;p3=0.5".
using RatioList = std::vector<std::pair<std::string, double>>;
std::string formatRatioList(const RatioList& ratios);
RatioList parseRatioList(const std::string& text);
// What a ratio field shows: ["p2" : 1, "p3" : 0.5], or "[ ]".
std::string formatRatioDisplay(const RatioList& ratios);

// The first name of base, base_2, base_3, ... that is not taken.
std::string uniqueName(const std::string& base, const std::vector<std::string>& taken);

}  // namespace dorvane
