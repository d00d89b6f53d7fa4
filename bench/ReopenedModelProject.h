/*
 * Writes the projects that the window benchmarks reopen and finds what those windows show. Each
 * entry of kModels is turned by writeModelProject into a folder holding a parser definition, one
 * reference file and one spectrum per point for each method, and a project file whose Finished
 * rows carry per-point thicknesses. useScratchConfiguration points APPDATA and XDG_CONFIG_HOME at
 * a scratch folder and returns the parser definition that writeModelProject then copies into each
 * project. After a project is opened, simulatedShown reports whether any plot in the window holds
 * a curve titled Simulated.
 */
#pragma once

// The reopened fitted projects the window benchmarks open: models of growing
// simulation cost, from the SIMNRA example's two layers to 10,000 roughness
// cases per spectrum, each written with its reference files, a spectrum per
// point and method, and a Finished row for every point (the project file
// keeps no simulated spectra, so each point shown is simulated anew).

#include "gui/shell/ApplicationGUI.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dorvane::bench {

// Number of points in each project; it sets the spectra written per method, the Sample_list and
// the Finished rows.
constexpr int kModelPoints = 12;

struct Model {
    const char* title;
    int layers;
    // Layers with an index below this count get UseLayerRoughness true, so 2 makes layers 0 and 1
    // rough.
    int roughLayers;  // the first ones
    // Written as thickness_steps in each reference file; the case counts in the titles equal this
    // raised to roughLayers, e.g. 10^3 = 1,000 and 100^2 = 10,000.
    int thicknessSteps;
    int methods;
    // Sets the detector channels, the ROI from 10 to channels - 10 and a gain of 2048 / channels
    // keV per channel.
    int channels;
};

inline const std::vector<Model> kModels{
    {"the example: 2 layers, 2 methods, 512 channels", 2, 0, 10, 2, 512},
    {"4 layers, 3 methods, 4,096 channels", 4, 0, 10, 3, 4096},
    {"6 layers, 2 rough, 4 methods, 4,096 channels", 6, 2, 10, 4, 4096},
    {"6 layers, 3 rough (1,000 cases), 4 methods, 4,096 channels", 6, 3, 10, 4, 4096},
    {"3 layers, 2 rough x 100 steps (10,000 cases), 1,024 channels", 3, 2, 100, 1, 1024},
    {"5 layers, 4 rough (10,000 cases), 2 methods, 2,048 channels", 5, 4, 10, 2, 2048},
};

// Keeps the run's preferences and the user's parser definitions in
// `scratch`, never the user's own; returns the parser definition the models'
// spectra are written for.
inline QString useScratchConfiguration(const QTemporaryDir& scratch) {
    // Both variables are overwritten for the rest of the process, so `scratch` must outlive every
    // use of the configuration.
    qputenv("APPDATA", scratch.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
    // DORVANE_SOURCE_DIR must be defined at build time; the returned path points into the source
    // tree's examples.
    return QStringLiteral(DORVANE_SOURCE_DIR) + "/examples/simnra/formats/demo-two-column.toml";
}

inline void writeText(const QString& path, const std::string& text) {
    QFile file(path);
    // A file that cannot be opened ends the whole process with status 1 and no message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::exit(1);
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// pointName(3) gives "Map_3000_X_0_Y"; spectrum files, Sample_list and BatchResults all use this
// name.
inline std::string pointName(int index) { return "Map_" + std::to_string(index * 1000) + "_X_0_Y"; }

// methodName(0) is "RBS170" and methodName(3) is "RBS140", the same angles written as theta_deg in
// each reference file.
inline std::string methodName(int method) { return "RBS" + std::to_string(170 - 10 * method); }

// listOf(3, "false") gives "false, false, false", a TOML array body without brackets.
inline std::string listOf(int count, const std::string& entry) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? ", " : "") + entry;
    return text;
}

// The project of the model in `folder`: its reference files, one spectrum
// per point and method, and a Finished row for every point.
inline QString writeModelProject(const Model& model, const QString& folder, const QString& formats) {
    QDir().mkpath(folder + "/spectra");
    QDir().mkpath(folder + "/formats");
    QFile::copy(formats, folder + "/formats/demo-two-column.toml");
    std::string thickness;
    std::string elements;
    std::string rough;
    std::string sublayers;
    std::string scaling;
    std::string parameterization;
    std::string degrees;
    std::string referenceThickness;
    std::string referenceElements;
    std::string referenceConcentrations;
    for (int layer = 0; layer < model.layers; ++layer) {
        // Even indices are Au except the last layer, which is always Si: 5 layers give Au, Si, Au,
        // Si, Si; 2 layers give Au, Si.
        const bool gold = layer % 2 == 0 && layer + 1 < model.layers;
        const char* sep = layer ? ", " : "";
        thickness += sep + std::string(gold ? "200" : "2000");
        elements += sep + std::string(gold ? "\"Au:1\"" : "\"Si:1\"");
        rough += sep + std::string(layer < model.roughLayers ? "true" : "false");
        sublayers += sep + std::string("1");
        scaling += sep + std::string("\"Linear\"");
        parameterization += sep + std::string("\"Constant\"");
        degrees += sep + std::string("0");
        referenceThickness += sep + std::string(gold ? "200" : "2000");
        referenceElements += sep + std::string(gold ? "[\"Au\"]" : "[\"Si\"]");
        referenceConcentrations += sep + std::string("[1]");
    }
    // Every per-layer array holds exactly model.layers entries, built in the loop above.
    std::string project = "[Config.Layers]\nNumberOfLayers = " + std::to_string(model.layers) +
                          "\nDensity = -1.0\nMassDensity = -1.0\nThicknessPerLayer = [" + thickness +
                          "]\nElementsPerLayer = [" + elements + "]\nN_sublayers = [" + sublayers +
                          "]\nDiscretization_scaling = [" + scaling + "]\nParameterization = [" + parameterization +
                          "]\nParameterization_Degree = [" + degrees + "]\nUseLayerRoughness = [" + rough +
                          "]\nUseLayerPorosity = [" + listOf(model.layers, "false") + "]\n\n";
    project += "[Config.Fit]\nPipeline = [\"ARRDE\", \"L-BFGS-B\"]\nMaxEvals = [300, 100]\nNparallels = 1\n"
               "Nthreads = 1\nInitialValues = \"Current Config\"\n\n";
    for (int method = 0; method < model.methods; ++method) {
        const std::string name = methodName(method);
        // Detector angle falls by 10 degrees per method; e.g. 512 channels give
        // calib_linear_keV_per_ch 4.000000 as printed by std::to_string.
        const std::string reference = "[setup]\nbeam_species = \"He4\"\nbeam_energy_keV = 2000\ntheta_deg = " +
                                      std::to_string(170 - 10 * method) +
                                      "\nalpha_deg = 0\nbeta_deg = 10\ncalib_offset_keV = 30\n"
                                      "calib_linear_keV_per_ch = " +
                                      std::to_string(2048.0 / model.channels) +
                                      "\nparticles_sr = 2e10\ndetector_fwhm_keV = 20\n\n[detector]\nchannels = " +
                                      std::to_string(model.channels) + "\n\n[calculation.roughness]\nthickness_steps = " +
                                      std::to_string(model.thicknessSteps) + "\n\n[target]\nthickness = [" +
                                      referenceThickness + "]\nelements = [" + referenceElements +
                                      "]\nconcentrations = [" + referenceConcentrations + "]\n";
        writeText(folder + "/" + QString::fromStdString(name) + ".toml", reference);
        // File_Suffix must match the "_RBS170.txt" ending of the spectrum files; 4,096 channels
        // give ROIs [[10, 4086, 1.0]].
        project += "[Config.IBA.Methods." + name + "]\nFile_Suffix = \"" + name +
                   ".txt\"\nFile_type = \"demo-two-column\"\nSimulator = \"SIMNRA\"\nReference_file = \"" + name +
                   ".toml\"\nROIs = [[10, " + std::to_string(model.channels - 10) +
                   ", 1.0]]\nChi2Weight = 1.0\nChi2_form = \"Neyman\"\n\n";
        // Counts run 20 to 69 in a sawtooth of period 50, and the same text is written for every
        // point of this method.
        std::string counts = "# bench spectrum\nReal time: 600 s\nLive time: 580 s\nChannel Counts\n";
        for (int channel = 0; channel < model.channels; ++channel) {
            counts += std::to_string(channel) + " " + std::to_string(20 + channel % 50) + "\n";
        }
        // One spectrum per point for this method.
        for (int point = 0; point < kModelPoints; ++point) {
            writeText(folder + "/spectra/" + QString::fromStdString(pointName(point) + "_" + name + ".txt"), counts);
        }
    }
    std::string samples;
    // Each name is quoted and separated by ", ", e.g. "Map_0_X_0_Y", "Map_1000_X_0_Y".
    for (int point = 0; point < kModelPoints; ++point) samples += (point ? ", \"" : "\"") + pointName(point) + "\"";
    project += "[Config.Analysis]\nSpectrum_dir = \"spectra\"\nResult_dir = \"results\"\nPositioning_mode = \"Scan\"\n"
               "Restart_mode = \"New\"\nSample_selection = \"All\"\nNumber_of_samples = " +
               std::to_string(kModelPoints) + "\nSample_list = [" + samples + "]\nParameters = [\n";
    // One free thickness per layer, starting at 200 within [20, 6000], named Thickness_1 to
    // Thickness_N.
    for (int layer = 1; layer <= model.layers; ++layer) {
        project += "    [\"Thickness_" + std::to_string(layer) + "\", 200.0, 20.0, 6000.0, \"FREE\"],\n";
    }
    project += "]\n";
    // Odd layer numbers get 150 + 10 * point and even ones 2000 + 50 * point, so point 2 has
    // Thickness_1 = 170 and Thickness_2 = 2100.
    for (int point = 0; point < kModelPoints; ++point) {
        project += "\n[[BatchResults]]\nSample = \"" + pointName(point) +
                   "\"\nStatus = \"Finished\"\nChi2 = 1.5\nEvalCount = 400\nParameters = { ";
        for (int layer = 1; layer <= model.layers; ++layer) {
            project += std::string(layer > 1 ? ", " : "") + "Thickness_" + std::to_string(layer) + " = " +
                       std::to_string(layer % 2 ? 150 + 10 * point : 2000 + 50 * point);
        }
        project += " }\n";
    }
    // Project file returned for the benchmark to open; relative directories in it resolve within
    // `folder`.
    const QString path = folder + "/browse.dorv";
    writeText(path, project);
    return path;
}

// Looks at every QwtPlot child of the window and stops at the first curve titled exactly
// "Simulated".
inline bool simulatedShown(dorvane::ApplicationGUI& window) {
    for (QwtPlot* plot : window.findChildren<QwtPlot*>()) {
        for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            if (item->title().text() == QStringLiteral("Simulated")) return true;
        }
    }
    return false;
}

}  // namespace dorvane::bench
