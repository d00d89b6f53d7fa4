#pragma once

#include <stdexcept>
#include <string>

namespace dorvane {

// Why a file could not be read through RegularFile. The reason lets a reader
// keep its own wording for the cases its users know (a missing spectrum, a
// file over its size limit); what() is a complete sentence naming the path.
class FileReadError : public std::runtime_error {
public:
    enum class Reason {
        Missing,     // nothing at the path (or a folder on the way is missing)
        CannotOpen,  // there, but not opened: permissions, too many open files, ...
        NotRegular,  // a folder, FIFO, device or socket, or a link where links are refused
        TooLarge,    // more bytes than the reader accepts
        ReadFailed   // an error while reading the opened file
    };

    FileReadError(Reason reason, const std::string& message) : std::runtime_error(message), m_reason(reason) {}

    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

}  // namespace dorvane
