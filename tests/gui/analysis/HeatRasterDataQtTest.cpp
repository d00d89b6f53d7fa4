/*
 * Tests HeatRasterData as the raster source behind a Qwt spectrogram. The first test checks the
 * box and colour limits it reports. The second checks that value() goes through the sampler chosen
 * by the mode argument. The third renders the triangulated disc on a real plot and reads back
 * pixel colours. As used here, the constructor takes grid values, columns, rows, the x, y and z
 * limits, a mode, and then four triangulation arrays, which are null when a grid is sampled.
 */
#include "gui/analysis/HeatRasterData.h"

#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_spectrogram.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <vector>

#include "gui/analysis/HeatInterpolation.h"
#include "gui/analysis/ScatteredGridding.h"
#include "tests/gui/GuiTestSupport.h"

using namespace dorvane;

namespace {

// Wraps a vector in the shared const pointer that the data and sampler constructors take for
// values and coordinates.
SharedDoubles shared(std::vector<double> values) { return std::make_shared<const std::vector<double>>(std::move(values)); }

// Samples on the unit circle and one at its centre, the centre highest.
HeatTriangulation disc() {
    std::vector<double> x, y, z;
    for (int i = 0; i < 32; ++i) {
        // std::acos(-1.0) is pi, so the 32 rim points are spaced 2*pi/32 apart.
        const double angle = 2 * std::acos(-1.0) * i / 32;
        x.push_back(std::cos(angle));
        y.push_back(std::sin(angle));
        z.push_back(0.0);
    }
    x.push_back(0);
    y.push_back(0);
    z.push_back(1.0);
    // With zero on the rim and one at the centre, linear triangles fall from 1 at the origin to 0
    // at radius 1. The corners of the [-1, 1] box lie outside the hull.
    return buildDelaunayLinear(x, y, z);
}

}  // namespace

class HeatRasterDataQtTest : public QObject {
    Q_OBJECT
private slots:
    void reportsTheBoxAndTheColourLimitsAsClosedIntervals() {
        // Only the limits are checked here, so the grid's values and mode play no part in the
        // result.
        const HeatRasterData data(shared({1, 2, 3, 4}), 2, 2, -1.5, 2.5, 10, 20, 0.25, 8, 1, nullptr, nullptr, nullptr,
                                  nullptr);
        QCOMPARE(data.interval(Qt::XAxis), QwtInterval(-1.5, 2.5));
        QCOMPARE(data.interval(Qt::YAxis), QwtInterval(10, 20));
        QCOMPARE(data.interval(Qt::ZAxis), QwtInterval(0.25, 8));
        // IncludeBorders makes the colour range closed, so zmin and zmax themselves map to the
        // ends of the colour map.
        QCOMPARE(data.interval(Qt::ZAxis).borderFlags(), QwtInterval::IncludeBorders);
    }

    void valuesComeFromTheChosenKernel() {
        const auto values = shared({0, 1, 10, 11});
        const HeatRasterData bilinear(values, 2, 2, 0, 1, 0, 1, 0, 11, static_cast<int>(HeatInterpolation::Linear),
                                      nullptr, nullptr, nullptr, nullptr);
        // At the centre of the 2 x 2 cell the four nodes weigh equally: (0 + 1 + 10 + 11) / 4 =
        // 5.5.
        QCOMPARE(bilinear.value(0.5, 0.5), 5.5);
        const HeatRasterData nearest(values, 2, 2, 0, 1, 0, 1, 0, 11, static_cast<int>(HeatInterpolation::None),
                                     nullptr, nullptr, nullptr, nullptr);
        // (0.7, 0.2) rounds to column 1, row 0, whose value is 1.
        QCOMPARE(nearest.value(0.7, 0.2), 1.0);
        const auto t = disc();
        QVERIFY(t.ok);
        // A null grid with zero size, so only the triangle arrays feed the sampler.
        const HeatRasterData triangles(nullptr, 0, 0, -1, 1, -1, 1, t.zmin, t.zmax,
                                       static_cast<int>(HeatInterpolation::DelaunayLinear), t.x, t.y, t.z, t.triangles);
        QVERIFY(triangles.sampler().trianglesUsable());
        QCOMPARE(triangles.value(0, 0), 1.0);
        // (0.95, -0.95) lies about 1.34 from the origin, beyond the rim, so it is NaN.
        QVERIFY(std::isnan(triangles.value(0.95, -0.95)));
    }

    void spectrogramColoursTheDiscAndLeavesTheCornersBlank() {
        const auto t = disc();
        QVERIFY(t.ok);
        QwtPlot plot;
        plot.setCanvasBackground(Qt::white);
        plot.setAxisScale(QwtPlot::xBottom, -1, 1);
        plot.setAxisScale(QwtPlot::yLeft, -1, 1);
        plot.enableAxis(QwtPlot::xBottom, false);
        plot.enableAxis(QwtPlot::yLeft, false);
        auto* spectrogram = new QwtPlotSpectrogram;
        spectrogram->setRenderThreadCount(1);
        spectrogram->setColorMap(new QwtLinearColorMap(Qt::blue, Qt::red));
        spectrogram->setData(new HeatRasterData(nullptr, 0, 0, -1, 1, -1, 1, t.zmin, t.zmax,
                                                static_cast<int>(HeatInterpolation::DelaunayLinear), t.x, t.y, t.z,
                                                t.triangles));
        spectrogram->attach(&plot);
        // Sizing the plot before replot gives the canvas pixels to grab.
        plot.resize(300, 300);
        plot.replot();
        const QImage image = plot.canvas()->grab().toImage();
        QVERIFY(!image.isNull());
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        // The centre holds zmax, the top of the blue-to-red map, so it renders nearly pure red.
        QVERIFY2(centre.red() > 200 && centre.blue() < 60, qPrintable(centre.name()));
        const QColor corner = image.pixelColor(6, 6);
        // Corner pixels map to points outside the hull. Their NaN values leave the white canvas
        // background showing.
        QCOMPARE(corner, QColor(Qt::white));
        // Eight pixels below the top edge in the middle column lies just inside the rim, where z
        // is near 0, the blue end.
        const QColor nearRim = image.pixelColor(image.width() / 2, 8);
        QVERIFY2(nearRim.blue() > 150, qPrintable(nearRim.name()));
    }
};

DORVANE_GUI_TEST_MAIN(HeatRasterDataQtTest)
#include "HeatRasterDataQtTest.moc"
