/*
 * Reads a TOML file's text through the regular-file check and parses it, turning every read
 * failure into a toml::parse_error that names the path.
 */
#include "config/TomlFile.h"

#include "config/FileReadError.h"
#include "config/RegularFile.h"

#include <memory>

namespace dorvane {

toml::table parseTomlFile(const std::string& path) { return toml::parse(readTomlFileText(path), path); }

std::string readTomlFileText(const std::string& path) {
    try {
        return readRegularFile(path);
    } catch (const FileReadError& error) {
        // A missing or unopenable file gets toml++'s own message; every other refusal keeps the
        // check's reason text.
        const bool unopened = error.reason() == FileReadError::Reason::Missing ||
                              error.reason() == FileReadError::Reason::CannotOpen;
        throw toml::parse_error(unopened ? "File could not be opened for reading" : error.what(),
                                toml::source_position{}, std::make_shared<const std::string>(path));
    }
}

}  // namespace dorvane
