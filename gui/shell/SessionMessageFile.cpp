#include "gui/shell/SessionMessageFile.h"

#include "gui/shell/ApplicationSettings.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <regex>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace dorvane {

namespace {

// Fixed-width date and time first: the names sort as the sessions began.
const std::regex kSessionFileName(R"(messages-\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d+\.log)");

std::string sessionFileName(std::time_t began) {
    std::tm local{};
    localtime_r(&began, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string("messages-") + stamp + "-" + std::to_string(::getpid()) + ".log";
}

// Leaves room for one more file among the last kKept sessions' files. What
// cannot be listed or removed stays: a session's messages matter more than
// the room they take. So does the file of a session that still runs, however
// old: its program holds it (AppendingFile::hold) until it ends.
void removeOldestSessionFiles(const fs::path& folder, std::size_t kept) {
    std::vector<fs::path> sessions;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // A link is not followed, nor removed: it is none of this program's files.
        if (entry->symlink_status(error).type() != fs::file_type::regular) continue;
        const std::string name = entry->path().filename().string();
        if (std::regex_match(name, kSessionFileName)) sessions.push_back(entry->path());
    }
    if (sessions.size() < kept) return;
    std::sort(sessions.begin(), sessions.end());
    const std::size_t surplus = sessions.size() - (kept - 1);
    for (std::size_t index = 0; index < surplus; ++index) {
        if (!isHeldByAWriter(sessions[index].string())) fs::remove(sessions[index], error);
    }
}

}  // namespace

std::unique_ptr<SessionMessageFile> SessionMessageFile::beginInUserFolder() {
    std::string folder;
    try {
        folder = ApplicationSettings::folder();
    } catch (const std::exception& error) {
        return std::unique_ptr<SessionMessageFile>(new SessionMessageFile(std::string(error.what())));
    }
    return std::make_unique<SessionMessageFile>((fs::u8path(folder) / "messages").u8string(), std::time(nullptr));
}

SessionMessageFile::SessionMessageFile(const std::string& folder, std::time_t began) {
    const fs::path where = fs::u8path(folder);
    std::error_code error;
    fs::create_directories(where, error);
    if (error) {
        m_problem = "cannot create the folder " + folder + ": " + error.message();
        return;
    }
    removeOldestSessionFiles(where, kKeptSessions);
    const std::string path = (where / sessionFileName(began)).u8string();
    auto file = std::make_unique<AppendingFile>(path, AppendingFile::Opening::CreateNew);
    if (!file->problem().empty()) {
        // The name is not told: no file of that name is this session's.
        m_problem = "cannot make a message file in " + folder + ": " + file->problem();
        return;
    }
    // A file system without such locks leaves the file to the pruning of
    // later sessions, as before; the messages are kept all the same.
    file->hold();
    m_path = path;
    m_file = std::move(file);
}

SessionMessageFile::SessionMessageFile(std::string problem) : m_problem(std::move(problem)) {}

const std::string& SessionMessageFile::problem() const {
    return m_file ? m_file->problem() : m_problem;
}

void SessionMessageFile::append(const std::string& text) {
    if (m_file) m_file->append(text);
}

}  // namespace dorvane
