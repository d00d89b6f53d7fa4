/*
 * Splits a composition text at commas into trimmed pieces and reads each one as a name, a colon
 * and an amount, storing a fault message for any piece that is not an entry. The constructor does
 * all the parsing once. After that, entries, firstFault and text only read the stored pieces, and
 * joined rebuilds a composition from piece texts.
 */
#include "config/LayerComposition.h"

#include "config/CLocaleNumber.h"

#include <cmath>

namespace dorvane {

namespace {

// These are the six characters std::isspace treats as blanks in the C locale, tested directly so
// the result never depends on the current locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Faults are tested in order: no colon, then an empty name, then a bad amount, so a piece carries
// only its first fault; ":1" names no species, while "Si" has no amount.
LayerComposition::Piece readPiece(std::string_view written) {
    LayerComposition::Piece piece;
    piece.written = std::string(written);
    const std::size_t colon = written.find(':');
    piece.colon = colon != std::string_view::npos;
    piece.name = std::string(withoutBlanks(written.substr(0, colon)));
    const std::string quoted = "'" + piece.written + "' ";
    if (!piece.colon) {
        piece.fault = quoted + "has no amount; " + LayerComposition::kWhatAnEntryIs;
        return piece;
    }
    piece.amountText = std::string(withoutBlanks(written.substr(colon + 1)));
    if (piece.name.empty()) {
        piece.fault = quoted + "names no species; " + LayerComposition::kWhatAnEntryIs;
        return piece;
    }
    piece.amount = LayerComposition::amount(piece.amountText);
    if (!piece.amount) piece.fault = quoted + "needs a finite, non-negative amount.";
    return piece;
}

}  // namespace

std::string LayerComposition::Piece::text() const { return colon ? name + ":" + amountText : name; }

LayerComposition::LayerComposition(std::string_view text) {
    std::size_t start = 0;
    // Using <= lets the text after the last comma be read; "Si:1," still yields one piece, because
    // empty and blank-only pieces are dropped.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view written = withoutBlanks(text.substr(start, comma - start));
        start = comma + 1;
        if (!written.empty()) m_pieces.push_back(readPiece(written));
    }
}

std::vector<std::pair<std::string, double>> LayerComposition::entries() const {
    std::vector<std::pair<std::string, double>> read;
    read.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces) {
        if (piece.isEntry()) read.emplace_back(piece.name, *piece.amount);
    }
    return read;
}

// The pointer points into m_pieces and stays valid only while this object lives.
const LayerComposition::Piece* LayerComposition::firstFault() const {
    for (const Piece& piece : m_pieces) {
        if (!piece.isEntry()) return &piece;
    }
    return nullptr;
}

std::optional<double> LayerComposition::amount(std::string_view text) {
    const std::optional<double> amount = wholeNumber(text);
    // A NaN fails isfinite here, so it is refused before the sign test, where a comparison with it
    // would be false.
    if (!amount || !std::isfinite(*amount) || *amount < 0.0) return std::nullopt;
    return amount;
}

std::string LayerComposition::nameAsRead(std::string_view written) { return std::string(withoutBlanks(written)); }

// No blanks are added after the commas, so joined({"Si:1","O:2"}) gives "Si:1,O:2".
std::string LayerComposition::joined(const std::vector<std::string>& pieceTexts) {
    std::string text;
    for (std::size_t index = 0; index < pieceTexts.size(); ++index) {
        if (index > 0) text += ',';
        text += pieceTexts[index];
    }
    return text;
}

}  // namespace dorvane
