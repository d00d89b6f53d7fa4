#include "core/SpectrumReader.h"

#include "core/SpectrumReadError.h"
#include "tests/core/SpectrumFileParts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using testing::BuiltSpectrumFile;

// Lab files assembled from parts read as they were built: header lines of
// any shape stay header, the data are read in every layout, sections and
// footers after them are another part of the file, and no line end, byte
// order mark or separator changes a count or a time. Where the parts make a
// file truly ambiguous, it is refused naming the line.
TEST(SpectrumReaderConstructionTest, FilesBuiltFromPartsReadAsBuilt)
{
    const fs::path folder = fs::temp_directory_path() / ("dorvane_built_spectra_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "spectrum.txt").string();
    const std::vector<BuiltSpectrumFile> files = testing::spectrum_parts::builtSpectrumFiles();
    ASSERT_GT(files.size(), 2000u);
    std::set<std::string> names;
    for (const BuiltSpectrumFile& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(names.insert(file.name).second) << "built twice";
        // A new file each time: a file cut to nothing and written again is flushed at once on some file systems.
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << file.content;
        std::string error;
        SpectrumData data;
        try {
            data = SpectrumReader::readWithDefinition(path, toml::parse(file.definition));
        } catch (const SpectrumReadError& e) {
            error = e.what();
        }
        std::string expected = file.error;
        if (!expected.empty()) {
            expected.replace(expected.find("{}"), 2, path);
        }
        EXPECT_EQ(error, expected);
        if (!error.empty() || !expected.empty()) {
            continue;
        }
        EXPECT_EQ(data.counts, file.counts);
        EXPECT_EQ(data.realTime, file.realTime);
        EXPECT_EQ(data.liveTime, file.liveTime);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace dorvane
