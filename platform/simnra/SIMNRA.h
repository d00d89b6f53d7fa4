#pragma once

#include "core/vorn/Config.h"
#include "core/vorn/RuntimeCase.h"
#include "core/vorn/VornEngine.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The SIMNRA interface on this platform: one simulation document (setup,
// target structure and spectra) whose spectra are computed by the Vorn engine.
//
// The reference file is an engine configuration file. A file written by
// saveAs(path, 2) is such a file too, with an extra [simnra] table holding the
// exact setup, the target structure (isotopes, roughness, porosity) and the
// measured and simulated spectra; opening it gives back the same document.
//
// Layers, elements and isotopes are numbered from 1. Paths and texts are wide
// strings; a path's characters up to U+00FF are taken as its bytes (callers
// widen byte by byte), higher ones are encoded as UTF-8.
//
// Instances share nothing: each may live on its own thread. One instance is
// used by one thread at a time (requestStop excepted). A calculation runs on
// the calling thread.
class SIMNRA {
public:
    // The flag and the priority describe an outside program's instance on
    // other platforms; here every instance is an in-process engine that
    // calculates on the calling thread, so neither has anything to act on.
    SIMNRA(bool instanceFlag, int priority);
    SIMNRA(const SIMNRA&) = delete;
    SIMNRA& operator=(const SIMNRA&) = delete;
    ~SIMNRA();

    // Loads a reference or state file; the mode is not used. False with the
    // reason in getLastMessage when the file cannot be read ("cannot be opened"),
    // or when its content is refused ("is refused"): it is no TOML, holds
    // none of the engine's tables (an empty file is no reference), the
    // engine refuses a setting, or its target cannot be turned into layers;
    // the document then stays as it was. The document's own setup (dose,
    // calibration, resolution, beam energy and spread: the values the
    // setters below replace) is taken as the file gives it and judged by
    // calculateSpectrum.
    bool open(const wchar_t* path, int mode);
    // Writes a state file (format 2) atomically. False when nothing was written.
    bool saveAs(const wchar_t* path, int format);

    // Simulates the current setup and structure: the total spectrum under id
    // 2, each element's partial spectrum under spectrumIDOfElement(Z).
    bool calculateSpectrum();
    // Asks the calculation under way, from any thread, to stop within its
    // current thickness case: it fails ("stopped") without spectra, as does
    // every later one until resetStop. A spectrum of many thickness cases
    // takes seconds, which nobody waiting for its end should have to wait.
    void requestStop();
    void resetStop();
    std::wstring getLastMessage() const;
    // The stored spectrum of an id (1 measured, 2 simulated, 3... elements);
    // an empty vector for an id that holds none. Callers may move the
    // contents out.
    std::vector<double>& getSpectrum(int spectrumId);
    // 1 measured, 2 simulated; element spectra are only calculated.
    bool setSpectrum(int spectrumId, const std::vector<double>& spectrum);
    // The id of element Z's partial spectrum, or 0 when Z is not in the target.
    int spectrumIDOfElement(int z);

    void setParticlesSr(double value);
    void setCalibrationOffset(double value);
    void setCalibrationLinear(double value);
    void setCalibrationQuadratic(double value);
    void setDetectorResolution(double value);
    void setBeamEnergy(double value);
    void setBeamSpread(double value);
    void setRealTime(double value);
    void setLiveTime(double value);
    double getParticlesSr() const;
    double getCalibrationOffset() const;
    double getCalibrationLinear() const;
    double getCalibrationQuadratic() const;
    double getDetectorResolution() const;
    double getBeamEnergy() const;
    double getBeamSpread() const;
    double getRealTime() const;
    double getLiveTime() const;

    // With isotopes on, elements are simulated with their own isotope lists;
    // off, with their natural composition.
    void setCalc_Isotopes(bool enabled);
    int getNumberOfLayers() const;
    bool addLayer();
    bool deleteLayer(int layer);
    // Appends that many elements (no name, Z 0, no isotopes) to the layer.
    bool addElements(int layer, int count);
    bool setLayerThickness(int layer, double thickness);
    double getLayerThickness(int layer) const;
    bool setElementName(int layer, int element, std::wstring name);
    std::wstring getElementName(int layer, int element) const;
    // A new Z gives the element the natural isotopes of that element.
    bool setElementZ(int layer, int element, int z);
    int getNumberOfIsotopes(int layer, int element) const;
    bool deleteIsotope(int layer, int element, int isotope);
    bool addIsotope(int layer, int element);
    bool setIsotopeMass(int layer, int element, int isotope, double mass);
    bool setIsotopeConcentration(int layer, int element, int isotope, double concentration);
    bool setElementConcentrationArray(int layer, const std::vector<double>& concentrations);
    std::vector<double> getElementConcentrationArray(int layer) const;
    bool setLayerThicknessArray(std::vector<double> thicknesses);
    bool setConcentrationMatrix(std::vector<std::vector<double>> concentrations);
    // A rough layer's thickness follows a Gamma distribution of the layer's
    // thickness as mean and the roughness as full width at half maximum (both
    // 1e15 atoms/cm2), sampled at the engine's ThicknessSteps; the layers
    // below move with it. Porosity is kept and written, but changes no spectrum.
    // Every combination of the rough layers' steps is one simulation with its
    // own spectra (about 25 KB): a calculation needing more than
    // maximumRoughnessCases of them fails, naming the keys to change.
    bool setHasLayerRoughness(int layer, bool enabled);
    bool setLayerRoughness(int layer, double roughness);
    bool setHasLayerPorosity(int layer, bool enabled);
    bool setPorosityFraction(int layer, double fraction);
    bool setPoreDiameter(int layer, double diameter);

    // The records of a document, as its files hold them.
    struct Isotope {
        double mass = 0.0;  // u
        double concentration = 0.0;
    };
    struct Element {
        std::wstring name;
        int z = 0;
        double concentration = 0.0;
        std::vector<Isotope> isotopes;
    };
    struct Layer {
        double thickness = 0.0;  // 1e15 atoms/cm2
        std::vector<Element> elements;
        bool hasRoughness = false;
        double roughness = 0.0;
        bool hasPorosity = false;
        double porosityFraction = 0.0;
        double poreDiameter = 0.0;
    };
    // ThicknessSteps to the power of the rough layers, at most: 10 steps on
    // four rough layers, about 250 MB and several seconds per spectrum.
    static constexpr std::size_t maximumRoughnessCases = 10000;

    struct Setup {
        double particlesSr = 0.0;
        double calibrationOffset = 0.0;
        double calibrationLinear = 0.0;
        double calibrationQuadratic = 0.0;
        double detectorResolution = 0.0;
        double beamEnergy = 0.0;
        double beamSpread = 0.0;
        double realTime = 0.0;
        double liveTime = 0.0;
    };

private:
    Layer* layerAt(int layer);
    const Layer* layerAt(int layer) const;
    Element* elementAt(int layer, int element);
    const Element* elementAt(int layer, int element) const;
    Isotope* isotopeAt(int layer, int element, int isotope);
    bool fail(const std::string& message);
    // Element spectra belong to the structure they were calculated for.
    void structureChanged();
    std::vector<int> targetElementZs() const;
    // Brings the engine's configuration up to the document: built and checked
    // once per reference, afterwards only the setup values are set again.
    void prepareEngine();
    // The cases of a calculation: one for a smooth target; for rough layers
    // one per combination of their thickness steps, with its weight.
    std::vector<vorn::RuntimeCase> casesOfRoughLayers(const std::vector<vorn::RuntimeLayer>& smooth,
                                                      std::vector<double>& weights) const;

    vorn::Config config;
    vorn::VornEngine engine;
    Setup setup;
    std::vector<Layer> layers;
    bool calculateIsotopes = true;
    std::map<int, std::vector<double>> spectra;
    std::vector<double> noSpectrum;
    std::wstring lastMessage;
    bool engineCurrent = false;
    Setup engineSetup;
    int thicknessSteps = 10;
};
