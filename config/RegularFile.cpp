#include "config/RegularFile.h"

#include <filesystem>
#include <system_error>

namespace dorvane {

std::string nonRegularFileProblem(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return {};
    if (std::filesystem::is_directory(status)) return "A folder, not a file: " + path;
    return "Not a regular file: " + path;
}

}  // namespace dorvane
