// Running the bundled examples in the program writes results next to them;
// none of it may show up as a change of the repository. The result folder
// is taken from each example project the repository holds, so a project that
// moves its results elsewhere needs its ignore rule too; projects a user
// saved beside the examples are theirs, not the repository's.
#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = fs::u8path(DORVANE_SOURCE_DIR);

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// git's answer for one repository-relative path: 0 ignored, 1 not ignored,
// anything else when git cannot tell (no git, no work tree).
int checkIgnore(const std::string& relative) {
    const std::string command = "git -C " + quoted(kSourceDir.string()) + " check-ignore --no-index -q " +
                                quoted(relative) + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The files git holds under examples/, relative to the repository.
std::vector<fs::path> trackedExampleFiles() {
    const std::string command = "git -C " + quoted(kSourceDir.string()) + " ls-files -z -- examples";
    std::vector<fs::path> files;
    FILE* listing = ::popen(command.c_str(), "r");
    if (!listing) return files;
    std::string name;
    for (int c = std::fgetc(listing); c != EOF; c = std::fgetc(listing)) {
        if (c != '\0') {
            name += static_cast<char>(c);
        } else {
            files.emplace_back(name);
            name.clear();
        }
    }
    ::pclose(listing);
    return files;
}

// The result folder an example project names, relative to the repository.
std::vector<std::string> exampleResultFolders() {
    std::vector<std::string> folders;
    for (const fs::path& file : trackedExampleFiles()) {
        if (file.extension() != ".toml") continue;
        const fs::path path = kSourceDir / file;
        toml::table project;
        try {
            project = toml::parse_file(path.string());
        } catch (const toml::parse_error&) {
            continue;
        }
        const toml::node_view<toml::node> analysis =
            project["Config"]["Analysis"] ? project["Config"]["Analysis"] : project["Analysis"];
        const std::optional<std::string> resultDir = analysis["Result_dir"].value<std::string>();
        if (!resultDir || fs::path(*resultDir).is_absolute()) continue;
        const fs::path folder = (path.parent_path() / *resultDir).lexically_normal();
        folders.push_back(folder.lexically_relative(kSourceDir).generic_string());
    }
    return folders;
}

TEST(ExampleOutputs, WhatARunWritesIsIgnored) {
    if (checkIgnore("build/x") != 0) GTEST_SKIP() << "no git work tree to ask at " << kSourceDir;
    const std::vector<std::string> folders = exampleResultFolders();
    ASSERT_GE(folders.size(), 2u) << "the demo project and the map name their result folders";
    for (const std::string& folder : folders) {
        const fs::path projectFolder = fs::path(folder).parent_path();
        for (const std::string& written :
             {folder + "/Result_20240101_120000.dorv", folder + "/Result_20240101_120000_2.xlsx",
              folder + "/temp.dorv", folder + "/Map_0_X_0_Y_RBS135.xnra",
              (projectFolder / "dorvane.log").generic_string(), (projectFolder / "DepthProfiles.xlsx").generic_string()}) {
            EXPECT_EQ(checkIgnore(written), 0) << written << " would show up as a new file";
        }
    }
}

TEST(ExampleOutputs, TheExamplesThemselvesAreNotIgnored) {
    if (checkIgnore("build/x") != 0) GTEST_SKIP() << "no git work tree to ask at " << kSourceDir;
    for (const char* source : {"examples/demo/demo.toml", "examples/simnra/simnra_map.toml",
                               "examples/simnra/spectra/Map_0_X_0_Y_RBS135.txt", "examples/simnra/truth.csv"}) {
        EXPECT_EQ(checkIgnore(source), 1) << source;
    }
}

}  // namespace
