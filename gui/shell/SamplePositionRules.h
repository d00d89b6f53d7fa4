#pragma once

#include "gui/shell/PositionResolution.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane {

class InputConfig;

// Position (x, y) of a sample point on the measured sample.
using SamplePoint = std::pair<double, double>;

// Where a sample point lies, and the resolution its position is written in
// on each axis (0: exactly where it lies).
struct SamplePlace {
    SamplePoint position;
    PositionResolution resolution;
};

// The positioning mode of a configuration: Analysis.Positioning_mode, else the
// older key "Positioning mode", when it holds a string; "Scan" otherwise.
std::string positioningModeOf(const InputConfig* config);

// Analysis.Sample_list of a configuration; empty when it is missing or holds
// something else than a list of strings.
std::vector<std::string> sampleListOf(const InputConfig* config);

// "batch" in any letter case places samples by their index in the sample list.
bool isGridPositioning(const std::string& mode);

// Whether switching from `before` to `after` moves samples. Before the first
// edit (`before` empty) nothing moved; a change of letter case alone neither.
bool positioningModeChanged(const std::string& before, const std::string& after);

// The fields between "_" of a name, as std::getline splits it: consecutive
// separators give empty fields, a trailing "_" gives no empty last field.
std::vector<std::string> splitNameFields(const std::string& name);

// Grid rule: every listed sample at its first index i on a square grid of
// ceil(sqrt(n)) columns, at (i mod columns, i div columns). A sample that is
// not listed lies at (0, 0).
std::unordered_map<std::string, SamplePoint> gridPositions(const std::vector<std::string>& samples);

// Name rule: the 4th-last and 2nd-last fields of the name, read as numbers
// with "." as decimal point (longest numeric prefix), times 1e-6. (0, 0) when
// the name has fewer than 4 fields or a field does not start with a number.
// A field such as "inf" or "nan" gives a position that lies nowhere: both
// coordinates NaN, the "unknown position" of a result, so that the maps leave
// the point out instead of stretching their axes to infinity.
// The resolution is the one the name writes its position in, in metres, each
// axis its own: the worth of the last digit of its X number and of its Y
// number ("Scan_839_X_545_Y": 1e-6 and 1e-6, "Scan_838.670568_X_545_Y": 1e-12
// and 1e-6, "G_1e+06_X_1.0001e+06_Y": 1 and 1e-4); 0 when no position is
// taken from the name: the point then lies exactly at (0, 0) or nowhere.
SamplePlace namePlace(const std::string& name);

// The resolution each listed point's position is written in, places[i]
// being where names[i] lies. A name is as precise as it is written: a whole
// micrometre among names with decimals is still a whole micrometre. Only a
// number whose writing cannot tell its point from another listed point (the
// box it leaves open around its position, edges included, holds that
// point) shows fewer digits than it was written to, as a writer that drops
// trailing zeros writes it ("1e+06" for 1.00000e+06 as printf's %g writes
// it, "0" for 0.0 beside "0.1"): such a number is taken as fine as the
// finest number of the same magnitude (the same power of ten) that a name
// of the same form writes on that axis, a 0, which has no magnitude, as
// fine as the finest number of its form on that axis. Names of one form
// share the fields around their two numbers ("G_1e+06_X_1e+06_Y" and
// "G_1.00001e+06_X_1e+06_Y"); a name of another form, such as a reference
// point "Ref_1e3_X_1e3_Y" among a scan's names, keeps the resolution it
// writes. A number never becomes finer than some name of its form writes,
// nor does one written in other than decimal digits change. An entry
// without a resolution of its own (0: an exact position) keeps it.
std::vector<PositionResolution> listedResolutions(const std::vector<std::string>& names,
                                                  const std::vector<SamplePlace>& places);

}  // namespace dorvane
