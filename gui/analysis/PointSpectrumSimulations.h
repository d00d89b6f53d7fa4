#pragma once

#include "core/ResultEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane {

// Which fitted point's simulated spectra the window works out for its
// spectrum viewer, off the window's thread and one point at a time. A
// project file keeps no spectra, and an abort or a cleared cache leaves a
// result without them: whether a point's spectra are made follows from its
// result alone (its status and values), never from how the store came by it.
// A calculation that failed is not tried again for the same values, so its
// reason is told once.
class PointSpectrumSimulations {
public:
    // A result's values, sorted by name: what the spectra are made of and
    // how a failure is recognised.
    using Values = std::vector<std::pair<std::string, double>>;

    // Whether the result is one whose spectra can be made: a finished fit
    // whose every value is a finite number.
    static bool simulates(const ResultEntry& entry);
    static Values valuesOf(const ResultEntry& entry);

    // A calculation in the works, as the window hands it to the pool and
    // takes it back.
    struct Job {
        std::string sample;
        Values values;
        std::uint64_t generation = 0;
    };

    // The job of the point's values, unless one is in the works already or
    // these values failed before.
    std::optional<Job> start(const std::string& sample, const Values& values);
    // The job ended; false when it was of a store since forgotten, whose
    // point may hold another result now.
    bool finish(const Job& job);
    // Why the spectra of the point's values could not be made, or null.
    const std::string* failure(const std::string& sample, const Values& values) const;
    void fail(const Job& job, std::string why);
    // A new store: what is in the works is of the old one, and its failures
    // are no longer known.
    void forget();

private:
    struct Failure {
        Values values;
        std::string why;
    };
    std::unordered_map<std::string, Failure> m_failures;
    bool m_running = false;
    std::uint64_t m_generation = 0;
};

}  // namespace dorvane
