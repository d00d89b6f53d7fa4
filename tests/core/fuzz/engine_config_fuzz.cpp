// libFuzzer target: feeds arbitrary bytes to the engine's configuration
// reader as a configuration file. A std::runtime_error (a TOML parse error or
// a section that fails its checks) is an accepted outcome; any other
// exception, a crash or a sanitizer report is a finding.

#include "config/ValidationReport.h"
#include "core/vorn/Config.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

const std::string& configPath() {
    static const std::string path = "/tmp/dorvane_engine_config_fuzz_" + std::to_string(::getpid()) + ".toml";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    {
        std::ofstream out(configPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    dorvane::ValidationReport warnings;
    try {
        const vorn::Config config = vorn::Config::loadFromFile(configPath(), warnings);
        // What was read must also be writable as text.
        (void)config.toFileText();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
