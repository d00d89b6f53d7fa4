#pragma once

// Where the update check looks for installers. The folder link and the API
// key are the user's own: they live in a file of their own in the user's
// configuration folder ("Dorvane/update.toml"), which nothing of the program
// writes, and which must be private to the user because it holds a key.
//
//   files_endpoint = "https://www.googleapis.com/drive/v3/files"   # optional
//   folder_link    = "https://drive.google.com/drive/folders/<id>?usp=sharing"
//   api_key        = "<key>"

#include <optional>
#include <string>

namespace dorvane {

struct UpdateSettings {
    std::string filesEndpoint = "https://www.googleapis.com/drive/v3/files";
    std::string folderLink;
    std::string apiKey;
};

// Reads the file. Nothing, with the reason in `problem`, when it is missing,
// not a regular file, not owned by the user, readable or writable by others,
// not valid TOML, or when its endpoint is not HTTPS (plain HTTP only to this
// machine, for tests). The reason never contains the key.
std::optional<UpdateSettings> loadUpdateSettings(const std::string& path, std::string& problem);

}  // namespace dorvane
