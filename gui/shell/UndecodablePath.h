#pragma once
// Paths that Qt cannot hold. On Linux a file name is any sequence of bytes;
// Qt decodes it as UTF-8 and turns the bytes of an invalid sequence into
// U+FFFD for good, so a path through such a folder (a name written by an old
// Latin-1 system, say) names nothing once it is a QString.

#include <QString>

namespace dorvane {

// Whether the path, as Qt decoded it from the file system or a command line,
// runs through an existing folder or file whose name is not valid UTF-8 text.
// Only a path that does not exist as written is examined.
bool passesUndecodableName(const QString& path);

}  // namespace dorvane
