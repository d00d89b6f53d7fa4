#pragma once

#include <mutex>

namespace dorvane {

class IBAChi2;

// Calls off an evaluation on another thread: the evaluator hears the stop as
// soon as it is requested, also one requested before the evaluator exists,
// and its simulations poll it (a spectrum of many roughness cases stops
// within its current case). Shared by whoever calls off and the thread that
// evaluates.
class CalculationStop {
public:
    // From any thread.
    void request();
    bool requested() const;

    // While it lives, a request reaches the evaluator; it must end before
    // the evaluator does.
    class Listening {
    public:
        Listening(CalculationStop* stop, IBAChi2& evaluator);
        ~Listening();
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;

    private:
        CalculationStop* m_stop;
    };

private:
    mutable std::mutex m_mutex;
    bool m_requested = false;
    IBAChi2* m_evaluator = nullptr;
};

}  // namespace dorvane
