// Browsing the points of a reopened fitted project with the Down arrow in the
// sample list, on the offscreen platform, for models of growing simulation
// cost: the project file keeps no simulated spectra, so each point shown is
// simulated anew. For every model the project is written with its reference
// files and spectra, opened through openProject, and the list is walked
// point by point at a user's pace; a timer that should fire every 5 ms
// measures how long the window's event loop stood still. Prints, per model,
// the longest stall per Down arrow (goal: under 100 ms for every model) and
// how long the last point's simulated spectrum took to arrive.
//
// Usage: gui_reopened_browsing [arrows per model]
#include "gui/shell/ApplicationGUI.h"
#include "gui/shell/ApplicationSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 12;
constexpr int kPaceMs = 150;  // between two arrows, as a user reads a point

struct Model {
    const char* title;
    int layers;
    int roughLayers;  // the first ones
    int thicknessSteps;
    int methods;
    int channels;
};

const std::vector<Model> kModels{
    {"the example: 2 layers, 2 methods, 512 channels", 2, 0, 10, 2, 512},
    {"4 layers, 3 methods, 4,096 channels", 4, 0, 10, 3, 4096},
    {"6 layers, 2 rough, 4 methods, 4,096 channels", 6, 2, 10, 4, 4096},
    {"6 layers, 3 rough (1,000 cases), 4 methods, 4,096 channels", 6, 3, 10, 4, 4096},
    {"3 layers, 2 rough x 100 steps (10,000 cases), 1,024 channels", 3, 2, 100, 1, 1024},
    {"5 layers, 4 rough (10,000 cases), 2 methods, 2,048 channels", 5, 4, 10, 2, 2048},
};

void writeText(const QString& path, const std::string& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::exit(1);
    file.write(text.data(), static_cast<qint64>(text.size()));
}

std::string pointName(int index) { return "Map_" + std::to_string(index * 1000) + "_X_0_Y"; }

std::string methodName(int method) { return "RBS" + std::to_string(170 - 10 * method); }

std::string listOf(int count, const std::string& entry) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? ", " : "") + entry;
    return text;
}

// The project of the model in `folder`: its reference files, one spectrum
// per point and method, and a Finished row for every point.
QString writeProject(const Model& model, const QString& folder, const QString& formats) {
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
        project += "[Config.IBA.Methods." + name + "]\nFile_Suffix = \"" + name +
                   ".txt\"\nFile_type = \"demo-two-column\"\nSimulator = \"SIMNRA\"\nReference_file = \"" + name +
                   ".toml\"\nROIs = [[10, " + std::to_string(model.channels - 10) +
                   ", 1.0]]\nChi2Weight = 1.0\nChi2_form = \"Neyman\"\n\n";
        std::string counts = "# bench spectrum\nReal time: 600 s\nLive time: 580 s\nChannel Counts\n";
        for (int channel = 0; channel < model.channels; ++channel) {
            counts += std::to_string(channel) + " " + std::to_string(20 + channel % 50) + "\n";
        }
        for (int point = 0; point < kPoints; ++point) {
            writeText(folder + "/spectra/" + QString::fromStdString(pointName(point) + "_" + name + ".txt"), counts);
        }
    }
    std::string samples;
    for (int point = 0; point < kPoints; ++point) samples += (point ? ", \"" : "\"") + pointName(point) + "\"";
    project += "[Config.Analysis]\nSpectrum_dir = \"spectra\"\nResult_dir = \"results\"\nPositioning_mode = \"Scan\"\n"
               "Restart_mode = \"New\"\nSample_selection = \"All\"\nNumber_of_samples = " +
               std::to_string(kPoints) + "\nSample_list = [" + samples + "]\nParameters = [\n";
    for (int layer = 1; layer <= model.layers; ++layer) {
        project += "    [\"Thickness_" + std::to_string(layer) + "\", 200.0, 20.0, 6000.0, \"FREE\"],\n";
    }
    project += "]\n";
    for (int point = 0; point < kPoints; ++point) {
        project += "\n[[BatchResults]]\nSample = \"" + pointName(point) +
                   "\"\nStatus = \"Finished\"\nChi2 = 1.5\nEvalCount = 400\nParameters = { ";
        for (int layer = 1; layer <= model.layers; ++layer) {
            project += std::string(layer > 1 ? ", " : "") + "Thickness_" + std::to_string(layer) + " = " +
                       std::to_string(layer % 2 ? 150 + 10 * point : 2000 + 50 * point);
        }
        project += " }\n";
    }
    const QString path = folder + "/browse.dorv";
    writeText(path, project);
    return path;
}

bool simulatedShown(dorvane::ApplicationGUI& window) {
    for (QwtPlot* plot : window.findChildren<QwtPlot*>()) {
        for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            if (item->title().text() == QStringLiteral("Simulated")) return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int arrows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    QApplication application(argc, argv);
    QTemporaryDir scratch;
    qputenv("APPDATA", scratch.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
    const QString formats = QStringLiteral(DORVANE_SOURCE_DIR) + "/examples/simnra/formats/demo-two-column.toml";

    bool allUnderGoal = true;
    int index = 0;
    for (const Model& model : kModels) {
        const QString folder = scratch.path() + "/model" + QString::number(index++);
        const QString project = writeProject(model, folder, formats);
        auto window = std::make_unique<dorvane::ApplicationGUI>(scratch.path(), dorvane::ApplicationSettings{});
        window->resize(1400, 900);
        window->show();
        if (!window->openProject(project)) {
            std::printf("%s: the project did not open\n", model.title);
            return 1;
        }
        QListWidget* list = window->findChild<QListWidget*>(QStringLiteral("listWidget_samples"));
        list->setFocus();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        qint64 lastShot = 0;
        qint64 stall = 0;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            stall = std::max(stall, now - lastShot);
            lastShot = now;
        });
        heartbeat.start(5);
        qint64 longest = 0;
        for (int arrow = 0; arrow < arrows && list->currentRow() + 1 < list->count(); ++arrow) {
            QApplication::processEvents();
            lastShot = clock.elapsed();
            stall = 0;
            const qint64 pressed = clock.elapsed();
            QTest::keyClick(list, Qt::Key_Down);
            stall = std::max(stall, clock.elapsed() - pressed);
            QTest::qWait(kPaceMs);
            longest = std::max(longest, stall);
        }
        // The last point shown gets its spectrum once the calculations before it end.
        const qint64 lastArrow = clock.elapsed();
        while (!simulatedShown(*window) && clock.elapsed() - lastArrow < 120000) QTest::qWait(20);
        const bool drawn = simulatedShown(*window);
        heartbeat.stop();
        allUnderGoal = allUnderGoal && longest < 100;
        std::printf("%-62s longest stall per Down arrow %4lld ms (goal < 100 ms); last point's spectrum %s after "
                    "%.2f s\n",
                    model.title, static_cast<long long>(longest), drawn ? "drawn" : "NOT drawn",
                    static_cast<double>(clock.elapsed() - lastArrow) / 1000.0);
        std::fflush(stdout);
    }
    std::printf("%s\n", allUnderGoal ? "every model under 100 ms" : "a model stalled the window 100 ms or more");
    return 0;
}
