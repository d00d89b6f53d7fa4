#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace dorvane::testing {

// One step of a script: what thread number `thread` does when its turn comes.
struct TurnStep {
    int thread;
    std::function<void()> act;
};

// Runs the steps on `threads` threads of their own, strictly one after the
// other in the order given, each on the thread it names, and joins them: the
// test decides which thread acts when, not the scheduler. A thread ends once
// its last step is done, while the others may still be taking their turns.
inline void takeTurns(int threads, const std::vector<TurnStep>& steps) {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t turn = 0;
    std::vector<std::thread> running;
    for (int thread = 0; thread < threads; ++thread) {
        running.emplace_back([&, thread] {
            for (std::size_t step = 0; step < steps.size(); ++step) {
                if (steps[step].thread != thread) continue;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return turn == step; });
                }
                steps[step].act();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++turn;
                }
                changed.notify_all();
            }
        });
    }
    for (std::thread& thread : running) thread.join();
}

// Runs `work(thread)` on `threads` threads that all start at once, when every
// one of them is ready, and joins them.
template <typename Work>
void allAtOnce(int threads, Work work) {
    std::mutex mutex;
    std::condition_variable changed;
    int ready = 0;
    std::vector<std::thread> running;
    for (int thread = 0; thread < threads; ++thread) {
        running.emplace_back([&, thread] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++ready;
                changed.notify_all();
                changed.wait(lock, [&] { return ready == threads; });
            }
            work(thread);
        });
    }
    for (std::thread& thread : running) thread.join();
}

}  // namespace dorvane::testing
