#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "config/ParameterConstraint.h"
#include "config/ParameterEntry.h"
#include "gui/analysis/HeatInterpolation.h"
#include "gui/analysis/PositionUnit.h"
#include "gui/shell/PositionResolution.h"

namespace dorvane {

// Choices of the heat-map view that do not depend on widgets.

// The mode a preference text names: "none"/"nearest", "quadratic", "cubic",
// "idw", "upsampling", "delaunaylinear"/"tricontourf" in any ASCII case;
// every other text is Linear.
HeatInterpolation interpolationModeFromKey(const std::string& text);

// The preference text of a mode; "Linear" for a value outside the modes.
std::string interpolationModeName(HeatInterpolation mode);

// Cache key of one map, e.g. "Fe|40|500|Linear|160": quantity, depth step,
// depth x 1000 rounded (halves away from zero), mode name and grid size.
std::string heatmapCacheKey(const std::string& quantity, int depthStep, double depth, HeatInterpolation mode,
                            int gridSize);

// Nodes per axis of a map of sampleCount samples: 2 sqrt(N) within 120..400
// for the cell-averaging modes; for IDW and DelaunayLinear the preference
// viewer_gridSize within 16..128 when it is 1 or more, else a size that
// grows with the sample count.
int heatmapGridSize(HeatInterpolation mode, std::size_t sampleCount, int gridSizePreference);

// The box of the positions whose x and y are both finite, and their number;
// without any, the bounds are infinite with the lower above the upper.
// finitePositionBox also tells whether those positions all lie on one
// straight line, slanted or not, or at one position, within what their
// writing leaves open: `resolution` holds, position by position, the
// resolution each is written in on each axis (1e-6 for an axis written in
// whole micrometres), so that a position may lie anywhere in its box, up to
// half of its own x resolution from its written x and half of its own y
// resolution from its written y, and at least a millionth of the positions'
// extent, whatever their scale; without it (empty) every position is exact
// but for that millionth. They lie on one line when one line passes through
// every box, not merely along the edges of boxes that touch (as those of a
// grid written at its own pitch do), and their spread across their main
// direction is less than a quarter of their spread along it: points whose
// spread across is comparable to their spread along cover an area, however
// coarsely they are written.
struct FinitePositionBox {
    double xmin = std::numeric_limits<double>::infinity();
    double xmax = -std::numeric_limits<double>::infinity();
    double ymin = std::numeric_limits<double>::infinity();
    double ymax = -std::numeric_limits<double>::infinity();
    std::size_t count = 0;
    bool onOneLine = false;
};
FinitePositionBox finitePositionBox(const std::vector<double>& x, const std::vector<double>& y,
                                    const std::vector<PositionResolution>& resolution = {});

// The unit a map over the positions of this box shows them in, on its axes
// and in what it says: that of the range around the box that pointMapBounds
// gives, which holds the box with room on each side, also for a box without
// area. `lengths` tells positions in metres from grid indices.
PositionUnit mapPositionUnit(const FinitePositionBox& box, bool lengths);

// Why a map cannot be drawn over the sample positions of this box, as the
// map says it in two lines: a map needs positions that span an area, and one
// point, or points that share one position or one X or Y value ("all sample
// points lie at Y = 545 µm", in `unit`), or that lie on any other line, span
// none. Empty when the positions span an area, or when the box holds none.
std::string undrawableMapNotice(const FinitePositionBox& box, const PositionUnit& unit);

// A quantity that no fit varies: a parameter of the project that is FIXED.
struct FixedQuantity {
    std::string name;
    double value = 0.0;
};

// The quantity as fixed when the project's parameters name it and none of
// those entries is FREE (in any letter case), with the value of the last of
// them, as a fit takes it; nothing when no entry names it, when one is FREE,
// or when a link names it, since a link sets its value (from a FREE link's
// fitted value, sample by sample).
std::optional<FixedQuantity> fixedQuantity(const std::string& quantity, const std::vector<ParameterEntry>& parameters,
                                           const std::vector<ParameterConstraint>& constraints);

// Why one map cannot show the values of its samples: x, y and z are the
// positions and values of the samples the store holds (NaN where a sample
// holds none), each position written in its `resolution` (empty: exact),
// shown among the listed points that span the box `listed`.
// In turn: no sample at a finite position holds a value (in one short line,
// for a map that may be small), or, for a fixed quantity, that it has its one
// value at every point ("RBS_fwhm is fixed at 25 for every sample point"),
// since no fit gives it another; the listed points span no area, in the words
// of undrawableMapNotice, as they are true of every point; the points with
// values span none, while the others, without values yet, do: then it says
// that only one point has a value, or that those with values lie at one
// position or on one line. Empty otherwise.
// A coordinate the notice names is written in `unit`.
std::string mapNotice(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                      const std::vector<PositionResolution>& resolution, const FinitePositionBox& listed,
                      const PositionUnit& unit, const std::optional<FixedQuantity>& fixed = std::nullopt);

// The range a map's axes span: the box of every listed point, whether it has
// a value or not, around the box of the values the map draws, counting the
// listed points. A box whose lower bound lies above its upper one (that of
// no finite position) adds nothing.
FinitePositionBox mapAxesBox(const FinitePositionBox& values, const FinitePositionBox& listed);

// The sample points of the list as the maps see them, counted.
struct ListedPointCounts {
    std::size_t listed = 0;      // names in the sample list
    std::size_t shown = 0;       // of them, those not excluded from the views
    std::size_t withResult = 0;  // of those, the ones the result store holds
    std::size_t placed = 0;      // of the points the maps show, those at a finite position
};

// Why the maps cannot show the values of any quantity, in one short line
// that leaves a small map room for its points: the list is empty, every
// point is excluded, no listed point has a result yet, or none lies at a
// position. Empty when the points with results can be mapped; each map may
// then still say why it cannot be drawn (mapNotice).
std::string mapsWithoutValuesNotice(const ListedPointCounts& counts);

// The titles of the frames that say why the maps show no values: one frame
// per map the quantity asks for, under that map's title, or, when it asks
// for none (no element chosen yet), one under the quantity's own name, so
// that the reason is always said.
std::vector<std::string> framesWithoutValues(const std::vector<std::string>& mapTitles, const std::string& quantity);

// What the map of a chosen element says when the project's layers no longer
// hold it (another project was opened since it was chosen), in the words of
// undrawableMapNotice; mode is the Show entry it was chosen with.
std::string missingElementNotice(const std::string& element, const std::string& mode);

// What the one frame of an element view says when it has no element to map,
// in the same words: for a view of the user's choice (chosen set: "Two
// elements", "Three elements") that none is chosen, as after Clear Project or
// when every question was cancelled, and that the entry is to be picked
// again; for a view of the project's elements, that it has none.
std::string noElementNotice(const std::string& mode, bool chosen);

// Keeps every s-th sample (s = ceil(N / cap)) when there are more than cap.
void thinSamples(std::size_t cap, std::vector<double>& x, std::vector<double>& y, std::vector<double>& z);

}  // namespace dorvane
