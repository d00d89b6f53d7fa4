#pragma once

#include "core/ResultEntry.h"
#include "gui/analysis/CalculationStop.h"
#include "gui/analysis/SpectraOrigin.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane {

// Which fitted point's simulated spectra the window works out for its
// spectrum viewer, off the window's thread and one point at a time, also
// across projects: a calculation of a project since replaced is called off,
// and the next one starts once it has ended. A project file keeps no
// spectra, and an abort or a cleared cache leaves a result without them:
// whether a point's spectra are made follows from its result alone (its
// status and values), never from how the store came by it. A calculation
// that failed is not tried again for the same origin, so its reason is told
// once.
class PointSpectrumSimulations {
public:
    // A result's values, sorted by name: what the spectra are made of.
    using Values = std::vector<std::pair<std::string, double>>;

    // Whether the result is one whose spectra can be made: a finished fit
    // whose every value is a finite number.
    static bool simulates(const ResultEntry& entry);
    static Values valuesOf(const ResultEntry& entry);

    // A calculation in the works, as the window hands it to the pool and
    // takes it back.
    struct Job {
        SpectraOrigin origin;  // what its copies of the project and the point's values give
        Values values;         // the point's stored values
        std::shared_ptr<CalculationStop> stop;
    };

    // The job of spectra of `origin` from the point's stored `values`, unless
    // a calculation is in the works already or one of an origin that serves
    // this one failed before.
    std::optional<Job> start(const SpectraOrigin& origin, const Values& values);
    // The job ended, whatever it was of: the next one may start. True when
    // it was not called off.
    bool finish(const Job& job);
    // Why the spectra of an origin that serves `wanted` could not be made, or null.
    const std::string* failure(const SpectraOrigin& wanted) const;
    void fail(const Job& job, std::string why);
    // The calculation in the works until its end is taken, or null.
    const Job* inWorks() const;
    // A new project: its failures are no longer known, and the calculation
    // in the works, of the project before, is called off.
    void forget();
    // Calls off the calculation in the works unless it is of the point of
    // `wanted` and made of the same inputs: the project's settings changed.
    void keepOnlyMadeOf(const SpectraOrigin& wanted);
    // Calls off the calculation in the works: the window closes.
    void callOff();

private:
    struct Failure {
        SpectraOrigin origin;
        std::string why;
    };
    std::unordered_map<std::string, Failure> m_failures;
    // The calculation in the works, until its end is taken.
    std::optional<Job> m_inWorks;
};

}  // namespace dorvane
