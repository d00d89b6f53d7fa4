#include "gui/shell/UpdateSettings.h"

#include <toml++/toml.h>

#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isAllowedEndpoint(const std::string& url) {
    if (startsWith(url, "https://")) return true;
    return startsWith(url, "http://127.0.0.1:") || startsWith(url, "http://127.0.0.1/") || startsWith(url, "http://localhost:") ||
           startsWith(url, "http://localhost/");
}

}  // namespace

std::optional<UpdateSettings> loadUpdateSettings(const std::string& path, std::string& problem) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        problem = "No update settings file: " + path;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = "The update settings are not a regular file: " + path;
        return std::nullopt;
    }
    if (info.st_uid != ::getuid()) {
        problem = "The update settings file belongs to another user: " + path;
        return std::nullopt;
    }
    if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        problem = "The update settings file holds a key and must be private to its owner (chmod 600): " + path;
        return std::nullopt;
    }
    toml::table table;
    try {
        table = toml::parse_file(path);
    } catch (const toml::parse_error& error) {
        problem = "The update settings file is not valid TOML: " + path + " (line " +
                  std::to_string(error.source().begin.line) + ")";
        return std::nullopt;
    }
    UpdateSettings settings;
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
