/*
 * Checks a cache of measured spectrum counts keyed by path and parser id. An entry is read again
 * when the file's size or modification time changes. The number of entries stays within a bound,
 * and a read that throws stores nothing. The fixture gives each test a folder of its own and a
 * reader that counts its calls and returns one count per byte, so a result's length shows which
 * version of the file was read. Counts stored under a stamp taken before the read are served only
 * while the file keeps that stamp. Files count as large only above kLargeFileBytes.
 */
#include "gui/analysis/MeasuredSpectrumCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace dorvane;

namespace {

class MeasuredSpectrumCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test's name make the folder distinct per test, and TearDown
        // removes it with everything in it.
        folder = std::filesystem::temp_directory_path() /
                 ("dorvane-spectrum-cache-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // std::ofstream truncates, so writing to an existing name replaces its content.
    std::string write(const std::string& name, const std::string& content) {
        const std::filesystem::path path = folder / name;
        std::ofstream(path) << content;
        return path.string();
    }

    // Reads one count per character, so content length tells the reads apart.
    MeasuredSpectrumCache::Reader countingReader() {
        // The parser id is ignored, and the result's length equals the file's size in bytes.
        return [this](const std::string& path, const std::string&) {
            ++reads;
            return std::vector<double>(std::filesystem::file_size(path), 1.0);
        };
    }

    std::filesystem::path folder;
    int reads = 0;
};

}  // namespace

TEST_F(MeasuredSpectrumCacheTest, UnchangedFileIsReadOnce) {
    MeasuredSpectrumCache cache;
    const std::string path = write("a.txt", "abc");
    // The second call with the same path and id is served from the cache, so reads stays at 1.
    EXPECT_EQ(cache.counts(path, "id", countingReader())->size(), 3u);
    EXPECT_EQ(cache.counts(path, "id", countingReader())->size(), 3u);
    EXPECT_EQ(reads, 1);
}

TEST_F(MeasuredSpectrumCacheTest, FileChangedOnDiskIsReadAgain) {
    MeasuredSpectrumCache cache;
    const std::string path = write("a.txt", "abc");
    cache.counts(path, "id", countingReader());
    write("a.txt", "abcdef");
    EXPECT_EQ(cache.counts(path, "id", countingReader())->size(), 6u);
    EXPECT_EQ(reads, 2);
    // The changed file replaces its own entry rather than adding a second one.
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(MeasuredSpectrumCacheTest, FileWithSameSizeButNewTimeIsReadAgain) {
    MeasuredSpectrumCache cache;
    const std::string path = write("a.txt", "abc");
    cache.counts(path, "id", countingReader());
    const auto stamp = std::filesystem::last_write_time(path);
    write("a.txt", "xyz");
    // Both contents are 3 bytes, so only the time differs. Setting it 5 seconds later keeps the
    // two writes from sharing one time stamp.
    std::filesystem::last_write_time(path, stamp + std::chrono::seconds(5));
    cache.counts(path, "id", countingReader());
    EXPECT_EQ(reads, 2);
}

TEST_F(MeasuredSpectrumCacheTest, ParserIdIsPartOfTheKey) {
    MeasuredSpectrumCache cache;
    const std::string path = write("a.txt", "abc");
    cache.counts(path, "one", countingReader());
    cache.counts(path, "two", countingReader());
    EXPECT_EQ(reads, 2);
    // The key joins path and parser id with a vertical bar.
    EXPECT_EQ(MeasuredSpectrumCache::key("p", "id"), "p|id");
}

TEST_F(MeasuredSpectrumCacheTest, BoundIsKeptAndFailedReadsStoreNothing) {
    MeasuredSpectrumCache cache(2);
    for (const char* name : {"a", "b", "c"}) cache.counts(write(name, "x"), "id", countingReader());
    // With a bound of 2, three files leave two entries; which one went is not checked.
    EXPECT_EQ(cache.size(), 2u);

    const auto failing = [](const std::string&, const std::string&) -> std::vector<double> {
        throw std::runtime_error("unreadable");
    };
    // The reader's exception passes out of counts unchanged, and the entry count stays 2.
    EXPECT_THROW(cache.counts(write("d", "x"), "id", failing), std::runtime_error);
    EXPECT_EQ(cache.size(), 2u);
}

// Counts read aside arrive later: they are stored under the file's stamp taken
// before the read, and served only while the file keeps it.
TEST_F(MeasuredSpectrumCacheTest, CountsStoredUnderAStampServeOnlyThatVersion) {
    MeasuredSpectrumCache cache;
    const std::string path = write("a.txt", "abc");
    const MeasuredSpectrumCache::FileStamp before = MeasuredSpectrumCache::stampOf(path);
    ASSERT_TRUE(before.known);
    EXPECT_EQ(before.size, 3u);
    // Before store, nothing is cached for this path and id.
    EXPECT_FALSE(cache.cached(path, "id", before));
    // The stamp passed is the one taken before the read, as a read made on another thread would
    // pass it.
    cache.store(path, "id", std::make_shared<const std::vector<double>>(std::vector<double>{1.0, 2.0}), before);
    const MeasuredSpectrumCache::Counts hit = cache.cached(path, "id", MeasuredSpectrumCache::stampOf(path));
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (std::vector<double>{1.0, 2.0}));
    EXPECT_FALSE(cache.cached(path, "other", before));

    write("a.txt", "abcd");
    // The file grew from 3 to 4 bytes, so its new stamp no longer matches the stored one.
    EXPECT_FALSE(cache.cached(path, "id", MeasuredSpectrumCache::stampOf(path)));
    const std::string missing = (folder / "missing").string();
    // A file that does not exist gets a stamp that matches no entry.
    EXPECT_FALSE(cache.cached(missing, "id", MeasuredSpectrumCache::stampOf(missing)));
}

TEST_F(MeasuredSpectrumCacheTest, OnlyFilesAboveTheBoundAreLarge) {
    const std::string path = write("large.txt", "");
    // A file of exactly kLargeFileBytes is not large; one byte more is.
    std::filesystem::resize_file(path, MeasuredSpectrumCache::kLargeFileBytes);
    EXPECT_FALSE(MeasuredSpectrumCache::stampOf(path).isLarge());
    std::filesystem::resize_file(path, MeasuredSpectrumCache::kLargeFileBytes + 1);
    EXPECT_TRUE(MeasuredSpectrumCache::stampOf(path).isLarge());
    // A missing file's stamp is not large.
    EXPECT_FALSE(MeasuredSpectrumCache::stampOf((folder / "missing").string()).isLarge());
}
