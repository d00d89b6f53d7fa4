#include "core/SpectrumReader.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

// Every allocation of this program is counted, so that a test can tell how
// much memory a reading holds at its peak, whatever the allocator keeps.
namespace {

std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(std::size_t size)
{
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t held = heldBytes += malloc_usable_size(memory);
    std::size_t peak = peakBytes.load();
    while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
    }
    return memory;
}

void released(void* memory) noexcept
{
    if (memory != nullptr) {
        heldBytes -= malloc_usable_size(memory);
        std::free(memory);
    }
}

} // namespace

void* operator new(std::size_t size)
{
    return counted(size);
}

void* operator new[](std::size_t size)
{
    return counted(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return counted(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return counted(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept
{
    released(memory);
}

void operator delete[](void* memory) noexcept
{
    released(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    released(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    released(memory);
}

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// Whatever the lines after the data hold, a reading holds the file's text
// and the counts, not something for each kind of line: many labelled lines
// of shapes all different ("k1 1: 2 3", "k2 1: 2 3", ...) after a spectrum
// cost no more than their text.
TEST(SpectrumReaderMemoryTest, ManyShapesOfLabelledLinesHoldNoMemoryOfTheirOwn)
{
    const fs::path folder = fs::temp_directory_path() / ("dorvane_reader_memory_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "spectrum.txt").string();
    {
        std::ofstream out(path, std::ios::binary);
        for (int channel = 0; channel < 1024; ++channel) {
            out << channel << " " << (channel * 7919) % 997 << "\n";
        }
        for (int shape = 0; shape < 300000; ++shape) {
            out << "k" << shape << " 1: 2 3\n";
        }
    }
    const std::size_t fileBytes = fs::file_size(path);
    const toml::table definition = toml::parse("[data]\nlayout = \"pairs\"\n");

    const std::size_t before = heldBytes.load();
    peakBytes = before;
    const SpectrumData data = SpectrumReader::readWithDefinition(path, definition);
    const std::size_t peakGrowth = peakBytes.load() - before;

    EXPECT_EQ(data.counts.size(), 1024u);
    // The text read once, and room to spare for the counts and the reader's own few lines.
    EXPECT_LT(peakGrowth, fileBytes + fileBytes / 2) << "file of " << fileBytes << " bytes";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace dorvane
