#pragma once

// Reading a watched folder for live analysis. A sample is a base name B for
// which the folder holds B + "_" + suffix for every method's suffix; it is
// ready for a fit once all of its files stopped changing. The scan reads the
// folder and every sample file's stamp, so it runs away from the GUI thread.

#include "gui/analysis/RunPlanning.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dorvane {

// One reading of the folder: the names of its regular files, neither links
// nor hidden, as the bytes the file system holds (a name that is not UTF-8
// would be changed by decoding it).
struct LiveFolderListing {
    enum class State { Read, Missing, Unreadable };
    State state = State::Missing;
    std::string error;  // why an existing folder could not be read
    std::vector<std::string> files;
};
using LiveFolderLister = std::function<LiveFolderListing(const QString& folder)>;
LiveFolderListing listLiveFolder(const QString& folder);

// The files of a listing that are left out, so that the user can be told:
// files of a method whose names are not UTF-8, and one refusal per sample
// name whose characters cannot be kept.
struct LiveLeftOutFiles {
    std::size_t filesNotUtf8 = 0;
    std::vector<std::string> refusals;  // sorted
};

// The lines that tell of what `now` leaves out and `told` did not: the number
// of files whose names are not UTF-8 when it changed (and is not 0), and each
// refusal not told before.
std::vector<std::string> leftOutFileMessages(const LiveLeftOutFiles& told, const LiveLeftOutFiles& now);

struct LiveSampleNames {
    std::vector<std::string> names;  // sorted
    LiveLeftOutFiles leftOut;
};
// Names match the suffixes exactly (letter case included).
LiveSampleNames findLiveSamples(const std::vector<std::string>& files, const std::vector<std::string>& suffixes);

struct LiveSample {
    std::string name;
    std::vector<LiveFileStability::FileState> stamps;  // one per suffix, in suffix order
    bool settled = false;                              // every file unchanged since the previous scan
};

struct LiveFolderScan {
    LiveFolderListing::State folder = LiveFolderListing::State::Missing;
    std::string readError;
    std::vector<LiveSample> samples;  // sorted by name
    LiveLeftOutFiles leftOut;
};

// The points the user deleted from a live session's list, each with the
// stamps of its files (in suffix order) as the list showed them then.
using DeletedLivePoints = std::map<std::string, std::vector<LiveFileStability::FileState>>;

// Takes out of `samples` every deleted point whose files still carry the
// stamps they had when it was deleted. A deleted point whose files changed
// since is a new measurement: it stays in `samples`, and its deletion is
// forgotten.
void leaveOutDeletedPoints(std::vector<LiveSample>& samples, DeletedLivePoints& deleted);

// Size and modification time of one file (size -1 when it is gone).
using LiveFileStampSource = std::function<LiveFileStability::FileState(const QString& path)>;
LiveFileStability::FileState liveFileStamp(const QString& path);

// Lists the folder with `lister`, takes every sample file's stamp from
// `stampOf` and lets `stability` compare them with the previous scan's. One
// scan at a time may use a stability record.
LiveFolderScan scanLiveFolder(const QString& folder, const std::vector<std::string>& suffixes,
                              const LiveFolderLister& lister, const LiveFileStampSource& stampOf,
                              LiveFileStability& stability);

}  // namespace dorvane
