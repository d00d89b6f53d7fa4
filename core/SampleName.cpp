#include "core/SampleName.h"

#include <cctype>

#include "core/CoreError.h"

namespace dorvane {

namespace {

void refuse(const std::string& sample, const char* reason) {
    throw CoreError(("Sample name '" + sample + "' refused: " + reason).c_str());
}

}  // namespace

void checkSampleName(const std::string& sample) {
    if (sample.empty()) refuse(sample, "it is empty");
    if (sample.find_first_of("/\\") != std::string::npos) refuse(sample, "it contains a path separator");
    // A drive prefix makes a Windows path absolute (or relative to another folder).
    if (sample.size() >= 2 && std::isalpha(static_cast<unsigned char>(sample[0])) && sample[1] == ':') {
        refuse(sample, "it is an absolute path");
    }
    if (sample.find("..") != std::string::npos) refuse(sample, "it contains \"..\"");
}

}  // namespace dorvane
