#pragma once

#include "config/ValidationReport.h"
#include "core/vorn/Config.h"

namespace vorn {

// Adds a warning for every setting that config holds at a value other than
// its default although the synthesis never reads it (multiple and dual
// scattering, roughness, the pile-up rejector, the species responses of the
// detector, GPU use and the like), so that a file does not seem to ask for
// physics the engine does not do. The warning names the file's table and the
// key.
void warnAboutIneffectiveSettings(const Config& config, dorvane::ValidationReport& warnings);

}  // namespace vorn
