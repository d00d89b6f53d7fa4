#include "core/WholeLineStreamBuf.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace dorvane {

namespace {

// Numbers are never reused, so neither a buffer built where a destroyed one
// stood nor a thread that follows an ended one inherits their text.
std::atomic<std::uint64_t> nextOutputNumber{1};
std::atomic<std::uint64_t> nextWriterNumber{1};

// Set once the thread's gathered text has been handed over at its end; a
// write after that (from another object's destructor at thread end) goes
// out at once. Trivially destructible, so it can still be read then.
thread_local bool threadTextGone = false;

}  // namespace

struct WholeLineStreamBuf::Output {
    explicit Output(Sink receiver) : sink(std::move(receiver)) {}

    void handOver(std::uint64_t writer, std::string text) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!open || text.empty()) return;
        if (midLineWriter != 0 && midLineWriter != writer) text.insert(text.begin(), '\n');
        midLineWriter = text.back() == '\n' ? 0 : writer;
        sink(std::move(text));
    }

    void close() {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }

    const std::uint64_t number = nextOutputNumber.fetch_add(1);
    const Sink sink;
    std::mutex mutex;
    bool open = true;                // guarded by mutex
    std::uint64_t midLineWriter = 0;  // guarded by mutex: whose text the output ends in without a line end
};

// What one thread has written to each buffer and not handed over yet.
struct WholeLineStreamBuf::ThreadText {
    struct Gathered {
        std::uint64_t outputNumber;
        std::weak_ptr<Output> output;
        std::string text;
    };

    ThreadText() = default;
    ThreadText(const ThreadText&) = delete;
    ThreadText& operator=(const ThreadText&) = delete;

    // The thread ends: what it left without a line end is not lost.
    ~ThreadText() {
        threadTextGone = true;
        for (Gathered& gathered : texts) {
            if (gathered.text.empty()) continue;
            if (std::shared_ptr<Output> output = gathered.output.lock()) {
                output->handOver(writer, std::move(gathered.text));
            }
        }
    }

    static ThreadText& ofThisThread() {
        thread_local ThreadText text;
        return text;
    }

    Gathered* find(const Output& output) {
        for (Gathered& gathered : texts) {
            if (gathered.outputNumber == output.number) return &gathered;
        }
        return nullptr;
    }

    std::string& textFor(const std::shared_ptr<Output>& output) {
        if (Gathered* gathered = find(*output)) return gathered->text;
        texts.erase(std::remove_if(texts.begin(), texts.end(),
                                   [](const Gathered& gathered) { return gathered.output.expired(); }),
                    texts.end());
        texts.push_back({output->number, output, std::string()});
        return texts.back().text;
    }

    const std::uint64_t writer = nextWriterNumber.fetch_add(1);
    std::vector<Gathered> texts;
};

WholeLineStreamBuf::WholeLineStreamBuf(Sink sink) : m_output(std::make_shared<Output>(std::move(sink))) {}

WholeLineStreamBuf::~WholeLineStreamBuf() {
    handOverGathered();
    stopHandingOver();
}

void WholeLineStreamBuf::stopHandingOver() {
    m_output->close();
}

WholeLineStreamBuf::int_type WholeLineStreamBuf::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char byte = traits_type::to_char_type(ch);
    write(&byte, 1);
    return ch;
}

std::streamsize WholeLineStreamBuf::xsputn(const char* text, std::streamsize count) {
    if (count > 0) write(text, static_cast<std::size_t>(count));
    return count;
}

int WholeLineStreamBuf::sync() {
    handOverGathered();
    return 0;
}

void WholeLineStreamBuf::write(const char* text, std::size_t count) {
    if (threadTextGone) {
        m_output->handOver(nextWriterNumber.fetch_add(1), std::string(text, count));
        return;
    }
    ThreadText& thread = ThreadText::ofThisThread();
    std::string& gathered = thread.textFor(m_output);
    const std::size_t searchFrom = gathered.size();
    gathered.append(text, count);
    const std::size_t lastLineEnd = gathered.rfind('\n');
    if (lastLineEnd == std::string::npos || lastLineEnd < searchFrom) return;
    // Every line ended so far goes in one piece; the start of the next stays.
    std::string lines = gathered.substr(0, lastLineEnd + 1);
    gathered.erase(0, lastLineEnd + 1);
    m_output->handOver(thread.writer, std::move(lines));
}

void WholeLineStreamBuf::handOverGathered() {
    if (threadTextGone) return;
    ThreadText& thread = ThreadText::ofThisThread();
    ThreadText::Gathered* gathered = thread.find(*m_output);
    if (!gathered || gathered->text.empty()) return;
    std::string text = std::move(gathered->text);
    gathered->text.clear();
    m_output->handOver(thread.writer, std::move(text));
}

}  // namespace dorvane
