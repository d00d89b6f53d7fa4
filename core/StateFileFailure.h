#pragma once

#include <string>

namespace dorvane {

// A simulator state file that a state export did not write, and why.
struct StateFileFailure {
    std::string method;
    std::string path;
    // A phrase that follows the method's name: "the Dummy simulator writes no
    // state files", or what kept the file from being written.
    std::string reason;
};

}  // namespace dorvane
