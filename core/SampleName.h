#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// A sample name becomes part of file names (its spectra, its state files), is
// shown in lists and written into project files. Names enter from project
// files, from the spectrum files that Load Samples is given and from the live
// folder; every one of those entries refuses a name whose characters the
// program cannot keep, so that what is listed, stored and saved is one name.

// True when text is well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text);

// Why the characters of a name cannot be kept, or nothing when they can:
// bytes that are not UTF-8 (a project file cannot hold them); a control
// character, U+0000 to U+001F, U+007F or U+0080 to U+009F (U+0000 ends the
// file name that the name becomes, so two methods would read one file); a
// leading U+FEFF, which Qt takes for a byte-order mark and drops, so the name
// listed and saved would not be the one the results are stored under.
std::optional<std::string> sampleNameCharacterFault(std::string_view sample);

// Why a name cannot name a sample point, or nothing when it can: a fault of
// its characters, or a name that could leave the folder it is meant for
// (empty, absolute, holding a path separator or "..").
std::optional<std::string> sampleNameFault(std::string_view sample);

// The name as messages show it: control characters and a leading U+FEFF
// written as \uXXXX and bytes that are not UTF-8 as \xXX, so that what makes
// a name unusable is visible (and a U+0000 does not cut the message short).
std::string printableSampleName(std::string_view sample);

// The printable name held to a length a message can show: a name of more
// than 64 characters is shown by its first 40 and last 16 around "…", with
// its length: "Scan_0000…0000_X_0_Y (100000 characters)".
std::string shortenedSampleName(std::string_view sample);

// "Sample name '<printable name>' refused: <fault>"
std::string sampleNameRefusal(std::string_view sample, const std::string& fault);

// Throws CoreError with sampleNameRefusal for a name sampleNameFault refuses.
void checkSampleName(const std::string& sample);

}  // namespace dorvane
