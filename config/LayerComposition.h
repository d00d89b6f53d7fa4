#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvane {

// A layer's composition (an entry of ElementsPerLayer) as a person writes
// it: pieces apart by commas, each a species or formula, a colon and its
// amount, blanks allowed around every name and amount ("Ti:0.5, O:0.2" names
// O). The one reading of it: the layer model's entries and parameter names,
// the section's check, the lists of species and the species editor all ask it.
class LayerComposition {
public:
    // One piece between two commas, blanks around it aside; a piece of
    // blanks alone is no piece.
    struct Piece {
        std::string written;     // the piece, blanks around it aside
        std::string name;        // the text before its first colon (the whole piece without one), blanks aside
        std::string amountText;  // the text after that colon, blanks aside; empty without a colon
        std::optional<double> amount;  // read from amountText; nothing when the piece is no entry
        std::string fault;             // why the piece is no entry, naming it; empty for an entry
        bool colon = false;

        bool isEntry() const { return fault.empty(); }
        // The piece as the reading gives it back: "name:amount" for a piece
        // with a colon, with no blank the reading would pass over.
        std::string text() const;
    };

    // What every entry is, for the messages that refuse a piece.
    static constexpr const char* kWhatAnEntryIs =
        "a layer's entry is a species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1.";

    explicit LayerComposition(std::string_view text);

    const std::vector<Piece>& pieces() const { return m_pieces; }
    // The pieces that are entries, in their order: name and amount.
    std::vector<std::pair<std::string, double>> entries() const;
    // The first piece that is no entry, or nothing.
    const Piece* firstFault() const;

    // What an amount is (the text after an entry's colon, "0.5" in
    // "Si:0.5"): the whole text, blanks around it aside, one number as the C
    // library reads it ("5e-1" and "0x1" too), finite and not below 0.
    // Nothing for any other text.
    static std::optional<double> amount(std::string_view text);

    // A species' name as an entry names it: the text without the blanks
    // around it (" O " names O).
    static std::string nameAsRead(std::string_view written);

    // The composition of these pieces, each as text() gives it, joined by
    // commas: the text that reads back as them.
    static std::string joined(const std::vector<std::string>& pieceTexts);

private:
    std::vector<Piece> m_pieces;
};

}  // namespace dorvane
