#include "gui/shell/SampleDeletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvane {
namespace {

using Names = std::vector<std::string>;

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

}  // namespace
}  // namespace dorvane
