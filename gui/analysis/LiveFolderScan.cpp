#include "gui/analysis/LiveFolderScan.h"

#include "gui/analysis/SampleFileSets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include <sys/stat.h>

namespace dorvane {

// The modification time as the file system keeps it, in nanoseconds since
// the epoch, with the size from the same look-up. QFileInfo would hand the
// time over in local time: that conversion reads the C library's time-zone
// state, which the GUI thread's file dialogs read at the same time under a
// lock of the library's own that thread checkers cannot see. The poll runs
// off the GUI thread, so it takes no local time at all.
LiveFileStability::FileState liveFileStamp(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    return {static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

LiveFolderListing listLiveFolder(const QString& folder) {
    namespace fs = std::filesystem;
    LiveFolderListing listing;
    if (folder.isEmpty()) return listing;
    const fs::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A file where the folder was is no folder either.
    if (status.type() == fs::file_type::not_found || (!error && status.type() != fs::file_type::directory)) {
        return listing;
    }
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.front() == '.') continue;  // hidden
        // The types the listing itself gives: no file is looked up on its own.
        std::error_code typeError;
        if (!entry->is_symlink(typeError) && entry->is_regular_file(typeError)) listing.files.push_back(name);
    }
    if (error == std::errc::no_such_file_or_directory) return {};  // removed while it was read
    if (error) {
        // A folder that exists but cannot be read must not read as empty: the
        // sample list would be emptied.
        listing.state = LiveFolderListing::State::Unreadable;
        listing.error = error.message();
        listing.files.clear();
        return listing;
    }
    listing.state = LiveFolderListing::State::Read;
    return listing;
}

LiveSampleNames findLiveSamples(const std::vector<std::string>& files, const std::vector<std::string>& suffixes) {
    // A sample still missing a file is waiting for it, not left out.
    SampleFileSets sets = groupSampleFiles(files, suffixes);
    LiveSampleNames found;
    found.names = std::move(sets.complete);
    found.leftOut.filesNotUtf8 = sets.filesNotUtf8;
    found.leftOut.refusals = std::move(sets.refusals);
    return found;
}

std::vector<std::string> leftOutFileMessages(const LiveLeftOutFiles& told, const LiveLeftOutFiles& now) {
    std::vector<std::string> messages;
    if (now.filesNotUtf8 != told.filesNotUtf8 && now.filesNotUtf8 > 0) {
        messages.push_back(now.filesNotUtf8 == 1
                               ? std::string("1 spectrum file of the live folder is left out: its name is not valid UTF-8.")
                               : std::to_string(now.filesNotUtf8) +
                                     " spectrum files of the live folder are left out: their names are not valid UTF-8.");
    }
    for (const std::string& refusal : now.refusals) {
        if (!std::binary_search(told.refusals.begin(), told.refusals.end(), refusal)) {
            messages.push_back(refusedSampleMessage(refusal));
        }
    }
    return messages;
}

void leaveOutDeletedPoints(std::vector<LiveSample>& samples, DeletedLivePoints& deleted) {
    if (deleted.empty()) return;
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [&deleted](const LiveSample& sample) {
                                     const auto found = deleted.find(sample.name);
                                     if (found == deleted.end()) return false;
                                     if (found->second == sample.stamps) return true;
                                     deleted.erase(found);
                                     return false;
                                 }),
                  samples.end());
}

LiveFolderScan scanLiveFolder(const QString& folder, const std::vector<std::string>& suffixes,
                              const LiveFolderLister& lister, const LiveFileStampSource& stampOf,
                              LiveFileStability& stability) {
    LiveFolderScan scan;
    LiveFolderListing listing = lister(folder);
    scan.folder = listing.state;
    scan.readError = std::move(listing.error);
    if (scan.folder != LiveFolderListing::State::Read) return scan;
    LiveSampleNames found = findLiveSamples(listing.files, suffixes);
    scan.leftOut = std::move(found.leftOut);
    const std::vector<std::string>& names = found.names;
    const QDir dir(folder);
    std::map<std::string, LiveFileStability::FileState> files;
    scan.samples.reserve(names.size());
    for (const std::string& name : names) {
        LiveSample sample{name, {}, false};
        for (const std::string& suffix : suffixes) {
            const std::string file = name + "_" + suffix;
            sample.stamps.push_back(stampOf(dir.filePath(QFile::decodeName(QByteArray::fromStdString(file)))));
            files.emplace(file, sample.stamps.back());
        }
        scan.samples.push_back(std::move(sample));
    }
    stability.observe(files);
    for (LiveSample& sample : scan.samples) {
        sample.settled = std::all_of(suffixes.begin(), suffixes.end(), [&](const std::string& suffix) {
            return stability.isStable(sample.name + "_" + suffix);
        });
    }
    return scan;
}

}  // namespace dorvane
