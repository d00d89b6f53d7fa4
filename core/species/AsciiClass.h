#pragma once

// Character classes of the C locale, applied byte by byte. Species names and
// formulas must read the same whatever locale the host program has set.
namespace dorvane::ascii {

inline bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
inline bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
inline bool isAlpha(unsigned char c) { return isUpper(c) || isLower(c); }
inline char toUpper(unsigned char c) { return static_cast<char>(isLower(c) ? c - 'a' + 'A' : c); }
inline char toLower(unsigned char c) { return static_cast<char>(isUpper(c) ? c - 'A' + 'a' : c); }

}  // namespace dorvane::ascii
