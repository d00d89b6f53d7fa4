#pragma once

#include "core/ResultEntry.h"
#include "gui/analysis/CalculationStop.h"
#include "gui/analysis/SimulationSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane {

// Which fitted point's simulated spectra the window works out for its
// spectrum viewer, off the window's thread and one point at a time, also
// across stores: a calculation of a store since forgotten is called off, and
// the next one starts once it has ended. A project file keeps no spectra,
// and an abort or a cleared cache leaves a result without them: whether a
// point's spectra are made follows from its result alone (its status and
// values), never from how the store came by it. A calculation that failed is
// not tried again for the same values and settings, so its reason is told
// once.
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
        SimulationSettings settings;  // what its copy of the project's settings gives
        std::uint64_t store = 0;
        std::shared_ptr<CalculationStop> stop;
    };

    // The job of the point's values made with `settings`, unless a
    // calculation is in the works already or these values failed before
    // with settings that serve these.
    std::optional<Job> start(const std::string& sample, const Values& values, const SimulationSettings& settings);
    // The job ended, whatever it was of: the next one may start. True when
    // what it made may be taken: it is of the store of now and was not
    // called off.
    bool finish(const Job& job);
    // Why the spectra of the point's values could not be made with settings
    // that serve `wanted`, or null.
    const std::string* failure(const std::string& sample, const Values& values,
                               const SimulationSettings& wanted) const;
    void fail(const Job& job, std::string why);
    // A new store: its failures are no longer known, and the calculation in
    // the works, of the old one, is called off.
    void forget();
    // Calls off the calculation in the works unless it is made with the
    // same settings as `wanted`: the project's settings changed.
    void keepOnlyMadeWith(const SimulationSettings& wanted);
    // Calls off the calculation in the works: the window closes.
    void callOff();

private:
    struct Failure {
        Values values;
        SimulationSettings settings;
        std::string why;
    };
    std::unordered_map<std::string, Failure> m_failures;
    // The calculation in the works, until its end is taken.
    std::optional<Job> m_inWorks;
    std::uint64_t m_store = 0;
};

}  // namespace dorvane
