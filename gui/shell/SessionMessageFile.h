#pragma once

#include "config/AppendingFile.h"

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

namespace dorvane {

// The file that keeps everything the program writes to standard output and
// standard error in one session (one run of the program), where the
// window's Message view shows only the newest lines. Each session writes a
// file of its own, so that two programs open at once never mix their lines
// or empty each other's file: "messages-<date>_<time>-<process>.log", after
// the local time the session began, in a folder that keeps the files of the
// last kKeptSessions sessions. The oldest go when a new session begins.
//
// The file is made new: a name that is taken, by a file or a link planted
// there, is refused, and nothing is written through a link.
class SessionMessageFile {
public:
    static constexpr std::size_t kKeptSessions = 20;

    // A session's file in the folder "messages" beside the preferences.
    static std::unique_ptr<SessionMessageFile> beginInUserFolder();

    // Makes `folder` when it is missing, removes the oldest session files in
    // it until, with the new one, kKeptSessions remain, and makes the new one
    // named after `began`, held as in use until this session ends. Only
    // regular files named as sessions' files are counted, and only those of
    // sessions that ended are removed: a session that still runs holds its
    // file (so the folder may keep more than kKeptSessions).
    SessionMessageFile(const std::string& folder, std::time_t began);

    SessionMessageFile(const SessionMessageFile&) = delete;
    SessionMessageFile& operator=(const SessionMessageFile&) = delete;

    // The session's file; empty when it could not be made.
    const std::string& path() const { return m_path; }
    // Empty while the file takes text; otherwise why it takes no more.
    const std::string& problem() const;

    // Adds `text` at the end of the file. After a failure nothing more is
    // written, and problem() tells why.
    void append(const std::string& text);

private:
    explicit SessionMessageFile(std::string problem);

    std::string m_path;
    std::string m_problem;  // when there is no file
    std::unique_ptr<AppendingFile> m_file;
};

}  // namespace dorvane
