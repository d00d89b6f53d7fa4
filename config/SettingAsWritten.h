#pragma once

#include "config/ConfigBase.h"
#include "config/Diagnostic.h"

#include <toml++/toml.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dorvane {

// An entry of a project file that the configuration does not hold as the
// file writes it, kept so that saving writes it back as the file had it:
// - a setting its section could not use: its findings are errors, and the
//   section holds stand-ins in its place (the default, or what of a list
//   can be used), which no fit may take for the file's value;
// - a key or section the configuration does not know: a warning, nothing
//   uses it;
// - records with fields after those read (a Parameters row's sixth): a
//   warning, the fields are not used;
// - a key inside a table of a setting that the section reads without it (a
//   method's own key it does not know): a warning, nothing uses it, and it
//   is kept by itself (within), so that an edit of the setting's other
//   entries does not take it along.
// It stands for the file's value while the section holds the stand-ins:
// once any of them changes (the user gave the setting a value), the
// section's value is the one to write and to use.
struct SettingAsWritten {
    std::string section;  // the section's name in the file; empty for an entry of the file's root
    std::string key;      // the setting's key; for an entry of the root, its name there
    toml::table written;  // the file's value, under key
    SettingMap standIns;  // the section's values in its place when it was read
    std::vector<Diagnostic> findings;
    // For an entry of the root: the file had it beside its sections (beside
    // the table Config), not among them, and a save writes it there.
    bool besideConfig = false;
    // For a key inside the setting `key`: the names of the tables below the
    // setting that hold it, then its own name, under which `written` holds
    // it. A save writes it into those tables while the section writes them
    // (a method deleted takes it along) and holds no value of that name.
    std::vector<std::string> within = {};

    // Whether a door refuses the project for it: it has an error.
    bool refused() const {
        return std::any_of(findings.begin(), findings.end(), [](const Diagnostic& d) { return d.level == 1; });
    }
};

}  // namespace dorvane
