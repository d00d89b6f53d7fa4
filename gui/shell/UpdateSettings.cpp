/*
 * Loads the update settings from a TOML file after checking the opened file itself: it must be a
 * regular file, owned by the current user, with no group or other permission bits. Read and parse
 * failures become a sentence in problem that names the path, never the content. The endpoint is
 * accepted only as HTTPS, or as plain HTTP to this machine.
 */
#include "gui/shell/UpdateSettings.h"

#include "config/FileReadError.h"
#include "config/RegularFile.h"

#include <toml++/toml.h>

#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {

namespace {

// An rfind that starts at 0 can match only at the beginning, so this is a prefix test.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isAllowedEndpoint(const std::string& url) {
    if (startsWith(url, "https://")) return true;
    return startsWith(url, "http://127.0.0.1:") || startsWith(url, "http://127.0.0.1/") || startsWith(url, "http://localhost:") ||
           startsWith(url, "http://localhost/");
}

}  // namespace

std::optional<UpdateSettings> loadUpdateSettings(const std::string& path, std::string& problem) {
    // The owner and permissions are those of the opened file, and the text is
    // read from it: nothing can be swapped in between. A link is refused, as
    // it could lead to a file of another user.
    toml::table table;
    try {
        RegularFile file(path, RegularFile::Links::Refuse);
        if (file.ownerId() != ::getuid()) {
            problem = "The update settings file belongs to another user: " + path;
            return std::nullopt;
        }
        // Any group or other bit refuses the file: mode 0640 fails on S_IRGRP, while 0600 passes.
        if (file.permissionBits() & (S_IRWXG | S_IRWXO)) {
            problem = "The update settings file holds a key and must be private to its owner (chmod 600): " + path;
            return std::nullopt;
        }
        table = toml::parse(file.readAll(), path);
    } catch (const FileReadError& error) {
        switch (error.reason()) {
            case FileReadError::Reason::Missing:
                problem = "No update settings file: " + path;
                break;
            case FileReadError::Reason::NotRegular:
                problem = "The update settings are not a regular file: " + path;
                break;
            default:
                problem = error.what();
                break;
        }
        return std::nullopt;
    } catch (const toml::parse_error& error) {
        // Only the line number is given, never the file's text, so the key cannot reach the
        // message.
        problem = "The update settings file is not valid TOML: " + path + " (line " +
                  std::to_string(error.source().begin.line) + ")";
        return std::nullopt;
    }
    UpdateSettings settings;
    // A missing entry keeps the default endpoint, and the folder link and key default to empty.
    settings.filesEndpoint = table["files_endpoint"].value_or(settings.filesEndpoint);
    settings.folderLink = table["folder_link"].value_or(std::string());
    settings.apiKey = table["api_key"].value_or(std::string());
    if (!isAllowedEndpoint(settings.filesEndpoint)) {
        problem = "The update endpoint must use HTTPS: " + settings.filesEndpoint;
        return std::nullopt;
    }
    return settings;
}

}  // namespace dorvane
