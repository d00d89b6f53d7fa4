#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/StateFileFailure.h"

namespace dorvane {

class InputConfig;

// The simulator state files one fitted point was to write into the result
// folder (Analysis.Export_states): how many were written, and those that were
// not, each with its reason. Both empty for a point that was not fitted.
struct StateFileExport {
    std::size_t written = 0;
    std::vector<StateFileFailure> failures;
};

// The folder the fits of a project write their state files to: its
// Analysis.Result_dir when Analysis.Export_states asks for state files,
// nothing when it does not.
std::optional<std::string> stateFileFolder(const InputConfig& config);

// Why `folder` can be no folder of state files as things stand, without
// making anything: its name is taken by anything but a folder (a file, a
// link that leads nowhere). Empty when it is a folder or can be made; says
// it as createStateFileFolder does, naming the folder.
std::string stateFileFolderInTheWay(const std::string& folder);

// Creates `folder` with the folders above it that are missing, so that the
// first fit to end finds it. A name that is taken by anything but a folder
// (a file, a link that leads nowhere) is not replaced and nothing is created
// where a link points. Empty when the folder is there, otherwise why it
// cannot be made, naming the folder.
std::string createStateFileFolder(const std::string& folder);

// True when no point failed to write a state file it was to write.
bool allStateFilesWritten(const std::vector<StateFileExport>& exports);

// The closing line of a run over the state files of its points:
// "State files written to <folder>: <count>." or "State files not written:
// <failed> of <count> (<reasonsAre>)." where `reasonsAre` says where the
// door names each, as "the reasons are above". Empty when no point was to
// write any.
std::string stateFileSummary(const std::vector<StateFileExport>& exports, const std::string& folder,
                             const std::string& reasonsAre);

// The state files not written, one line each: "<point>, <method>: <reason>".
// `samples` names the points of `exports`, in the same order.
std::vector<std::string> stateFileFailureLines(const std::vector<StateFileExport>& exports,
                                               const std::vector<std::string>& samples);

}  // namespace dorvane
