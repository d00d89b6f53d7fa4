#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dorvane {

// The 64-bit FNV-1a hash of bytes given piece by piece: what the program's
// fingerprints of settings are made of. Pieces are hashed as one run of
// bytes, so a caller that strings texts of any length together ends each
// with a byte no text holds, or its length.
class Fnv1aHash {
public:
    void add(std::string_view bytes) {
        for (const char byte : bytes) {
            m_value ^= static_cast<unsigned char>(byte);
            m_value *= 0x100000001b3ULL;
        }
    }
    // A number by the bytes of its value: 0.0 and -0.0 differ, as do two
    // NaNs of other payloads.
    void add(double number) {
        char bytes[sizeof number];
        std::memcpy(bytes, &number, sizeof number);
        add(std::string_view(bytes, sizeof bytes));
    }
    std::uint64_t value() const { return m_value; }
    // The hash as unsigned decimal text.
    std::string text() const { return std::to_string(m_value); }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

}  // namespace dorvane
