#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace dorvane::testing {

// Generous on a loaded machine and under the sanitizers, where what these
// tests wait for (a refused FIFO, a failed construction) still ends at once.
constexpr std::chrono::seconds kHangBound{30};

// Runs work on a thread of its own and tells whether it ended within `bound`.
// When it has not, a reader still blocked on the FIFO at `fifo` (if any) is
// released by writers that open and close it, so that the test fails instead
// of hanging; a hang nothing releases within a second `bound` (a reader of a
// FIFO no longer at that path, a thread waiting for ever) ends the test
// program with a failure. Rethrows what work throws.
inline bool endsWithin(std::chrono::seconds bound, const std::string& fifo, const std::function<void()>& work) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool ended = done.wait_for(bound) == std::future_status::ready;
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > giveUp) {
            std::fprintf(stderr, "Hang: the work did not end even with its FIFO released\n");
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        if (fifo.empty()) continue;
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    worker.join();
    done.get();
    return ended;
}

// Runs load(fifo) on a FIFO made at `fifo` (unless one is there) and gives
// the message of the std::runtime_error it throws: empty when it throws none,
// "waited for a writer" when it did not end at once.
inline std::string refusalOfFifo(const std::string& fifo, const std::function<void(const std::string&)>& load) {
    struct stat status {};
    if (::stat(fifo.c_str(), &status) != 0) ::mkfifo(fifo.c_str(), 0600);
    std::string message;
    const bool ended = endsWithin(kHangBound, fifo, [&] {
        try {
            load(fifo);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
    });
    return ended ? message : "waited for a writer";
}

// Puts a FIFO and a regular file holding `content` at `path` in turn, each
// with one rename (so the path always names one of them), until destroyed.
// The two stand-ins are made beside the path.
class FileFifoFlipper {
public:
    FileFifoFlipper(const std::string& path, std::string content)
        : m_path(path), m_content(std::move(content)), m_thread([this] { flip(); }) {}
    ~FileFifoFlipper() {
        m_running = false;
        m_thread.join();
    }
    FileFifoFlipper(const FileFifoFlipper&) = delete;
    FileFifoFlipper& operator=(const FileFifoFlipper&) = delete;

private:
    void flip() {
        const std::string pipe = m_path + ".fifo";
        const std::string regular = m_path + ".regular";
        for (unsigned turn = 0; m_running.load(); ++turn) {
            if (turn % 2 == 0) {
                ::mkfifo(pipe.c_str(), 0600);
                std::rename(pipe.c_str(), m_path.c_str());
                continue;
            }
            if (std::FILE* file = std::fopen(regular.c_str(), "w")) {
                std::fwrite(m_content.data(), 1, m_content.size(), file);
                std::fclose(file);
            }
            std::rename(regular.c_str(), m_path.c_str());
        }
    }

    const std::string m_path;
    const std::string m_content;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};


}  // namespace dorvane::testing
