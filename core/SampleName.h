#pragma once

#include <string>

namespace dorvane {

// A sample name becomes part of file names (its spectra, its state files).
// Throws CoreError for a name that could leave the folder it is meant for:
// empty, absolute, holding a path separator or "..".
void checkSampleName(const std::string& sample);

}  // namespace dorvane
