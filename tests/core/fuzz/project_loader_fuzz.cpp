// libFuzzer target: feeds arbitrary bytes to the project loader as a project
// file, then runs the precheck. Both report every problem as a diagnostic, so
// any exception, crash or sanitizer report is a finding.

#include "config/InputConfig.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const std::string& projectPath() {
    static const std::string path = "/tmp/dorvane_project_loader_fuzz_" + std::to_string(::getpid()) + ".toml";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The loader prints its report; millions of them would only slow the run.
    std::cout.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    {
        std::ofstream out(projectPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    dorvane::InputConfig config;
    config.loadConfig(projectPath());
    config.precheck();
    return 0;
}
