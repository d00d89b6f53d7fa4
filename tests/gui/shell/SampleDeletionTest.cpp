/*
 * Checks the two deletion rules: samplesKeptAfterDeleting takes the list the user was asked about,
 * the rows of it they agreed to delete and the list as it stands now, and returns the names to
 * keep; namesGoneAfterDeleting returns the deleted names whose results are to be forgotten. The
 * cases cover names listed twice and lists rebuilt between the question and the deletion, with
 * points added, removed, reordered or all gone.
 */
#include "gui/shell/SampleDeletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvane {
namespace {

using Names = std::vector<std::string>;

// asked is the list the user confirmed against, deletedRows index into it, now is the list when
// the deletion runs and kept the expected outcome; when now differs from asked, the deleted names
// leave now by name, as the rebuilt cases show.
struct DeletionCase {
    const char* name;
    Names asked;
    std::vector<std::size_t> deletedRows;
    Names now;
    Names kept;
};

TEST(SampleDeletion, DeletesWhatTheUserAgreedTo) {
    const std::vector<DeletionCase> cases = {
        {"unchanged list: exactly the rows", {"A", "B", "C"}, {0, 2}, {"A", "B", "C"}, {"B"}},
        {"a name listed twice keeps its other row", {"A", "B", "A"}, {2}, {"A", "B", "A"}, {"A", "B"}},
        {"rebuilt with a new point: the names go, the new point stays",
         {"A", "B"},
         {0},
         {"A", "B", "C"},
         {"B", "C"}},
        {"rebuilt without the deleted point", {"A", "B"}, {1}, {"A"}, {"A"}},
        {"rebuilt in another order", {"A", "B", "C"}, {1}, {"C", "B", "A"}, {"C", "A"}},
        {"emptied meanwhile", {"A"}, {0}, {}, {}},
    };
    for (const DeletionCase& c : cases) {
        EXPECT_EQ(samplesKeptAfterDeleting(c.asked, c.deletedRows, c.now), c.kept) << c.name;
    }
}

// A point's result goes with the last row that names it.
TEST(SampleDeletion, ForgetsOnlyThePointsNoKeptRowNames) {
    // gone follows the order of deletedRows, names each point once and ignores a row index past
    // asked, as the cases below check.
    const struct {
        const char* name;
        Names asked;
        std::vector<std::size_t> deletedRows;
        Names kept;
        Names gone;
    } cases[] = {
        {"one row of a point listed twice", {"A", "B", "A"}, {2}, {"A", "B"}, {}},
        {"the other row of a point listed twice", {"A", "B", "A"}, {0}, {"B", "A"}, {}},
        {"every row of a point listed twice", {"A", "B", "A"}, {0, 2}, {"B"}, {"A"}},
        {"two of three rows of a point", {"A", "A", "B", "A"}, {0, 3}, {"A", "B"}, {}},
        {"a point listed once beside one listed twice", {"A", "B", "A"}, {1, 2}, {"A"}, {"B"}},
        {"points listed once, in the order of their rows", {"A", "B", "C"}, {2, 0}, {"B"}, {"C", "A"}},
        {"rebuilt list without the deleted name", {"A", "B"}, {0}, {"B", "C"}, {"A"}},
        {"a row past the list", {"A"}, {3}, {"A"}, {}},
        {"every row", {"A", "A"}, {0, 1}, {}, {"A"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesGoneAfterDeleting(c.asked, c.deletedRows, c.kept), c.gone) << c.name;
    }
}

}  // namespace
}  // namespace dorvane
