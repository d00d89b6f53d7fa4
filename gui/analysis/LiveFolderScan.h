#pragma once

// Reading a watched folder for live analysis. A sample is a base name B for
// which the folder holds B + "_" + suffix for every method's suffix; it is
// ready for a fit once all of its files stopped changing. The scan reads the
// folder and every sample file's stamp, so it runs away from the GUI thread.

#include "gui/analysis/RunPlanning.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace dorvane {

struct LiveSample {
    std::string name;
    std::vector<LiveFileStability::FileState> stamps;  // one per suffix, in suffix order
    bool settled = false;                              // every file unchanged since the previous scan
};

struct LiveFolderScan {
    bool folderFound = false;
    std::vector<LiveSample> samples;  // sorted by name
};

// Size and modification time of one file (size -1 when it is gone).
using LiveFileStampSource = std::function<LiveFileStability::FileState(const QString& path)>;
LiveFileStability::FileState liveFileStamp(const QString& path);

// The sample names of the folder, sorted; folderFound tells a missing folder
// from an empty one. Names match the suffixes exactly (letter case included).
std::vector<std::string> listLiveSamples(const QString& folder, const std::vector<std::string>& suffixes,
                                         bool& folderFound);

// Lists the folder, takes every sample file's stamp from `stampOf` and lets
// `stability` compare them with the previous scan's. One scan at a time may
// use a stability record.
LiveFolderScan scanLiveFolder(const QString& folder, const std::vector<std::string>& suffixes,
                              const LiveFileStampSource& stampOf, LiveFileStability& stability);

}  // namespace dorvane
