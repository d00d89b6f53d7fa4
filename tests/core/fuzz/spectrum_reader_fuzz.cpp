// libFuzzer target: feeds arbitrary bytes to the spectrum reader as a
// measured file. The first byte picks one of a few fixed parser definitions,
// so that one run reaches every layout, start mode, stop rule and time
// source; the rest of the input is the file. A SpectrumReadError is an
// accepted outcome; any other exception, a crash or a sanitizer report is a
// finding.

#include "core/SpectrumReadError.h"
#include "core/SpectrumReader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const definitions[] = {
    R"(
[data]
layout = "pairs"
start_mode = "label"
start_value = "channel counts"
[time.real]
source = "line_label"
label = "Real time"
unit = "ms"
[time.live]
source = "line_label"
label = "Live time"
)",
    R"(
[data]
layout = "count-only"
start_mode = "marker"
start_value = "$DATA:"
use_range_line = true
[time.real]
source = "marker_values"
marker = "$MEAS_TIM:"
index = 1
[time.live]
source = "marker_values"
marker = "$MEAS_TIM:"
separator = "comma"
unit = "us"
)",
    R"(
[data]
layout = "count-only"
start_mode = "immediate"
index_mode = "explicit"
separator = "comma"
channel_column = 0
counts_column = 2
end_marker = "END"
stop_on_blank = true
)",
    R"(
[data]
layout = "count-only"
start_mode = "label"
start_value = "data"
separator = "tab"
start_channel = 5
stop_on_non_numeric = false
)",
};
constexpr std::size_t definitionCount = sizeof(definitions) / sizeof(definitions[0]);

const std::vector<toml::table>& parsedDefinitions()
{
    static const std::vector<toml::table> tables = [] {
        std::vector<toml::table> result;
        for (const char* text : definitions) {
            result.push_back(toml::parse(text));
        }
        return result;
    }();
    return tables;
}

const std::string& spectrumPath()
{
    static const std::string path = "/tmp/dorvane_spectrum_reader_fuzz_" + std::to_string(::getpid()) + ".txt";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const toml::table& definition = parsedDefinitions()[bytes[0] % definitionCount];
    {
        std::ofstream out(spectrumPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        const dorvane::SpectrumData data = dorvane::SpectrumReader::readWithDefinition(spectrumPath(), definition);
        if (data.counts.size() > static_cast<std::size_t>(dorvane::SpectrumReader::maxChannel) + 1) {
            __builtin_trap();
        }
    } catch (const dorvane::SpectrumReadError&) {
    }
    return 0;
}
