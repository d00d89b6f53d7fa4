#pragma once

#include <string>

namespace dorvane {

// Replaces the file at `path` with `content` so that the file is either the
// old one or the complete new one, never a half-written mix: the text goes to
// a temporary file in the same folder, which is renamed over the target once
// it is written completely. A path that is a symbolic link writes the file
// the link points to and keeps the link. Returns an empty string on success,
// otherwise the reason of the failure (the temporary file is removed then).
std::string writeFileAtomically(const std::string& path, const std::string& content);

}  // namespace dorvane
