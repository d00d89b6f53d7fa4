#pragma once

#include <charconv>
#include <string>
#include <vector>

// Polynomial depth profiles whose verdict no grid and no fixed share of
// their terms gets right, for every table that judges profiles: the
// negative-profile rule's own, the project check's and the four doors'.
// Their least values were worked out in 400-bit arithmetic from the very
// doubles below.
namespace dorvane::testing::profiles {

// The shifted Chebyshev polynomials T*_n(t) = T_n(2t - 1) of degree 16 and
// 20: between -1 and 1 over the layer, their coefficients up to 2e11 and
// 2e14 exact in a double.
inline const std::vector<double> kChebyshev16{
    1, -512, 43520, -1462272, 25798656, -275185664, 1926299648, -9313976320, 32133218304, -80648077312,
    148562247680, -200655503360, 196293427200, -135291469824, 62277025792, -17179869184, 2147483648};
inline const std::vector<double> kChebyshev20{
    1, -800, 106400, -5617920, 156900480, -2677768192, 30429184000, -243433472000, 1424085811200,
    -6254808268800, 21002987765760, -54553214976000, 110292369408000, -173752901959680, 212364657950720,
    -199183403319296, 140552804761600, -72155450572800, 25426206392320, -5497558138880, 549755813888};

// `chebyshev` + 1 - t^n / 2 (`dip`), or + 1: the first is below 0 near the
// layer's bottom, where t^n / 2 is near 1/2 and T*_n near -1 (-0.4293206255
// at 0.9906458943 for degree 16, -0.4425119177 at 0.9939783433 for 20);
// the second touches 0 at each of T*_n's troughs. Adding up the terms of
// either in doubles there loses up to 1e-3 (degree 16) and 2 (degree 20).
inline std::vector<double> liftedChebyshev(std::vector<double> chebyshev, bool dip) {
    chebyshev.front() += 1.0;
    if (dip) chebyshev.back() -= 0.5;
    return chebyshev;
}

// The square of the polynomial whose roots are 0.1, 0.2, ... 0.9, each
// coefficient the double nearest the exact one: that rounding takes it
// below 0 by up to 4.6e-15 (at 0.9), within what its coefficients of up to
// 226 may make of 0.
inline const std::vector<double> kSquareOfNineRoots{
    1.316818944e-07, -7.4504779776e-06, 0.0001904957035776, -0.0029329493472, 0.0305651564136, -0.229620524688,
    1.292155115896,  -5.582444238,      18.8097696345,      -49.89316905,     104.60514381,    -173.19618,
    225.08413,       -226.7622,         173.3946,           -97.2,            37.65,           -9.0,
    1.0};

// `level` - t^2499 + t^2500, whose least value, kHighDegreeLeast plus the
// level, stands at t = 0.9996; the values of its lower derivatives at their
// own turning points (t^m for m up to 2,499 at t as small as 0.2) fall
// below the range of a double.
inline std::vector<double> highDegreeTurn(double level) {
    std::vector<double> coefficients(2501, 0.0);
    coefficients.front() = level;
    coefficients[2499] = -1.0;
    coefficients[2500] = 1.0;
    return coefficients;
}
// -(2499/2500)^2499 / 2500, to the nearest double.
constexpr double kHighDegreeLeast = -0.00014718121369271985;

// `level` - t^1500 + t^3000, whose least value, the level less 1/4, stands
// at t = 2^(-1/1500): its derivatives' coefficients c_1500 C(1500, k) and
// c_3000 C(3000, k) lie 2^1500 and more apart, beyond the range of a
// double.
inline std::vector<double> wideDerivativesTurn(double level) {
    std::vector<double> coefficients(3001, 0.0);
    coefficients.front() = level;
    coefficients[1500] = -1.0;
    coefficients[3000] = 1.0;
    return coefficients;
}

// The coefficients of a profile whose terms add up beyond the range of a
// double at the layer's bottom, where it is -1e308: below 0 from 0.85 on.
inline const std::vector<double> kOverflowing{1e308, 1e308, -1e308, -1e308, -1e308};

// A number as a project writes it: the shortest text that reads back as
// the very same double, a float to TOML ("2.0", not "2").
inline std::string tomlNumber(double value) {
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, written.ptr);
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";
    return text;
}

}  // namespace dorvane::testing::profiles
