#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

// Polynomial depth profiles whose verdict no grid and no fixed share of
// their terms gets right, for every table that judges profiles: the
// negative-profile rule's own, the project check's and the four doors'.
// Their least values were worked out in arithmetic of at least 266 bits
// from the very doubles below.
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

// T*_100, each coefficient (up to 1.7e75) the double nearest the exact
// one: that rounding alone moves its value by up to 2e60 at the layer's
// bottom, where the doubles make it -4.4e59, as large as anywhere in the
// layer; beyond t = 0.1 its values in doubles are that rounding's noise.
inline const std::vector<double> kChebyshev100{
    1.0, -20000.0, 66660000.0, -88844448000.0, 63403205712000.0, -2.81341158146048e+16, 8.50417591668736e+18,
    -1.862321073271931e+21, 3.088659500021497e+23, -4.011623632969097e+25, 4.1885573489916295e+27,
    -3.590192013421397e+29, 2.570109195694926e+31, -1.558830537401181e+33, 8.108393128672492e+34,
    -3.6549281026898905e+36, 1.4406017017658741e+38, -5.0043575693428436e+39, 1.5427719478059795e+41,
    -4.246902238113985e+42, 1.0496382223892489e+44, -2.340656663167663e+45, 4.730303814634183e+46,
    -8.698274608707032e+47, 1.4606623904089417e+49, -2.2473930395451207e+50, 3.177874773112445e+51,
    -4.141230521942758e+52, 4.9861491128482224e+53, -5.559872985361067e+54, 5.753997364171979e+55,
    -5.5379562151205715e+56, 4.966030379809012e+57, -4.156185425563235e+58, 3.251603891764178e+59,
    -2.3815473969989556e+60, 1.6352174028690013e+61, -1.0539009459142382e+62, 6.383311623990028e+62,
    -3.637403546777135e+63, 1.9519964982989448e+64, -9.874598365378583e+64, 4.7129537465051305e+65,
    -2.123988347809371e+66, 9.045260722567494e+66, -3.642496003335045e+67, 1.3879075789105102e+68,
    -5.006755137099274e+68, 1.7108609330324756e+69, -5.5404105788419664e+69, 1.7010739389341454e+70,
    -4.9536224197266905e+70, 1.3686277925152272e+71, -3.5886822548755066e+71, 8.932576702945576e+71,
    -2.111038310714477e+72, 4.73761010850498e+72, -1.0097486658835022e+73, 2.0440219620328404e+73,
    -3.9299231464725275e+73, 7.176237812844372e+73, -1.2444905027016388e+74, 2.0493458868249647e+74,
    -3.2040059122017733e+74, 4.754763695002188e+74, -6.695796029885014e+74, 8.944765688777691e+74,
    -1.1330772651208908e+75, 1.360433291520965e+75, -1.5473795356430144e+75, 1.666335331394399e+75,
    -1.6977944641117642e+75, 1.635462849170598e+75, -1.488217115088446e+75, 1.2780772466589687e+75,
    -1.0348136848116643e+75, 7.890048572762341e+74, -5.657849956938822e+74, 3.810274139734978e+74,
    -2.406036205950524e+74, 1.4220581915358522e+74, -7.851252955339418e+73, 4.040170419484103e+73,
    -1.932909571994147e+73, 8.573255886047607e+72, -3.514050167563405e+72, 1.3261919237030392e+72,
    -4.588935976775914e+71, 1.4487926440963958e+71, -4.1496555641229844e+70, 1.0710284193434743e+70,
    -2.4709537936404603e+69, 5.045817974896592e+68, -9.009446567208562e+67, 1.384885915610282e+67,
    -1.7956081378672995e+66, 1.9095963508078283e+65, -1.5994055221765263e+64, 9.892712334969409e+62,
    -4.0173451106474757e+61, 8.034690221294951e+59};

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

// The squares of the polynomials whose roots are k / 14 for k = 1 .. 13,
// and k / 16 for k = 1 .. 15, each coefficient the double nearest the
// exact one. The first is largest at the layer's edges, 6.2e-11, where the
// rounding of its coefficients (of up to 4,316) is up to 2.7e-12: known to
// a digit, below 0 within that rounding. The second is 1.3e-12 there, its
// rounding 1.3e-11: known to no digit.
inline const std::vector<double> kSquareOfThirteenRoots{
    6.155051699436343e-11, -5.480688548711851e-09, 2.2505940938926064e-07, -5.6900979669619546e-06,
    9.975839495428499e-05, -0.001294642289922398, 0.012959660385076177, -0.10291038629579823, 0.661365219811602,
    -3.490690032259919, 15.29605163546495, -56.09119186926231, 173.09816024617695, -451.17447307386,
    995.0443081457348, -1857.0651665779608, 2927.9917780023306, -3885.970973951307, 4315.82506837549,
    -3976.4347000930734, 3002.049209805226, -1824.7873542274053, 870.675473760933, -313.85714285714283,
    80.32142857142857, -13.0, 1.0};
inline const std::vector<double> kSquareOfFifteenRoots{
    1.2864702354650818e-12, -1.3660169069588366e-10, 6.731914567261901e-09, -2.0564242600750852e-07,
    4.38719199411791e-06, -6.980809986002919e-05, 0.0008636875755145849, -0.008550080850931114, 0.06914175184460446,
    -0.46386552315727836, 2.612488276827279, -12.464453959929207, 50.731403541640866, -177.07175573791378,
    532.0413860585749, -1379.6354605249846, 3091.6575367907058, -5988.441706380348, 10016.416168706975,
    -14435.319898477246, 17860.29413926899, -18872.020810015965, 16906.64159236243, -12714.94746208191,
    7920.730841159821, -4012.2702026367188, 1609.9799194335938, -492.1875, 107.65625, -15.0, 1.0};

// `coefficients` with `amount` taken from the constant: a profile lowered
// by it.
inline std::vector<double> lowered(std::vector<double> coefficients, double amount) {
    coefficients.front() -= amount;
    return coefficients;
}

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

// 1 and `degree` pseudo-random coefficients in [-1, 1) from a fixed linear
// congruential sequence (the one the profile_check benchmark judges): a
// dense polynomial whose coefficients cancel no more than their sizes
// tell. Of degree 10,000 it turns at kPseudoRandomTurns, where its least
// value, -7.27093085246, stands at the second; its roots in the layer are
// kPseudoRandomRoots (each worked out by the chain of derivatives, in
// minutes).
inline std::vector<double> pseudoRandomPolynomial(int degree) {
    std::vector<double> coefficients{1.0};
    std::uint64_t state = 88172645463325252ULL;
    for (int k = 1; k <= degree; ++k) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        coefficients.push_back(static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0);
    }
    return coefficients;
}
// `coefficients` beside pseudo-random terms of up to 1e-12 (those of
// pseudoRandomPolynomial, scaled) up to `degree`: a dense polynomial of a
// high degree whose low coefficients cancel beyond what their sizes tell,
// and whose roots and turning points those small terms move by less than
// 1e-9.
inline std::vector<double> besideSmallTerms(std::vector<double> coefficients, int degree) {
    const std::vector<double> small = pseudoRandomPolynomial(degree);
    for (std::size_t k = coefficients.size(); k < small.size(); ++k) coefficients.push_back(1e-12 * small[k]);
    return coefficients;
}
inline const std::vector<double> kPseudoRandomTurns{0.25295497143961176, 0.99946915622913945};
inline const std::vector<double> kPseudoRandomRoots{0.79015020280987547, 0.99990621602814367};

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
