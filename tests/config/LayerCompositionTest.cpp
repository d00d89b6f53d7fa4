#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/LayerComposition.h"

using namespace dorvane;

namespace {

using Entries = std::vector<std::pair<std::string, double>>;
using Texts = std::vector<std::string>;

Texts faultsOf(const LayerComposition& read) {
    Texts faults;
    for (const LayerComposition::Piece& piece : read.pieces()) {
        if (!piece.isEntry()) faults.push_back(piece.fault);
    }
    return faults;
}

Texts textsOf(const LayerComposition& read) {
    Texts texts;
    for (const LayerComposition::Piece& piece : read.pieces()) texts.push_back(piece.text());
    return texts;
}

const std::string kEntryIs = "a layer's entry is a species or a formula with its amount, as Si:1, C-12:0.5 or GaN:1.";

}  // namespace

// A composition as a person writes it: blanks around names and amounts are
// passed over wherever they stand, so that "Ti:0.5, O:0.2" names O as
// "Ti:0.5,O:0.2" does; every piece that is no entry is named as written.
// Each piece given back as the reading gives it reads as that piece again.
TEST(LayerComposition, ReadsEveryPieceAsAPersonWritesIt) {
    struct Case {
        std::string text;
        Entries entries;
        Texts faults;
        Texts texts;  // each piece as text() gives it back
    };
    const Case cases[] = {
        {"Ti:0.3,O:0.6", {{"Ti", 0.3}, {"O", 0.6}}, {}, {"Ti:0.3", "O:0.6"}},
        {"Ti:0.35, O:0.6", {{"Ti", 0.35}, {"O", 0.6}}, {}, {"Ti:0.35", "O:0.6"}},
        {"  Ti : 0.5 ,\tO\t:\t0.2  ", {{"Ti", 0.5}, {"O", 0.2}}, {}, {"Ti:0.5", "O:0.2"}},
        {"Si O2:1", {{"Si O2", 1.0}}, {}, {"Si O2:1"}},
        // Amounts as the C library reads a whole number, every digit kept.
        {"Ti:0x1,O:6e-1, C:0.123456789012345", {{"Ti", 1.0}, {"O", 0.6}, {"C", 0.123456789012345}}, {},
         {"Ti:0x1", "O:6e-1", "C:0.123456789012345"}},
        {"Au:0", {{"Au", 0.0}}, {}, {"Au:0"}},
        // Empty pieces are none.
        {"Si:1,, ,O:1,", {{"Si", 1.0}, {"O", 1.0}}, {}, {"Si:1", "O:1"}},
        {"", {}, {}, {}},
        {" , ", {}, {}, {}},
        // Pieces that are no entry, and the entries beside them.
        {"Si:1, GaN", {{"Si", 1.0}}, {"'GaN' has no amount; " + kEntryIs}, {"Si:1", "GaN"}},
        {" :0.5,Au:1", {{"Au", 1.0}}, {"':0.5' names no species; " + kEntryIs}, {":0.5", "Au:1"}},
        {"Si:abc", {}, {"'Si:abc' needs a finite, non-negative amount."}, {"Si:abc"}},
        {"Si : ", {}, {"'Si :' needs a finite, non-negative amount."}, {"Si:"}},
        {"Si:-1", {}, {"'Si:-1' needs a finite, non-negative amount."}, {"Si:-1"}},
        {"Si:1e999", {}, {"'Si:1e999' needs a finite, non-negative amount."}, {"Si:1e999"}},
        {"Si:nan,O:inf", {}, {"'Si:nan' needs a finite, non-negative amount.",
                              "'O:inf' needs a finite, non-negative amount."}, {"Si:nan", "O:inf"}},
        {"Si:0.5:1", {}, {"'Si:0.5:1' needs a finite, non-negative amount."}, {"Si:0.5:1"}},
        {"Si:0.5 1", {}, {"'Si:0.5 1' needs a finite, non-negative amount."}, {"Si:0.5 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LayerComposition read(c.text);
        EXPECT_EQ(read.entries(), c.entries);
        EXPECT_EQ(faultsOf(read), c.faults);
        EXPECT_EQ(textsOf(read), c.texts);
        EXPECT_EQ(read.firstFault() == nullptr, c.faults.empty());
        if (read.firstFault() != nullptr) {
            EXPECT_EQ(read.firstFault()->fault, c.faults.front());
        }
        // What the reading gives back reads as the same pieces.
        const LayerComposition again(LayerComposition::joined(textsOf(read)));
        EXPECT_EQ(again.entries(), c.entries);
        EXPECT_EQ(textsOf(again), c.texts);
    }
}

TEST(LayerComposition, AnAmountIsOneWholeFiniteNumberNotBelowZero) {
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"0.5", 0.5},   {" 0.5 ", 0.5}, {"5e-1", 0.5},         {"0x1", 1.0},           {"0", 0.0},
        {"-0", -0.0},   {"", {}},       {" ", {}},             {"abc", {}},            {"0.5abc", {}},
        {"-1", {}},     {"inf", {}},    {"nan", {}},           {"1e999", {}},          {"0.5 0.5", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(LayerComposition::amount(text), expected) << text;
}

TEST(LayerComposition, JoinedPiecesAreApartByCommas) {
    EXPECT_EQ(LayerComposition::joined({}), "");
    EXPECT_EQ(LayerComposition::joined({"Ti:0.35"}), "Ti:0.35");
    EXPECT_EQ(LayerComposition::joined({"Ti:0.35", "O:0.6"}), "Ti:0.35,O:0.6");
}
