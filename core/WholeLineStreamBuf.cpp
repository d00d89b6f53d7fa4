#include "core/WholeLineStreamBuf.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace dorvane {

namespace {

// Numbers are never reused, so neither a buffer built where a destroyed one
// stood nor a thread that follows an ended one inherits their text.
std::atomic<std::uint64_t> nextOutputNumber{1};
std::atomic<std::uint64_t> nextWriterNumber{1};

// A fatal signal's handler reads the text of the thread it interrupts, and
// reads it only when the thread was not changing it.
static_assert(std::atomic<bool>::is_always_lock_free);

// The length of the longest start of `text` that ends on a whole UTF-8
// character: a character whose last bytes are still to come stays out.
// Text that is no UTF-8 at its end goes whole.
std::size_t wholeCharactersLength(std::string_view text) {
    std::size_t start = text.size();
    std::size_t continuationBytes = 0;
    while (start > 0 && continuationBytes < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++continuationBytes;
    }
    if (start == 0) return text.size();
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t characterLength = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    return continuationBytes + 1 < characterLength ? start - 1 : text.size();
}

void writeAll(int descriptor, const char* text, std::size_t count) noexcept {
    while (count > 0) {
        const ssize_t written = ::write(descriptor, text, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        count -= static_cast<std::size_t>(written);
    }
}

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

// What one thread has written to each buffer and not handed over yet. It
// lives from the thread's first write to the thread's very end: a
// thread-specific data key's destructor hands its text over and frees it
// once the thread's C++ thread-local objects, which may still write, are gone.
struct WholeLineStreamBuf::ThreadText {
    struct Gathered {
        std::uint64_t outputNumber;
        std::weak_ptr<Output> output;
        std::string text;
    };

    // Marks the thread's text as being changed for as long as it lives.
    class Changing {
    public:
        explicit Changing(ThreadText& thread) : m_flag(thread.changing) {
            m_flag.store(true, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        ~Changing() {
            std::atomic_signal_fence(std::memory_order_seq_cst);
            m_flag.store(false, std::memory_order_relaxed);
        }
        Changing(const Changing&) = delete;
        Changing& operator=(const Changing&) = delete;

    private:
        std::atomic<bool>& m_flag;
    };

    ThreadText() = default;
    ThreadText(const ThreadText&) = delete;
    ThreadText& operator=(const ThreadText&) = delete;

    // The thread ends: what it left without a line end is not lost.
    ~ThreadText() {
        for (Gathered& gathered : texts) {
            if (gathered.text.empty()) continue;
            if (std::shared_ptr<Output> output = gathered.output.lock()) {
                output->handOver(writer, std::move(gathered.text));
            }
        }
    }

    // Made once per process, before the first buffer.
    static pthread_key_t endOfThreadKey() {
        static const pthread_key_t key = [] {
            pthread_key_t made{};
            if (const int failure = pthread_key_create(&made, &atEndOfThread)) {
                throw std::system_error(failure, std::generic_category(), "no key for the text of ending threads");
            }
            return made;
        }();
        return key;
    }

    // The calling thread's text, null before its first write. Trivially
    // destructible, so a signal handler and the thread's last destructors
    // can still read it.
    static ThreadText*& ofThisThread() noexcept {
        thread_local ThreadText* text = nullptr;
        return text;
    }

    static ThreadText& madeForThisThread() {
        ThreadText*& text = ofThisThread();
        if (text == nullptr) {
            auto made = std::make_unique<ThreadText>();
            if (pthread_setspecific(endOfThreadKey(), made.get()) != 0) throw std::bad_alloc();
            text = made.release();
        }
        return *text;
    }

    // Text written after this, by a later data key's destructor, is gathered
    // anew and handed over when the C library calls the destructors again.
    static void atEndOfThread(void* text) {
        ofThisThread() = nullptr;
        delete static_cast<ThreadText*>(text);
    }

    Gathered* find(std::uint64_t outputNumber) noexcept {
        for (Gathered& gathered : texts) {
            if (gathered.outputNumber == outputNumber) return &gathered;
        }
        return nullptr;
    }

    std::string& textFor(const std::shared_ptr<Output>& output) {
        if (Gathered* gathered = find(output->number)) return gathered->text;
        texts.erase(std::remove_if(texts.begin(), texts.end(),
                                   [](const Gathered& gathered) { return gathered.output.expired(); }),
                    texts.end());
        texts.push_back({output->number, output, std::string()});
        return texts.back().text;
    }

    const std::uint64_t writer = nextWriterNumber.fetch_add(1);
    std::vector<Gathered> texts;
    std::atomic<bool> changing{false};
};

WholeLineStreamBuf::WholeLineStreamBuf(Sink sink) : m_output(std::make_shared<Output>(std::move(sink))) {
    ThreadText::endOfThreadKey();
}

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
    ThreadText& thread = ThreadText::madeForThisThread();
    const std::string_view piece(text, count);
    const std::size_t lastLineEnd = piece.rfind('\n');
    std::string handed;
    {
        const ThreadText::Changing changing(thread);
        std::string& gathered = thread.textFor(m_output);
        // Every line ended so far goes in one piece; the start of the next
        // stays, unless it reached the bound.
        std::size_t goes = lastLineEnd == std::string_view::npos ? 0 : gathered.size() + lastLineEnd + 1;
        gathered.append(piece);
        if (gathered.size() - goes >= kLongestGathered) {
            goes += wholeCharactersLength(std::string_view(gathered).substr(goes));
        }
        if (goes == 0) return;
        if (gathered.capacity() <= 2 * kLongestGathered) {
            // The thread keeps its buffer: a new one for each line would cost
            // more than the copy.
            handed.assign(gathered, 0, goes);
            gathered.erase(0, goes);
        } else {
            // The buffer that one long insertion grew goes with it.
            std::string rest(gathered, goes);
            gathered.resize(goes);
            handed.swap(gathered);
            gathered.swap(rest);
        }
    }
    m_output->handOver(thread.writer, std::move(handed));
}

void WholeLineStreamBuf::handOverGathered() {
    ThreadText* thread = ThreadText::ofThisThread();
    if (thread == nullptr) return;
    std::string text;
    {
        const ThreadText::Changing changing(*thread);
        ThreadText::Gathered* gathered = thread->find(m_output->number);
        if (gathered == nullptr || gathered->text.empty()) return;
        // Below the bound, as write leaves it: the thread keeps its buffer.
        text = gathered->text;
        gathered->text.clear();
    }
    m_output->handOver(thread->writer, std::move(text));
}

void WholeLineStreamBuf::writeGatheredAtFatalEnd(int descriptor) noexcept {
    ThreadText* thread = ThreadText::ofThisThread();
    if (thread == nullptr || thread->changing.load(std::memory_order_relaxed)) return;
    // A second fatal signal during the write finds the text in change.
    const ThreadText::Changing changing(*thread);
    ThreadText::Gathered* gathered = thread->find(m_output->number);
    if (gathered == nullptr) return;
    writeAll(descriptor, gathered->text.data(), gathered->text.size());
    gathered->text.clear();
}

}  // namespace dorvane
