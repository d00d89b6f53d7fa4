#pragma once

#include <string>

namespace dorvane {

// A file that text is added to at its end, kept open for many additions (a
// log that grows while the program runs). Like AtomicFile it never writes
// through a symbolic link and refuses a read-only file and what is not a
// regular file (a FIFO would block the writer); the checks are made on the
// opened file, so nothing can be swapped in between. It shares AtomicFile's
// checks and writing, beside which it is built.
class AppendingFile {
public:
    enum class Opening {
        AppendOrCreate,  // adds to the file at the path, made when missing
        CreateNew        // makes the file; a name already taken, a link too, is refused
    };

    AppendingFile(std::string path, Opening opening);
    ~AppendingFile();
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

    const std::string& path() const { return m_path; }
    // Empty while the file can be written.
    const std::string& problem() const { return m_problem; }

    // Adds all of `text` at the end of the file, also when another writer
    // added to it in the meantime. Empty on success, otherwise the reason (a
    // full disk says so); after a failure the file takes nothing more.
    std::string append(const std::string& text);
    // Closes the file: empty when it was opened and every addition and the
    // closing succeeded, otherwise the first failure's reason (some file
    // systems report a failed write only when the file is closed).
    std::string close();

    // Marks the opened file as in use by this writer until the file is
    // closed or the process ends, however it ends: isHeldByAWriter tells so
    // to every other opening, in this process or another. A lock of the
    // opened file, not a process number that another process may take over.
    // Empty on success, otherwise why the file could not be marked.
    std::string hold();

private:
    std::string m_path;
    int m_descriptor = -1;
    std::string m_problem;
};

// Whether a writer holds the file at path (AppendingFile::hold). A file that
// cannot be opened to ask counts as held: what is not known to be free is
// left alone.
bool isHeldByAWriter(const std::string& path);

}  // namespace dorvane
