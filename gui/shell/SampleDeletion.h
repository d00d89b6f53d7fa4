#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dorvane {

// The sample list after the user agreed to delete the rows `deletedRows` of
// `asked`, the list as it was when the question was put. When the list is
// still `asked`, exactly those rows go (a name listed twice keeps its other
// row); when it was rebuilt meanwhile (a live folder gained a point), the
// rows of `now` that carry a deleted name go and every other row stays.
std::vector<std::string> samplesKeptAfterDeleting(const std::vector<std::string>& asked,
                                                  const std::vector<std::size_t>& deletedRows,
                                                  const std::vector<std::string>& now);

// The names of the deleted rows of `asked` that no row of `kept` (the list
// after the deletion) names any more, each once, in the order of their first
// deleted row. A point's result goes with the last row that names it: while
// another row still names the point, its result stays.
std::vector<std::string> namesGoneAfterDeleting(const std::vector<std::string>& asked,
                                                const std::vector<std::size_t>& deletedRows,
                                                const std::vector<std::string>& kept);

}  // namespace dorvane
