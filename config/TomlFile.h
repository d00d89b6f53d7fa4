#pragma once

#include <toml++/toml.h>

#include <string>

namespace dorvane {

// toml::parse_file read through RegularFile: the TOML document in the regular
// file at path. A FIFO, a device or a folder is refused at once instead of
// blocking or misreading. Every failure is a toml::parse_error whose source
// names the path, as toml::parse_file's own: a file that cannot be opened
// gives toml++'s "File could not be opened for reading", a file refused by
// the check the check's reason (config/FileReadError.h).
toml::table parseTomlFile(const std::string& path);

// The text of that file, failing as parseTomlFile does, for a reader that
// parses it its own way.
std::string readTomlFileText(const std::string& path);

}  // namespace dorvane
