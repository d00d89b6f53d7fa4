/*
 * Checks and shows sample names by walking them one UTF-8 code point at a time with decodeAt.
 * sampleNameFault applies the character checks before the path checks, so a name failing both
 * reports its character fault. printableSampleName escapes what those checks refuse,
 * shortenedSampleName trims that printable form, and checkSampleName turns a fault into a thrown
 * CoreError.
 */
#include "core/SampleName.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "core/CoreError.h"

namespace dorvane {

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

// The code point that starts at text[pos] and the number of its bytes; a
// length of 0 when the bytes there are not UTF-8.
struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// Requires pos < text.size(). The lead-byte ranges leave out C0, C1 and F5 to FF. Checking
// `smallest` refuses overlong forms: E0 80 80 decodes to 0, which is below 0x800, so it gives
// length 0.
Decoded decodeAt(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t smallest = 0;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, smallest = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, smallest = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, smallest = 0x10000, codePoint = lead & 0x07;
    } else {
        return {};
    }
    // Refuses a sequence cut off at the end of the text. This cannot underflow because pos < size.
    if (text.size() - pos < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return {};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // F4 90 80 80 decodes to 0x110000 and is refused. So is any encoded surrogate.
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
    return {codePoint, length};
}

// Covers C0, DEL and C1.
bool isControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

std::string codePointText(char32_t codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

std::optional<std::string> pathFault(std::string_view sample) {
    if (sample.empty()) return "it is empty";
    if (sample.find_first_of("/\\") != std::string_view::npos) return "it contains a path separator";
    // A drive prefix makes a Windows path absolute (or relative to another folder).
    if (sample.size() >= 2 && std::isalpha(static_cast<unsigned char>(sample[0])) && sample[1] == ':') {
        return "it is an absolute path";
    }
    // Matches ".." anywhere in the name, so "a..b" is refused too.
    if (sample.find("..") != std::string_view::npos) return "it contains \"..\"";
    return std::nullopt;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded decoded = decodeAt(text, pos);
        if (decoded.length == 0) return false;
        pos += decoded.length;
    }
    return true;
}

std::optional<std::string> sampleNameCharacterFault(std::string_view sample) {
    // The validity check must come first. Otherwise the loop below could meet a length of 0 and
    // never advance pos.
    if (!isValidUtf8(sample)) return "it is not valid UTF-8";
    for (std::size_t pos = 0; pos < sample.size();) {
        const Decoded decoded = decodeAt(sample, pos);
        if (isControl(decoded.codePoint)) {
            return "it contains the control character " + codePointText(decoded.codePoint);
        }
        // Only a leading U+FEFF is refused; one later in the name is kept.
        if (pos == 0 && decoded.codePoint == kByteOrderMark) {
            return "it starts with the invisible character U+FEFF (byte-order mark), which would be dropped from "
                   "the name";
        }
        pos += decoded.length;
    }
    return std::nullopt;
}

std::optional<std::string> sampleNameFault(std::string_view sample) {
    if (std::optional<std::string> fault = sampleNameCharacterFault(sample)) return fault;
    return pathFault(sample);
}

std::string printableSampleName(std::string_view sample) {
    std::string printable;
    char escape[16];
    for (std::size_t pos = 0; pos < sample.size();) {
        const Decoded decoded = decodeAt(sample, pos);
        // An undecodable byte is escaped alone, and decoding resumes at the next byte.
        if (decoded.length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(sample[pos])));
            printable += escape;
            ++pos;
            continue;
        }
        if (isControl(decoded.codePoint) || (pos == 0 && decoded.codePoint == kByteOrderMark)) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(decoded.codePoint));
            printable += escape;
        } else {
            printable.append(sample, pos, decoded.length);
        }
        pos += decoded.length;
    }
    return printable;
}

std::string shortenedSampleName(std::string_view sample) {
    constexpr std::size_t kWhole = 64;
    constexpr std::size_t kHead = 40;
    constexpr std::size_t kTail = 16;
    const std::string printable = printableSampleName(sample);
    // Where each character begins: the printable name is UTF-8 throughout.
    std::vector<std::size_t> starts;
    // Counts bytes that are not continuation bytes. This holds because every escape added above is
    // ASCII, so the printable name is valid UTF-8.
    for (std::size_t pos = 0; pos < printable.size(); ++pos) {
        if ((static_cast<unsigned char>(printable[pos]) & 0xC0) != 0x80) starts.push_back(pos);
    }
    // Counts printable characters, so each escape counts as several. A 100-character name becomes
    // its first 40 characters, "…", its last 16, then " (100 characters)".
    if (starts.size() <= kWhole) return printable;
    return printable.substr(0, starts[kHead]) + "\u2026" + printable.substr(starts[starts.size() - kTail]) + " (" +
           std::to_string(starts.size()) + " characters)";
}

std::string sampleNameRefusal(std::string_view sample, const std::string& fault) {
    return "Sample name '" + printableSampleName(sample) + "' refused: " + fault;
}

void checkSampleName(const std::string& sample) {
    if (const std::optional<std::string> fault = sampleNameFault(sample)) {
        // The message shows the name in printable form, so a U+0000 or stray byte stays visible.
        throw CoreError(sampleNameRefusal(sample, *fault));
    }
}

}  // namespace dorvane
