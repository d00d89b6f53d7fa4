#pragma once

#include "gui/analysis/CalculationStop.h"

#include <QFuture>

#include <memory>
#include <vector>

namespace dorvane {

// The calculations the window handed to the pool (the shown point's
// spectra, Calculate Spectrum, Export states), each with its stop. Opening a
// project and Clear Project call every one off; closing the window calls
// them off and waits for their ends, so that none outlives the window nor
// keeps the program from ending once it is closed.
class CalculationsInFlight {
public:
    // A calculation handed over; those that ended are let go.
    void add(const QFuture<void>& work, std::shared_ptr<CalculationStop> stop);
    // Asks every calculation that has not ended to stop.
    void callOff();
    // Returns once every calculation has ended.
    void waitForEnds();

private:
    struct Calculation {
        QFuture<void> work;
        std::shared_ptr<CalculationStop> stop;
    };
    std::vector<Calculation> m_calculations;
};

}  // namespace dorvane
