/*
 * Keeps a target and measuring setup as an editable document and simulates its spectrum with an
 * engine. open reads a reference file: its engine configuration supplies everything the document
 * does not hold, and an optional [simnra] table restores the setup, layers, isotope switch and
 * stored spectra; saveAs writes both back into one file. The setters and the layer, element and
 * isotope accessors, all numbered from 1, edit the setup and layers in memory only.
 * calculateSpectrum turns these into engine layers, expands rough layers into weighted thickness
 * cases, and stores the summed spectrum and one spectrum per element in the spectra map. Failures
 * return false and leave the reason in lastMessage.
 */
#include "platform/simnra/SIMNRA.h"

#include "config/AtomicFile.h"
#include "config/TomlFile.h"
#include "config/ValidationReport.h"
#include "core/species/IsotopMass.h"
#include "core/vorn/RuntimeCase.h"
#include "core/vorn/SpectrumSynthesis.h"
#include "core/vorn/kernel/Nuclides.h"
#include "platform/simnra/GammaThicknessSteps.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

// The engine lists each setting it refuses on a line of its own; the last
// message is read as one line (a point's reason in the Message view and on
// the batch programs' terminal), so the refusals are joined on it.
std::string asOneLine(const std::string& text) {
    // Each line holding more than spaces, tabs and carriage returns is kept as it stands and
    // joined with "; ", so "a\n\nb" gives "a; b"; a text of blank lines only gives an empty
    // string.
    std::string line;
    std::istringstream lines(text);
    for (std::string part; std::getline(lines, part);) {
        if (part.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!line.empty()) line += "; ";
        line += part;
    }
    return line;
}

// Ids of the spectra map: 1 is the measured spectrum, 2 the simulated total, and from 3 on there
// is one spectrum per target element, in the order targetElementZs gives.
constexpr int measuredSpectrumId = 1;
constexpr int simulatedSpectrumId = 2;
constexpr int firstElementSpectrumId = 3;
// The only format value saveAs accepts.
constexpr int stateFileFormat = 2;

// A code unit up to 0xFF becomes that single byte; larger ones become two to four bytes in the
// UTF-8 bit layout, so U+20AC gives E2 82 AC. Each wchar_t is encoded on its own.
std::string narrowPath(const wchar_t* path) {
    std::string bytes;
    for (; *path != L'\0'; ++path) {
        const auto code = static_cast<std::uint32_t>(*path);
        if (code <= 0xFF) {
            bytes.push_back(static_cast<char>(code));
        } else if (code <= 0x7FF) {
            bytes.push_back(static_cast<char>(0xC0 | (code >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code <= 0xFFFF) {
            bytes.push_back(static_cast<char>(0xE0 | (code >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (code >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return bytes;
}

// Texts leave as wide strings one byte per character, the way callers narrow them.
std::wstring widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    // Casting through unsigned char keeps bytes above 0x7F from turning negative, so every byte
    // maps to a code unit from 0 to 0xFF, and narrowText gives back exactly the original bytes.
    for (const char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

// Narrows document texts the same way as paths. For a string made by widen this is the exact
// reverse, since every code unit stays at or below 0xFF.
std::string narrowText(const std::wstring& text) {
    return narrowPath(text.c_str());
}

// Valid atomic numbers run from 1 to one below the table's element count; anything else gives
// nullptr, which callers use as the test for a known element.
const char* symbolOfZ(int z) {
    if (z < 1 || z >= static_cast<int>(dorvane::IsotopMass::elementCount)) return nullptr;
    return dorvane::IsotopMass::elementTable[z].symbol;
}

// The isotopes of element z with an abundance above 0, taken from the element's slice of the
// isotope table, with the abundance as the concentration; an unknown z gives an empty list.
std::vector<SIMNRA::Isotope> naturalIsotopes(int z) {
    std::vector<SIMNRA::Isotope> isotopes;
    if (!symbolOfZ(z)) return isotopes;
    const auto& element = dorvane::IsotopMass::elementTable[z];
    for (std::uint64_t i = 0; i < element.isotopeCount; ++i) {
        const auto& isotope = dorvane::IsotopMass::isotopeTable[element.firstIsotope + i];
        if (isotope.abundance > 0.0) isotopes.push_back({isotope.mass, isotope.abundance});
    }
    return isotopes;
}

// Joins only the diagnostics of level 1 as "section.key: message", separated by "; ", so a refusal
// reads as one line.
std::string errorLines(const dorvane::ValidationReport& report) {
    std::string text;
    for (const auto& d : report.diagnostics) {
        if (d.level != 1) continue;
        if (!text.empty()) text += "; ";
        text += d.section + "." + d.key + ": " + d.message;
    }
    return text;
}

// Seventeen significant digits let any double be read back as the same value, so saved thicknesses
// and concentrations lose nothing.
std::string fullPrecision(double value) {
    std::ostringstream out;
    out << std::setprecision(17) << value;
    return out.str();
}

// Copies the configuration's setup and measuring times into a document setup, reading both
// sections afresh on each call.
SIMNRA::Setup setupOf(const vorn::Config& config) {
    const vorn::SetupConfigData setup = config.setup.data();
    const vorn::CalculationConfigData calculation = config.calculation.data();
    SIMNRA::Setup values;
    values.particlesSr = setup.particlesSr;
    values.calibrationOffset = setup.calibrationOffset;
    values.calibrationLinear = setup.calibrationLinear;
    values.calibrationQuadratic = setup.calibrationQuadratic;
    values.detectorResolution = setup.detectorFwhmKeV;
    values.beamEnergy = setup.beamEnergyKeV;
    values.beamSpread = setup.beamSpreadKeV;
    values.realTime = calculation.realTimeS;
    values.liveTime = calculation.liveTimeS;
    return values;
}

// The target section's layers as a structure: every constituent (element,
// isotope or formula) is resolved into nuclides, which are gathered by element
// in order of first appearance.
std::vector<SIMNRA::Layer> layersOfTarget(const vorn::Config& config) {
    const std::vector<vorn::RuntimeLayer> runtimeLayers = vorn::materialToRuntimeLayers(config.target.data());
    std::vector<SIMNRA::Layer> layers;
    for (std::size_t l = 0; l < runtimeLayers.size(); ++l) {
        SIMNRA::Layer layer;
        layer.thickness = runtimeLayers[l].thickness;
        for (const auto& constituent : runtimeLayers[l].isotopes) {
            std::string name = constituent.name;
            // Trimming turns an all-blank name into an empty one; a name that resolves to no
            // nuclides throws with the layer's number counted from 1.
            name.erase(0, name.find_first_not_of(" \t"));
            name.erase(name.find_last_not_of(" \t") + 1);
            const auto nuclides = vorn::kernel::resolveNuclides(name);
            if (nuclides.empty()) {
                throw std::runtime_error("target layer " + std::to_string(l + 1) + ": unknown species '" + name + "'");
            }
            for (const auto& nuclide : nuclides) {
                // Nuclides of the same Z from different constituents merge into one element, and
                // isotopes merge only when their masses are exactly equal.
                auto element = std::find_if(layer.elements.begin(), layer.elements.end(),
                                            [&](const SIMNRA::Element& e) { return e.z == nuclide.z; });
                if (element == layer.elements.end()) {
                    SIMNRA::Element added;
                    added.name = widen(nuclide.element);
                    added.z = nuclide.z;
                    layer.elements.push_back(std::move(added));
                    element = std::prev(layer.elements.end());
                }
                // A negative constituent amount counts as 0; the amount is split over the
                // constituent's nuclides by their fractions.
                const double amount = std::max(constituent.amount, 0.0) * nuclide.fraction;
                element->concentration += amount;
                auto isotope = std::find_if(element->isotopes.begin(), element->isotopes.end(),
                                            [&](const SIMNRA::Isotope& i) { return i.mass == nuclide.massAmu; });
                if (isotope == element->isotopes.end()) {
                    element->isotopes.push_back({nuclide.massAmu, amount});
                } else {
                    isotope->concentration += amount;
                }
            }
        }
        // Worked case: elements that gathered 2 and 1 end with concentrations 2/3 and 1/3, and an
        // element of 2 whose isotopes gathered 1.5 and 0.5 keeps them as 0.75 and 0.25. Isotope
        // concentrations are therefore shares of their element, not of the layer.
        double total = 0.0;
        for (const auto& element : layer.elements) total += element.concentration;
        for (auto& element : layer.elements) {
            for (auto& isotope : element.isotopes) {
                // An element with no amount gets isotope concentrations of 0 instead of a division
                // by zero.
                isotope.concentration = element.concentration > 0.0 ? isotope.concentration / element.concentration
                                                                    : 0.0;
            }
            // With a total of 0 the element concentrations are left as gathered.
            if (total > 0.0) element.concentration /= total;
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

// ---- the [simnra] table of a state file --------------------------------------

toml::array numberArray(const std::vector<double>& values) {
    toml::array array;
    for (const double v : values) array.push_back(v);
    return array;
}

// A missing node, or one that is not an array, gives an empty list; an item that does not convert
// to a double reads as 0.0, so positions stay aligned with the array.
std::vector<double> readNumbers(const toml::node* node) {
    std::vector<double> values;
    const auto* array = node ? node->as_array() : nullptr;
    if (!array) return values;
    for (const auto& item : *array) values.push_back(item.value<double>().value_or(0.0));
    return values;
}

// Builds the [simnra] table that readStateTable reads back under the same keys. Only the measured
// and simulated spectra are stored; element spectra are left out, so after open they exist again
// only once calculateSpectrum runs.
toml::table stateTable(const SIMNRA::Setup& setup, const std::vector<SIMNRA::Layer>& layers, bool calculateIsotopes,
                       const std::map<int, std::vector<double>>& spectra) {
    toml::table setupTable{{"particles_sr", setup.particlesSr},
                           {"calibration_offset", setup.calibrationOffset},
                           {"calibration_linear", setup.calibrationLinear},
                           {"calibration_quadratic", setup.calibrationQuadratic},
                           {"detector_resolution", setup.detectorResolution},
                           {"beam_energy", setup.beamEnergy},
                           {"beam_spread", setup.beamSpread},
                           {"real_time", setup.realTime},
                           {"live_time", setup.liveTime}};
    toml::array layerArray;
    for (const auto& layer : layers) {
        toml::array elementArray;
        for (const auto& element : layer.elements) {
            std::vector<double> masses, concentrations;
            for (const auto& isotope : element.isotopes) {
                masses.push_back(isotope.mass);
                concentrations.push_back(isotope.concentration);
            }
            elementArray.push_back(toml::table{{"name", narrowText(element.name)},
                                               {"z", static_cast<std::int64_t>(element.z)},
                                               {"concentration", element.concentration},
                                               {"isotope_masses", numberArray(masses)},
                                               {"isotope_concentrations", numberArray(concentrations)}});
        }
        layerArray.push_back(toml::table{{"thickness", layer.thickness},
                                         {"has_roughness", layer.hasRoughness},
                                         {"roughness", layer.roughness},
                                         {"has_porosity", layer.hasPorosity},
                                         {"porosity_fraction", layer.porosityFraction},
                                         {"pore_diameter", layer.poreDiameter},
                                         {"elements", std::move(elementArray)}});
    }
    toml::table spectraTable;
    if (auto it = spectra.find(measuredSpectrumId); it != spectra.end()) {
        spectraTable.insert("measured", numberArray(it->second));
    }
    if (auto it = spectra.find(simulatedSpectrumId); it != spectra.end()) {
        spectraTable.insert("simulated", numberArray(it->second));
    }
    return toml::table{{"simnra", toml::table{{"format_version", 1},
                                              {"calculate_isotopes", calculateIsotopes},
                                              {"setup", std::move(setupTable)},
                                              {"layers", std::move(layerArray)},
                                              {"spectra", std::move(spectraTable)}}}};
}

// Reads what a state file adds to the engine configuration. Returns false when
// the file holds no [simnra] table (a plain reference file).
void requireAmount(double value, const std::string& key) {
    // The negated test also fails NaN, so only finite values of 0 or more pass.
    if (!(std::isfinite(value) && value >= 0.0)) {
        throw std::runtime_error(key + ": must be a finite number not below 0");
    }
}

// An empty file, a folder read as one, or a TOML file of another program
// parses as a document of engine defaults: a fit would run on a setup the
// user never wrote. A reference names at least one of the engine's tables.
bool holdsSimulationTables(const toml::table& root) {
    // One of these keys holding a table is enough; the same key holding a value of another type
    // does not count.
    for (const char* table : {"setup", "detector", "calculation", "target", "foil", "simulation", "cross_sections",
                              "reaction", "validation", "simnra"}) {
        if (root[table].is_table()) return true;
    }
    return false;
}

// Returns false without touching any output when root has no [simnra] table. The setup values and
// calculate_isotopes fall back to what the caller passed in, so a partial table overrides only
// what it names.
bool readStateTable(const toml::table& root, SIMNRA::Setup& setup, std::vector<SIMNRA::Layer>& layers,
                    bool& calculateIsotopes, std::map<int, std::vector<double>>& spectra) {
    const auto* state = root["simnra"].as_table();
    if (!state) return false;
    const toml::table& s = *state;
    calculateIsotopes = s["calculate_isotopes"].value_or(calculateIsotopes);
    if (const auto* values = s["setup"].as_table()) {
        const toml::table& v = *values;
        setup.particlesSr = v["particles_sr"].value_or(setup.particlesSr);
        setup.calibrationOffset = v["calibration_offset"].value_or(setup.calibrationOffset);
        setup.calibrationLinear = v["calibration_linear"].value_or(setup.calibrationLinear);
        setup.calibrationQuadratic = v["calibration_quadratic"].value_or(setup.calibrationQuadratic);
        setup.detectorResolution = v["detector_resolution"].value_or(setup.detectorResolution);
        setup.beamEnergy = v["beam_energy"].value_or(setup.beamEnergy);
        setup.beamSpread = v["beam_spread"].value_or(setup.beamSpread);
        setup.realTime = v["real_time"].value_or(setup.realTime);
        setup.liveTime = v["live_time"].value_or(setup.liveTime);
    }
    // An array of layers replaces the caller's layers completely, even when the array is empty;
    // without one the caller's layers are kept.
    if (const auto* layerArray = s["layers"].as_array()) {
        layers.clear();
        for (const auto& layerNode : *layerArray) {
            const auto* layerTable = layerNode.as_table();
            if (!layerTable) throw std::runtime_error("simnra.layers: every layer must be a table");
            const toml::table& t = *layerTable;
            // Keys in messages number layers and elements from 1, in the order they appear in the
            // file.
            const std::string layerKey = "simnra.layers[" + std::to_string(layers.size() + 1) + "]";
            SIMNRA::Layer layer;
            // Missing layer values read as 0 or false.
            layer.thickness = t["thickness"].value_or(0.0);
            // The engine would silently drop such a layer or element.
            requireAmount(layer.thickness, layerKey + ".thickness");
            layer.hasRoughness = t["has_roughness"].value_or(false);
            layer.roughness = t["roughness"].value_or(0.0);
            layer.hasPorosity = t["has_porosity"].value_or(false);
            layer.porosityFraction = t["porosity_fraction"].value_or(0.0);
            layer.poreDiameter = t["pore_diameter"].value_or(0.0);
            if (const auto* elementArray = t["elements"].as_array()) {
                for (const auto& elementNode : *elementArray) {
                    const auto* elementTable = elementNode.as_table();
                    if (!elementTable) throw std::runtime_error("simnra.layers.elements: every element must be a table");
                    const toml::table& e = *elementTable;
                    SIMNRA::Element element;
                    element.name = widen(e["name"].value_or(std::string()));
                    const std::string elementKey =
                        layerKey + ".elements[" + std::to_string(layer.elements.size() + 1) + "]";
                    const std::int64_t z = e["z"].value_or(std::int64_t{0});
                    // Narrowed, a larger z would name another element.
                    if (z < 0 || z > std::numeric_limits<int>::max()) {
                        throw std::runtime_error(elementKey + ".z: " + std::to_string(z) + " is no atomic number");
                    }
                    element.z = static_cast<int>(z);
                    element.concentration = e["concentration"].value_or(0.0);
                    requireAmount(element.concentration, elementKey + ".concentration");
                    const auto masses = readNumbers(e["isotope_masses"].node());
                    const auto concentrations = readNumbers(e["isotope_concentrations"].node());
                    // The masses decide how many isotopes there are: missing concentrations become
                    // 0 and surplus ones are dropped.
                    for (std::size_t i = 0; i < masses.size(); ++i) {
                        element.isotopes.push_back({masses[i], i < concentrations.size() ? concentrations[i] : 0.0});
                    }
                    layer.elements.push_back(std::move(element));
                }
            }
            layers.push_back(std::move(layer));
        }
    }
    // Only spectra present in the file replace the caller's; any others stay in the map.
    if (const auto* stored = s["spectra"].as_table()) {
        if (stored->contains("measured")) spectra[measuredSpectrumId] = readNumbers((*stored)["measured"].node());
        if (stored->contains("simulated")) spectra[simulatedSpectrumId] = readNumbers((*stored)["simulated"].node());
    }
    return true;
}

// A layer as the engine's composition text, full precision so that the file
// alone simulates the same target.
std::string compositionText(const SIMNRA::Layer& layer, bool calculateIsotopes) {
    std::string text;
    auto append = [&](const std::string& name, double amount) {
        if (!text.empty()) text += ",";
        text += name + ":" + fullPrecision(amount);
    };
    for (const auto& element : layer.elements) {
        const char* symbol = symbolOfZ(element.z);
        // An element whose Z has no symbol is written under its own name. Unlike runtimeLayersOf,
        // this function keeps it, and it also keeps elements of concentration 0 or below.
        const std::string name = symbol ? symbol : narrowText(element.name);
        double isotopeTotal = 0.0;
        for (const auto& isotope : element.isotopes) isotopeTotal += std::max(isotope.concentration, 0.0);
        if (!calculateIsotopes || isotopeTotal <= 0.0) {
            append(name, element.concentration);
            continue;
        }
        // Isotope concentrations are taken as shares of isotopeTotal, so an element of 0.6 with
        // isotopes of 3 and 1 gives entries of 0.45 and 0.15. A mass of 27.98 is named by its
        // rounded value 28, and isotopes at or below 0 are left out.
        for (const auto& isotope : element.isotopes) {
            if (isotope.concentration <= 0.0) continue;
            append(name + "-" + std::to_string(std::lround(isotope.mass)),
                   element.concentration * isotope.concentration / isotopeTotal);
        }
    }
    return text;
}

// Builds the engine layers that calculateSpectrum simulates. Each element is split into isotopes
// as compositionText does, but the names are checked against the engine's nuclides right away.
std::vector<vorn::RuntimeLayer> runtimeLayersOf(const std::vector<SIMNRA::Layer>& layers, bool calculateIsotopes) {
    std::vector<vorn::RuntimeLayer> result;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const SIMNRA::Layer& layer = layers[l];
        vorn::RuntimeLayer runtimeLayer;
        runtimeLayer.thickness = layer.thickness;
        runtimeLayer.stoppingCorrection = 1.0;
        for (std::size_t e = 0; e < layer.elements.size(); ++e) {
            const SIMNRA::Element& element = layer.elements[e];
            const std::string where = "layer " + std::to_string(l + 1) + ", element " + std::to_string(e + 1);
            const char* symbol = symbolOfZ(element.z);
            // The Z test comes before the concentration test, so an element with an unknown Z
            // refuses the calculation even at concentration 0. Once this function succeeds, every
            // Z in targetElementZs has a symbol.
            if (!symbol) throw std::runtime_error(where + ": no element with Z " + std::to_string(element.z));
            if (element.concentration <= 0.0) continue;
            double isotopeTotal = 0.0;
            for (const auto& isotope : element.isotopes) isotopeTotal += std::max(isotope.concentration, 0.0);
            if (!calculateIsotopes || isotopeTotal <= 0.0) {
                runtimeLayer.isotopes.push_back({symbol, element.concentration});
                continue;
            }
            for (const auto& isotope : element.isotopes) {
                if (isotope.concentration <= 0.0) continue;
                const std::string name = std::string(symbol) + "-" + std::to_string(std::lround(isotope.mass));
                // A rounded mass with no matching nuclide refuses the calculation; the message
                // gives the element's position and the full mass.
                if (vorn::kernel::resolveNuclides(name).empty()) {
                    throw std::runtime_error(where + ": no isotope of mass " + fullPrecision(isotope.mass));
                }
                runtimeLayer.isotopes.push_back({name, element.concentration * isotope.concentration / isotopeTotal});
            }
        }
        result.push_back(std::move(runtimeLayer));
    }
    if (result.empty()) {
        // The engine reads an empty layer list as "simulate the configured
        // target"; a document without layers has nothing to simulate.
        result.emplace_back();
    }
    return result;
}

// The engine's setup values that a document carries as its own setup: the
// document's owner sets them before a calculation (the times are kept apart,
// since only a measured time replaces the file's).
struct DocumentSetupValue {
    const char* key;  // of the engine's setup section
    // The Setup member that the engine key is read from and written to, used with .* in open and
    // applySetup.
    double SIMNRA::Setup::*field;
};
const DocumentSetupValue kDocumentSetup[] = {{"ParticlesSr", &SIMNRA::Setup::particlesSr},
                                             {"CalibrationOffset", &SIMNRA::Setup::calibrationOffset},
                                             {"CalibrationLinear", &SIMNRA::Setup::calibrationLinear},
                                             {"CalibrationQuadratic", &SIMNRA::Setup::calibrationQuadratic},
                                             {"DetectorFwhmKeV", &SIMNRA::Setup::detectorResolution},
                                             {"BeamEnergyKeV", &SIMNRA::Setup::beamEnergy},
                                             {"BeamSpreadKeV", &SIMNRA::Setup::beamSpread}};

// The configuration the document stands for: the reference with the current
// setup and target. Throws with the refused values.
void applySetup(vorn::Config& config, const SIMNRA::Setup& setup) {
    dorvane::SettingMap values;
    // The seven values go to the engine in one set call and the two times in a second one. If the
    // setup is refused the times are never applied; if the times are refused the setup values are
    // already in config.
    for (const DocumentSetupValue& value : kDocumentSetup) values[value.key] = setup.*value.field;
    dorvane::ValidationReport report = config.setup.set(values, true);
    if (report.hasErrors()) throw std::runtime_error("invalid setup: " + errorLines(report));
    report = config.calculation.set({{"RealTimeS", setup.realTime}, {"LiveTimeS", setup.liveTime}}, true);
    if (report.hasErrors()) throw std::runtime_error("invalid measuring time: " + errorLines(report));
}

bool sameSetup(const SIMNRA::Setup& a, const SIMNRA::Setup& b) {
    // Compares all nine fields exactly. A NaN field never compares equal, so prepareEngine
    // reapplies such a setup on every call.
    return a.particlesSr == b.particlesSr && a.calibrationOffset == b.calibrationOffset &&
           a.calibrationLinear == b.calibrationLinear && a.calibrationQuadratic == b.calibrationQuadratic &&
           a.detectorResolution == b.detectorResolution && a.beamEnergy == b.beamEnergy &&
           a.beamSpread == b.beamSpread && a.realTime == b.realTime && a.liveTime == b.liveTime;
}

vorn::Config documentConfig(const vorn::Config& reference, const SIMNRA::Setup& setup,
                            const std::vector<SIMNRA::Layer>* layers, bool calculateIsotopes) {
    // With layers null the reference's target is kept, as prepareEngine needs, since
    // calculateSpectrum passes its layers to the engine with every case. With layers given, the
    // target is rewritten from them so that a saved file alone simulates the document.
    vorn::Config config = reference;
    applySetup(config, setup);
    if (layers) {
        dorvane::ValidationReport report;
        std::vector<double> thicknesses;
        std::vector<std::string> compositions;
        for (const auto& layer : *layers) {
            thicknesses.push_back(layer.thickness);
            compositions.push_back(compositionText(layer, calculateIsotopes));
        }
        // Every stopping correction is written as 1, matching what runtimeLayersOf gives the
        // engine.
        report = config.target.set({{"NumberOfLayers", static_cast<std::int64_t>(layers->size())},
                                    {"ThicknessPerLayer", thicknesses},
                                    {"ElementsPerLayer", compositions},
                                    {"StoppingCorrectionPerLayer", std::vector<double>(layers->size(), 1.0)}},
                                   true);
        if (report.hasErrors()) throw std::runtime_error("invalid target: " + errorLines(report));
    }
    return config;
}

}  // namespace

// Members are initialized in declaration order, so config must be declared before setup and
// layers; the document's setup and layers start as copies of the default configuration's setup and
// target.
SIMNRA::SIMNRA(bool /*instanceFlag*/, int /*priority*/) : setup(setupOf(config)), layers(layersOfTarget(config)) {}

SIMNRA::~SIMNRA() = default;

// Records message as the last message and returns false, so callers can write return fail(...).
bool SIMNRA::fail(const std::string& message) {
    lastMessage = widen(message);
    return false;
}

std::wstring SIMNRA::getLastMessage() const { return lastMessage; }

// Asks a running calculation to stop; calculateSpectrum checks the engine's stop flag after the
// batch and fails with "stopped". In this file only resetStop clears the flag again.
void SIMNRA::requestStop() { engine.requestStop(); }

void SIMNRA::resetStop() { engine.resetStop(); }

bool SIMNRA::open(const wchar_t* path, int /*mode*/) {
    if (!path) return fail("open: no file name given");
    // Messages name the file by these bytes.
    const std::string file = narrowPath(path);
    // Read once: the engine configuration and the state table come from
    // the same content, whatever happens to the file meanwhile.
    std::string text;
    try {
        text = dorvane::readTomlFileText(file);
    } catch (const std::exception& error) {
        return fail("'" + file + "' cannot be opened: " + asOneLine(error.what()));
    }
    // Everything is parsed into locals and copied into the members only at the end, so a refused
    // file leaves the open document, its engine and its spectra unchanged.
    try {
        toml::table root;
        try {
            root = toml::parse(text, file);
        } catch (const toml::parse_error& error) {
            // A parse error is rethrown with its line number, so the refusal message carries it.
            throw std::runtime_error(std::string(error.description()) + " (line " +
                                     std::to_string(error.source().begin.line) + ")");
        }
        if (!holdsSimulationTables(root)) {
            throw std::runtime_error(
                "it holds no simulation setup (none of the tables [setup], [detector], [target] ... of an engine "
                "configuration): it is empty or not a reference file");
        }
        // The document's own setup is judged when it is calculated, as its
        // owner has set it by then: a value the owner replaces (a fit sets
        // every one of them) is no reason to refuse the file.
        std::vector<std::string> ownSetupKeys;
        for (const DocumentSetupValue& value : kDocumentSetup) ownSetupKeys.emplace_back(value.key);
        dorvane::SettingMap ownSetup;
        // Keys the engine does not know (the state table among them) are
        // passed over; a value written that the engine cannot use refuses the
        // file, as simulating on its fallback would fit another setup.
        dorvane::ValidationReport warnings;
        // The file's values for ownSetupKeys come back in ownSetup instead of being judged here.
        vorn::Config loaded = vorn::Config::fromDocument(root, file, warnings, ownSetupKeys, ownSetup,
                                                         vorn::Config::UnusableValues::Refuse);
        Setup loadedSetup = setupOf(loaded);
        // Only a value held as a double replaces the one from the loaded configuration; an absent
        // key, or one of another type, keeps the loaded value.
        for (const DocumentSetupValue& value : kDocumentSetup) {
            const auto found = ownSetup.find(value.key);
            if (found == ownSetup.end()) continue;
            if (const auto* number = std::get_if<double>(&found->second)) loadedSetup.*value.field = *number;
        }
        std::vector<Layer> loadedLayers;
        // A plain reference file gets isotope calculation switched on and no stored spectra, and
        // its layers come from its target section.
        bool loadedIsotopes = true;
        std::map<int, std::vector<double>> loadedSpectra;
        if (!readStateTable(root, loadedSetup, loadedLayers, loadedIsotopes, loadedSpectra)) {
            loadedLayers = layersOfTarget(loaded);
        }
        config = std::move(loaded);
        // Marks the engine as stale, so it is rebuilt from the new configuration at the next
        // calculation.
        engineCurrent = false;
        setup = loadedSetup;
        layers = std::move(loadedLayers);
        calculateIsotopes = loadedIsotopes;
        spectra = std::move(loadedSpectra);
    } catch (const std::exception& error) {
        return fail("'" + file + "' is refused: " + asOneLine(error.what()));
    }
    lastMessage.clear();
    return true;
}

bool SIMNRA::saveAs(const wchar_t* path, int format) {
    if (!path) return fail("saveAs: no file name given");
    if (format != stateFileFormat) return fail("saveAs: unsupported file format " + std::to_string(format));
    const std::string file = narrowPath(path);
    // The engine's text and the state table replace the target in one step.
    try {
        // The engine text carries the current setup and layers as a target, so the file also works
        // as a plain reference; the [simnra] table follows after a blank line and holds the exact
        // document.
        const vorn::Config state = documentConfig(config, setup, &layers, calculateIsotopes);
        std::ostringstream content;
        content << state.toFileText();
        content << "\n" << toml::toml_formatter{stateTable(setup, layers, calculateIsotopes, spectra)} << "\n";
        // An empty string means the write succeeded; any other text is the reason for the failure.
        const std::string failure = dorvane::writeFileAtomically(file, content.str());
        if (!failure.empty()) throw std::runtime_error(failure);
    } catch (const std::exception& error) {
        // Unlike open, this message is not joined onto one line.
        return fail("cannot write '" + file + "': " + error.what());
    }
    lastMessage.clear();
    return true;
}

// Distinct Z above 0 across all layers, in order of first appearance; this order fixes the element
// spectrum ids.
std::vector<int> SIMNRA::targetElementZs() const {
    std::vector<int> zs;
    for (const auto& layer : layers) {
        for (const auto& element : layer.elements) {
            if (element.z > 0 && std::find(zs.begin(), zs.end(), element.z) == zs.end()) zs.push_back(element.z);
        }
    }
    return zs;
}

// Example: with Zs 14 and then 8, Z 8 has id 3 + 1 = 4; a Z that is not in the target gives 0.
int SIMNRA::spectrumIDOfElement(int z) {
    const std::vector<int> zs = targetElementZs();
    const auto it = std::find(zs.begin(), zs.end(), z);
    if (it == zs.end()) return 0;
    return firstElementSpectrumId + static_cast<int>(it - zs.begin());
}

void SIMNRA::prepareEngine() {
    // Builds the engine from the reference and the current setup or, when only the setup has
    // moved, reapplies that setup. No target is given here, because calculateSpectrum passes its
    // layers with every case.
    if (!engineCurrent) {
        vorn::Config document = documentConfig(config, setup, nullptr, calculateIsotopes);
        // A calculation runs on the calling thread, rough layers included.
        document.simulation.set({{"BatchParallel", false}}, true);
        engine.setConfig(document);
        // Read from the configuration the engine received. It is at least 1, so casesOfRoughLayers
        // never divides by 0.
        thicknessSteps = std::max<int>(document.calculation.data().thicknessSteps, 1);
        engineSetup = setup;
        engineCurrent = true;
    } else if (!sameSetup(setup, engineSetup)) {
        // Only the setup changed: the rest of the engine's configuration was
        // checked when it was built and stays as it is.
        engineCurrent = false;
        applySetup(engine.config, setup);
        engineSetup = setup;
        engineCurrent = true;
    }
}

std::vector<vorn::RuntimeCase> SIMNRA::casesOfRoughLayers(const std::vector<vorn::RuntimeLayer>& smooth,
                                                          std::vector<double>& weights) const {
    // Every rough layer takes the thickness steps of its distribution; the
    // layers below follow it. Independent layers combine every step of one
    // with every step of the others.
    const auto isRough = [](const Layer& layer) {
        // A layer counts as rough only if the flag is set and both its roughness and its thickness
        // are above 0.
        return layer.hasRoughness && layer.roughness > 0.0 && layer.thickness > 0.0;
    };
    // The cases multiply with every rough layer, each with a spectrum of its
    // own: the count is checked before any of them is made.
    const std::size_t simulatedLayers = std::min(layers.size(), smooth.size());
    // Only layers that have an engine layer are counted, the same ones the loop below expands.
    const auto roughLayers = static_cast<std::size_t>(
        std::count_if(layers.begin(), layers.begin() + static_cast<std::ptrdiff_t>(simulatedLayers), isRough));
    const auto stepsPerLayer = static_cast<std::size_t>(std::max(thicknessSteps, 1));
    std::size_t caseCount = 1;
    for (std::size_t l = 0; l < roughLayers; ++l) {
        // Dividing the limit instead of multiplying the count keeps this test from overflowing
        // size_t. Example: 10 steps and 3 rough layers give 1000 cases.
        if (caseCount > maximumRoughnessCases / stepsPerLayer) {
            throw std::runtime_error(
                "thickness_steps = " + std::to_string(thicknessSteps) +
                " of [calculation.roughness] (ThicknessSteps) to the power of " + std::to_string(roughLayers) +
                " rough layers (each sublayer, Layers.N_sublayers, of a layer that Layers.UseLayerRoughness makes rough)"
                " makes more than " + std::to_string(maximumRoughnessCases) +
                " thickness cases per spectrum; lower thickness_steps in the reference file, or make fewer layers rough"
                " or split them into fewer sublayers");
        }
        caseCount *= stepsPerLayer;
    }
    std::vector<vorn::RuntimeCase> cases(1);
    cases[0].layers = smooth;
    weights.assign(1, 1.0);
    for (std::size_t l = 0; l < layers.size() && l < smooth.size(); ++l) {
        const Layer& layer = layers[l];
        if (!isRough(layer)) continue;
        // The roughness is taken as the distribution's full width in the layer's thickness unit.
        const std::vector<ThicknessStep> steps = gammaThicknessSteps(layer.thickness, layer.roughness, thicknessSteps);
        std::vector<vorn::RuntimeCase> combined;
        std::vector<double> combinedWeights;
        for (std::size_t c = 0; c < cases.size(); ++c) {
            for (const ThicknessStep& step : steps) {
                combined.push_back(cases[c]);
                // Only layer l changes in the copy; rough layers earlier in the list keep the
                // thickness their case gave them. Each case's weight is the product of one step
                // weight per rough layer.
                combined.back().layers[l].thickness = step.thickness;
                combinedWeights.push_back(weights[c] * step.weight);
            }
        }
        cases = std::move(combined);
        weights = std::move(combinedWeights);
    }
    return cases;
}

bool SIMNRA::calculateSpectrum() {
    try {
        prepareEngine();
        // Zero overrides: the setup comes from the configuration.
        std::vector<double> weights;
        const std::vector<vorn::RuntimeCase> cases =
            casesOfRoughLayers(runtimeLayersOf(layers, calculateIsotopes), weights);
        std::vector<vorn::CaseSpectrum> results = engine.simulateBatchWithElements(cases, true);
        // A stopped engine leaves cases unstarted or part done.
        if (engine.stop.load()) return fail("calculateSpectrum: stopped");
        for (const auto& part : results) {
            // A single empty total, or one containing NaN, among the cases refuses the whole
            // calculation.
            if (part.total.empty() ||
                std::any_of(part.total.begin(), part.total.end(), [](double v) { return std::isnan(v); })) {
                return fail("calculateSpectrum: the engine could not simulate this target");
            }
        }
        vorn::CaseSpectrum& result = results.at(0);
        // With a single case, its spectra are used as they are.
        if (results.size() > 1) {
            // The spectra of the thickness steps, added with their weights.
            std::vector<double> total(result.total.size(), 0.0);
            std::map<std::string, std::vector<double>> elements;
            // Element names come from the first case only. An element that appears only in other
            // cases is dropped, and addWeighted stops at the shorter of the two vectors.
            for (const auto& [name, partial] : result.elements) elements[name].assign(partial.size(), 0.0);
            const auto addWeighted = [](std::vector<double>& sum, const std::vector<double>& part, double weight) {
                for (std::size_t c = 0; c < sum.size() && c < part.size(); ++c) sum[c] += weight * part[c];
            };
            for (std::size_t r = 0; r < results.size(); ++r) {
                addWeighted(total, results[r].total, weights[r]);
                for (auto& [name, partial] : elements) {
                    const auto found = results[r].elements.find(name);
                    if (found != results[r].elements.end()) addWeighted(partial, found->second, weights[r]);
                }
            }
            result.total = std::move(total);
            result.elements = std::move(elements);
        }
        // Called after all checks, so a failed calculation keeps the earlier element spectra.
        structureChanged();  // the element spectra of an earlier calculation go
        const std::vector<int> zs = targetElementZs();
        for (std::size_t i = 0; i < zs.size(); ++i) {
            std::vector<double> partial;
            // symbolOfZ cannot give null here, because runtimeLayersOf has already checked every
            // element's Z.
            const auto found = result.elements.find(symbolOfZ(zs[i]));
            if (found != result.elements.end()) partial = std::move(found->second);
            // An element the engine gave no spectrum gets zeros, and every element spectrum gets
            // the total's channel count.
            partial.resize(result.total.size(), 0.0);
            spectra[firstElementSpectrumId + static_cast<int>(i)] = std::move(partial);
        }
        spectra[simulatedSpectrumId] = std::move(result.total);
        // Warnings of the engine go with a successful calculation, each once.
        std::vector<std::string> warnings;
        for (const auto& part : results) {
            for (const auto& warning : part.warnings) {
                if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) {
                    warnings.push_back(warning);
                }
            }
        }
        std::string message;
        for (const auto& warning : warnings) message += (message.empty() ? "" : "; ") + warning;
        // On success lastMessage holds the warnings, or is emptied when there are none.
        lastMessage = widen(message);
    } catch (const std::exception& error) {
        return fail(std::string("calculateSpectrum: ") + error.what());
    }
    return true;
}

std::vector<double>& SIMNRA::getSpectrum(int spectrumId) {
    // Returns a reference into the map, valid until the map changes. An unknown id gets the shared
    // empty vector, which is cleared on every such call because a caller may have written into it.
    const auto it = spectra.find(spectrumId);
    if (it != spectra.end()) return it->second;
    noSpectrum.clear();
    return noSpectrum;
}

bool SIMNRA::setSpectrum(int spectrumId, const std::vector<double>& spectrum) {
    // Element spectra are written only by calculateSpectrum.
    if (spectrumId != measuredSpectrumId && spectrumId != simulatedSpectrumId) {
        return fail("setSpectrum: only the measured (1) and simulated (2) spectra can be set");
    }
    spectra[spectrumId] = spectrum;
    return true;
}

// Setters store values without checks; the engine judges them when prepareEngine applies them at
// the next calculation.
void SIMNRA::setParticlesSr(double value) { setup.particlesSr = value; }
void SIMNRA::setCalibrationOffset(double value) { setup.calibrationOffset = value; }
void SIMNRA::setCalibrationLinear(double value) { setup.calibrationLinear = value; }
void SIMNRA::setCalibrationQuadratic(double value) { setup.calibrationQuadratic = value; }
void SIMNRA::setDetectorResolution(double value) { setup.detectorResolution = value; }
void SIMNRA::setBeamEnergy(double value) { setup.beamEnergy = value; }
void SIMNRA::setBeamSpread(double value) { setup.beamSpread = value; }
void SIMNRA::setRealTime(double value) { setup.realTime = value; }
void SIMNRA::setLiveTime(double value) { setup.liveTime = value; }
double SIMNRA::getParticlesSr() const { return setup.particlesSr; }
double SIMNRA::getCalibrationOffset() const { return setup.calibrationOffset; }
double SIMNRA::getCalibrationLinear() const { return setup.calibrationLinear; }
double SIMNRA::getCalibrationQuadratic() const { return setup.calibrationQuadratic; }
double SIMNRA::getDetectorResolution() const { return setup.detectorResolution; }
double SIMNRA::getBeamEnergy() const { return setup.beamEnergy; }
double SIMNRA::getBeamSpread() const { return setup.beamSpread; }
double SIMNRA::getRealTime() const { return setup.realTime; }
double SIMNRA::getLiveTime() const { return setup.liveTime; }

// Takes effect at the next calculation or save.
void SIMNRA::setCalc_Isotopes(bool enabled) { calculateIsotopes = enabled; }

void SIMNRA::structureChanged() {
    // Keeps the measured and simulated spectra and erases every element spectrum, whose ids may no
    // longer match targetElementZs.
    for (auto it = spectra.begin(); it != spectra.end();) {
        it = it->first >= firstElementSpectrumId ? spectra.erase(it) : std::next(it);
    }
}

SIMNRA::Layer* SIMNRA::layerAt(int layer) {
    // Layers are numbered from 1; a number out of range sets lastMessage and gives nullptr.
    if (layer < 1 || layer > static_cast<int>(layers.size())) {
        fail("no layer " + std::to_string(layer));
        return nullptr;
    }
    return &layers[static_cast<std::size_t>(layer - 1)];
}

const SIMNRA::Layer* SIMNRA::layerAt(int layer) const {
    // The const form gives nullptr without touching lastMessage.
    if (layer < 1 || layer > static_cast<int>(layers.size())) return nullptr;
    return &layers[static_cast<std::size_t>(layer - 1)];
}

SIMNRA::Element* SIMNRA::elementAt(int layer, int element) {
    Layer* l = layerAt(layer);
    if (!l) return nullptr;
    if (element < 1 || element > static_cast<int>(l->elements.size())) {
        fail("layer " + std::to_string(layer) + " has no element " + std::to_string(element));
        return nullptr;
    }
    return &l->elements[static_cast<std::size_t>(element - 1)];
}

const SIMNRA::Element* SIMNRA::elementAt(int layer, int element) const {
    const Layer* l = layerAt(layer);
    if (!l || element < 1 || element > static_cast<int>(l->elements.size())) return nullptr;
    return &l->elements[static_cast<std::size_t>(element - 1)];
}

SIMNRA::Isotope* SIMNRA::isotopeAt(int layer, int element, int isotope) {
    Element* e = elementAt(layer, element);
    if (!e) return nullptr;
    if (isotope < 1 || isotope > static_cast<int>(e->isotopes.size())) {
        fail("element " + std::to_string(element) + " of layer " + std::to_string(layer) + " has no isotope " +
             std::to_string(isotope));
        return nullptr;
    }
    return &e->isotopes[static_cast<std::size_t>(isotope - 1)];
}

int SIMNRA::getNumberOfLayers() const { return static_cast<int>(layers.size()); }

bool SIMNRA::addLayer() {
    // A new layer has no elements; the element spectra are dropped because the structure changed.
    layers.emplace_back();
    structureChanged();
    return true;
}

bool SIMNRA::deleteLayer(int layer) {
    if (!layerAt(layer)) return false;
    // layerAt has already checked that layer is between 1 and the layer count.
    layers.erase(layers.begin() + (layer - 1));
    structureChanged();
    return true;
}

bool SIMNRA::addElements(int layer, int count) {
    Layer* l = layerAt(layer);
    if (!l) return false;
    if (count < 0) return fail("addElements: negative number of elements");
    // A count of 0 is accepted and still drops the element spectra.
    l->elements.resize(l->elements.size() + static_cast<std::size_t>(count));
    structureChanged();
    return true;
}

bool SIMNRA::setLayerThickness(int layer, double thickness) {
    Layer* l = layerAt(layer);
    if (!l) return false;
    l->thickness = thickness;
    return true;
}

// An unknown layer reads as 0 and leaves lastMessage unchanged.
double SIMNRA::getLayerThickness(int layer) const {
    const Layer* l = layerAt(layer);
    return l ? l->thickness : 0.0;
}

bool SIMNRA::setElementName(int layer, int element, std::wstring name) {
    Element* e = elementAt(layer, element);
    if (!e) return false;
    e->name = std::move(name);
    return true;
}

std::wstring SIMNRA::getElementName(int layer, int element) const {
    const Element* e = elementAt(layer, element);
    return e ? e->name : std::wstring();
}

bool SIMNRA::setElementZ(int layer, int element, int z) {
    Element* e = elementAt(layer, element);
    if (!e) return false;
    if (!symbolOfZ(z)) return fail("setElementZ: no element with Z " + std::to_string(z));
    // Only a changed Z resets the isotopes to natural abundances and drops the element spectra;
    // setting the same Z keeps isotopes the caller has edited.
    if (e->z != z) {
        e->z = z;
        e->isotopes = naturalIsotopes(z);
        structureChanged();
    }
    return true;
}

int SIMNRA::getNumberOfIsotopes(int layer, int element) const {
    const Element* e = elementAt(layer, element);
    return e ? static_cast<int>(e->isotopes.size()) : 0;
}

bool SIMNRA::deleteIsotope(int layer, int element, int isotope) {
    if (!isotopeAt(layer, element, isotope)) return false;
    // isotopeAt has checked the layer and the element, so elementAt cannot give null here.
    auto& isotopes = elementAt(layer, element)->isotopes;
    isotopes.erase(isotopes.begin() + (isotope - 1));
    return true;
}

bool SIMNRA::addIsotope(int layer, int element) {
    Element* e = elementAt(layer, element);
    if (!e) return false;
    e->isotopes.emplace_back();
    return true;
}

bool SIMNRA::setIsotopeMass(int layer, int element, int isotope, double mass) {
    Isotope* i = isotopeAt(layer, element, isotope);
    if (!i) return false;
    i->mass = mass;
    return true;
}

bool SIMNRA::setIsotopeConcentration(int layer, int element, int isotope, double concentration) {
    Isotope* i = isotopeAt(layer, element, isotope);
    if (!i) return false;
    i->concentration = concentration;
    return true;
}

bool SIMNRA::setElementConcentrationArray(int layer, const std::vector<double>& concentrations) {
    Layer* l = layerAt(layer);
    if (!l) return false;
    // The sizes must match, so a mismatch writes nothing.
    if (concentrations.size() != l->elements.size()) {
        return fail("layer " + std::to_string(layer) + " has " + std::to_string(l->elements.size()) +
                    " elements, not " + std::to_string(concentrations.size()));
    }
    for (std::size_t e = 0; e < concentrations.size(); ++e) l->elements[e].concentration = concentrations[e];
    return true;
}

std::vector<double> SIMNRA::getElementConcentrationArray(int layer) const {
    std::vector<double> concentrations;
    if (const Layer* l = layerAt(layer)) {
        for (const auto& element : l->elements) concentrations.push_back(element.concentration);
    }
    return concentrations;
}

bool SIMNRA::setLayerThicknessArray(std::vector<double> thicknesses) {
    if (thicknesses.size() != layers.size()) {
        return fail("the target has " + std::to_string(layers.size()) + " layers, not " +
                    std::to_string(thicknesses.size()));
    }
    for (std::size_t l = 0; l < thicknesses.size(); ++l) layers[l].thickness = thicknesses[l];
    return true;
}

bool SIMNRA::setConcentrationMatrix(std::vector<std::vector<double>> concentrations) {
    // Every row is checked before any value is written, so a mismatch leaves all concentrations
    // unchanged.
    if (concentrations.size() != layers.size()) {
        return fail("the target has " + std::to_string(layers.size()) + " layers, not " +
                    std::to_string(concentrations.size()));
    }
    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (concentrations[l].size() != layers[l].elements.size()) {
            return fail("layer " + std::to_string(l + 1) + " has " + std::to_string(layers[l].elements.size()) +
                        " elements, not " + std::to_string(concentrations[l].size()));
        }
    }
    for (std::size_t l = 0; l < layers.size(); ++l) {
        for (std::size_t e = 0; e < concentrations[l].size(); ++e) {
            layers[l].elements[e].concentration = concentrations[l][e];
        }
    }
    return true;
}

bool SIMNRA::setHasLayerRoughness(int layer, bool enabled) {
    Layer* l = layerAt(layer);
    if (!l) return false;
    // Roughness takes effect in a calculation only when this flag, the roughness and the thickness
    // all allow it.
    l->hasRoughness = enabled;
    return true;
}

bool SIMNRA::setLayerRoughness(int layer, double roughness) {
    Layer* l = layerAt(layer);
    if (!l) return false;
    l->roughness = roughness;
    return true;
}

bool SIMNRA::setHasLayerPorosity(int layer, bool enabled) {
    Layer* l = layerAt(layer);
    if (!l) return false;
    l->hasPorosity = enabled;
    return true;
}

bool SIMNRA::setPorosityFraction(int layer, double fraction) {
    Layer* l = layerAt(layer);
    if (!l) return false;
    l->porosityFraction = fraction;
    return true;
}

bool SIMNRA::setPoreDiameter(int layer, double diameter) {
    Layer* l = layerAt(layer);
    if (!l) return false;
    l->poreDiameter = diameter;
    return true;
}
