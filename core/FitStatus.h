#pragma once

#include <cstdint>
#include <string>

namespace dorvane {

// The fit state of one sample point. The numeric values and the texts are
// part of stored results files and project files.
enum class FitStatus : std::int32_t {
    InQueue = 0,
    Running = 1,
    Finished = 2,
    Aborted = 3,
    Error = 4,
};

// The written form of a status; a value outside the enumeration reads as
// "Running", the state of a fit that has not ended.
inline const char* fitStatusText(FitStatus status) {
    switch (status) {
        case FitStatus::InQueue: return "InQueue";
        case FitStatus::Running: return "Running";
        case FitStatus::Finished: return "Finished";
        case FitStatus::Aborted: return "Aborted";
        case FitStatus::Error: return "Error";
    }
    return "Running";
}

// Whether a fit in this state has ended: it finished, failed or was cut off.
inline bool fitHasEnded(FitStatus status) {
    return status == FitStatus::Finished || status == FitStatus::Error || status == FitStatus::Aborted;
}

// The status a written text names; an unknown text reads as Running, like a
// fit that has not ended.
inline FitStatus fitStatusFromText(const std::string& text) {
    if (text == "Finished") return FitStatus::Finished;
    if (text == "Error") return FitStatus::Error;
    if (text == "Aborted") return FitStatus::Aborted;
    if (text == "InQueue") return FitStatus::InQueue;
    return FitStatus::Running;
}

}  // namespace dorvane
