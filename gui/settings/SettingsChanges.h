#pragma once

#include "config/Diagnostic.h"
#include "config/ConfigBase.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace dorvane {

class InputConfig;

// What an edit of a project changed: for each section (by its name in the
// project file, "Layers", "Fit", ...), the keys whose value differs, with
// the edited value. Keys are compared whole: a table counts as changed when
// anything in it changed.
using ChangedSettings = std::map<std::string, SettingMap>;

// The settings of `edited` that differ from `before`. The sample count is
// never a change of its own: it follows the sample list (writeChangedSettings).
ChangedSettings changedSettings(const InputConfig& before, const InputConfig& edited);

// Writes the changes onto `target`, the project as it is now, section by
// section with strict false; a changed sample list takes its count with it.
// Settings that were not changed keep the values `target` holds, also those
// that changed in it meanwhile, and a count the file gave that does not
// match its list (the check warns of it). Returns the findings of the writes.
std::vector<Diagnostic> writeChangedSettings(const ChangedSettings& changes, InputConfig& target);

// Whether two folder paths lead to one folder: the same text, or paths the
// file system takes to the same folder (a trailing slash, a "." step, a
// symbolic link). A relative path is meant from currentFolder, as the
// project's paths are. A folder that does not exist or cannot be examined is
// the same only as its own text.
bool namesSameFolder(const std::string& one, const std::string& other, const std::filesystem::path& currentFolder);

// The changes without a spectrum folder that leads to the folder `project`
// names (namesSameFolder): the project goes on naming that folder as it does.
ChangedSettings withoutSameSpectrumFolder(ChangedSettings changes, const InputConfig& project,
                                          const std::filesystem::path& currentFolder);

// What writing the changes onto `project` changes of the files that are its
// sample points, in words that complete "Cannot ...": "change the spectrum
// folder", "change the sample list" (both: "change the spectrum folder and
// the sample list"), "add a measurement method", "delete a measurement
// method" or "change a measurement method's File_Suffix", joined by " and ";
// empty when every point keeps its files. Live analysis reads its points from
// the folder it watches by the methods' file suffixes and lists them itself,
// so it cannot take such a change; every other setting of a method (its
// name, regions, simulator) leaves the files of every point as they are.
std::string sampleFilesChange(const ChangedSettings& changes, const InputConfig& project);

}  // namespace dorvane
