// The libraries are layered; a header may only be included from its own
// layer or from one above it in this list, never from one below:
//   config  <-  engine (species tables, Vorn)  <-  platform stand-ins  <-  core  <-  gui
// Qt headers are allowed only inside gui/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Rank of the layer a repository-relative path belongs to; nothing for files
// outside the layered libraries (tests, benchmarks, examples).
std::optional<int> layerOf(const std::string& path) {
    auto startsWith = [&](const char* prefix) { return path.rfind(prefix, 0) == 0; };
    if (startsWith("config/")) return 0;
    if (startsWith("core/species/") || startsWith("core/vorn/")) return 1;
    if (startsWith("platform/")) return 2;
    if (startsWith("core/")) return 3;
    if (startsWith("gui/")) return 4;
    return std::nullopt;
}

const char* layerName(int rank) {
    static const char* names[] = {"config", "engine", "platform", "core", "gui"};
    return names[rank];
}

struct Violation {
    std::string file;
    int line;
    std::string included;
};

std::vector<Violation> findViolations(const fs::path& root) {
    static const std::regex projectInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex qtInclude(R"(^\s*#\s*include\s*<(Q[A-Za-z]+|qwt[a-z_]*\.h|Qt[A-Za-z]+/)[^>]*>)");
    std::vector<Violation> found;
    for (const char* top : {"config", "core", "platform", "gui"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& item : fs::recursive_directory_iterator(root / top)) {
            const auto ext = item.path().extension();
            if (!item.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
            const std::string relative = fs::relative(item.path(), root).generic_string();
            const auto ownLayer = layerOf(relative);
            if (!ownLayer) continue;
            std::ifstream in(item.path());
            std::string text;
            int lineNumber = 0;
            while (std::getline(in, text)) {
                ++lineNumber;
                std::smatch match;
                if (std::regex_search(text, match, projectInclude)) {
                    const auto includedLayer = layerOf(match[1].str());
                    if (includedLayer && *includedLayer > *ownLayer)
                        found.push_back({relative, lineNumber, match[1].str() + " (" + layerName(*includedLayer) + ")"});
                } else if (*ownLayer < 4 && std::regex_search(text, match, qtInclude)) {
                    found.push_back({relative, lineNumber, match[0].str() + " (Qt outside gui/)"});
                }
            }
        }
    }
    return found;
}

}  // namespace

TEST(Layering, NoFileIncludesAHeaderOfAHigherLayer) {
    const auto violations = findViolations(DORVANE_SOURCE_DIR);
    for (const auto& v : violations) ADD_FAILURE() << v.file << ":" << v.line << " includes " << v.included;
    EXPECT_TRUE(violations.empty());
}

TEST(Layering, TheCheckSeesAnUpwardInclude) {
    const fs::path scratch = fs::temp_directory_path() / ("dorvane-layering-check-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "core/vorn");
    fs::create_directories(scratch / "config");
    std::ofstream(scratch / "core/vorn/Upward.cpp") << "#include \"core/LayerModel.h\"\n#include \"config/InputConfig.h\"\n";
    std::ofstream(scratch / "config/Qt.h") << "#include <QString>\n";
    const auto violations = findViolations(scratch);
    fs::remove_all(scratch);
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_EQ(violations[0].file == "config/Qt.h" ? violations[1].file : violations[0].file, "core/vorn/Upward.cpp");
}
