#include "gui/analysis/LiveFolderScan.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <set>

namespace dorvane {

LiveFileStability::FileState liveFileStamp(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

std::vector<std::string> listLiveSamples(const QString& folder, const std::vector<std::string>& suffixes,
                                         bool& folderFound) {
    const QDir dir(folder);
    folderFound = !folder.isEmpty() && dir.exists();
    if (!folderFound) return {};
    std::map<std::string, std::set<std::string>> suffixesByBase;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted)) {
        const std::string name = entry.toStdString();
        for (const std::string& suffix : suffixes) {
            const std::string tail = "_" + suffix;
            if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
                suffixesByBase[name.substr(0, name.size() - tail.size())].insert(suffix);
            }
        }
    }
    // Sorted by name: every poll must list the same folder the same way.
    std::vector<std::string> names;
    for (const auto& [base, found] : suffixesByBase) {
        if (found.size() == suffixes.size()) names.push_back(base);
    }
    return names;
}

LiveFolderScan scanLiveFolder(const QString& folder, const std::vector<std::string>& suffixes,
                              const LiveFileStampSource& stampOf, LiveFileStability& stability) {
    LiveFolderScan scan;
    const std::vector<std::string> names = listLiveSamples(folder, suffixes, scan.folderFound);
    if (!scan.folderFound) return scan;
    const QDir dir(folder);
    std::map<std::string, LiveFileStability::FileState> files;
    scan.samples.reserve(names.size());
    for (const std::string& name : names) {
        LiveSample sample{name, {}, false};
        for (const std::string& suffix : suffixes) {
            const std::string file = name + "_" + suffix;
            sample.stamps.push_back(stampOf(dir.filePath(QString::fromStdString(file))));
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
