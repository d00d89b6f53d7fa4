#include "gui/analysis/PieItem.h"

#include "gui/analysis/PieShares.h"
#include "gui/analysis/ViewStyle.h"
#include "tests/gui/GuiTestSupport.h"

#include <QImage>
#include <QPainter>

#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>
#include <vector>

using dorvane::PieItem;

namespace {

// The pie of the right column is small: the labels take a good part of its radius.
const QSize kCanvas(130, 160);
constexpr int kFontPoints = 12;

QImage drawPie(const QList<PieItem::Slice>& slices, const QColor& textColour, const QColor& background) {
    QImage image(kCanvas, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPointSize(kFontPoints);
    painter.setFont(font);
    PieItem pie(slices);
    pie.setTextColor(textColour);
    pie.draw(&painter, QwtScaleMap(), QwtScaleMap(), QRectF(image.rect()));
    return image;
}

struct Case {
    const char* what;
    QList<PieItem::Slice> slices;
    QColor textColour;
    QColor background;
};

// A grey placeholder in the light theme; the thin gold slice of a gold film
// on silicon beside a wide green one, in both themes.
std::vector<Case> cases() {
    const QColor gold("#e6194B");
    const QColor silicon("#3cb44b");
    return {
        {"the light theme's placeholder", {{"N/A", 1.0, QColor("#555555")}}, Qt::black, QColor(240, 240, 240)},
        {"a thin slice in the dark theme", {{"Au", 3.78, gold}, {"Si", 96.22, silicon}}, Qt::white, QColor(45, 45, 45)},
        {"a thin slice in the light theme", {{"Au", 3.78, gold}, {"Si", 96.22, silicon}}, Qt::black,
         QColor(240, 240, 240)},
    };
}

}  // namespace

class PieItemQtTest : public QObject {
    Q_OBJECT

private slots:
    // The pie drawn with its labels and without them: what differs is the
    // labels. Above the legend, none of it lies beside the pie, and every
    // label has pixels that stand out from its slice at 4.5:1 or more.
    void labelsStayOnThePieAndStandOutFromTheirSlices_data() {
        QTest::addColumn<int>("row");
        for (std::size_t row = 0; row < cases().size(); ++row) QTest::newRow(cases()[row].what) << static_cast<int>(row);
    }

    void labelsStayOnThePieAndStandOutFromTheirSlices() {
        QFETCH(int, row);
        const Case c = cases()[static_cast<std::size_t>(row)];
        QList<PieItem::Slice> unlabelled = c.slices;
        for (PieItem::Slice& slice : unlabelled) slice.label.clear();
        const QImage labelled = drawPie(c.slices, c.textColour, c.background);
        const QImage bare = drawPie(unlabelled, c.textColour, c.background);

        const int legendHeight = dorvane::pieLegendHeight(static_cast<std::size_t>(c.slices.size()));
        const QRectF area = QRectF(QPointF(0, 0), kCanvas).adjusted(20, 20, -20, -(legendHeight + 20));
        const double radius = std::min(area.width(), area.height()) / 2.0;
        std::vector<double> strongest(static_cast<std::size_t>(c.slices.size()), 0.0);
        for (int y = 0; y < kCanvas.height() - legendHeight; ++y) {
            for (int x = 0; x < kCanvas.width(); ++x) {
                const QColor drawn = labelled.pixelColor(x, y);
                const QColor under = bare.pixelColor(x, y);
                if (drawn == under) continue;
                const double distance = std::hypot(x + 0.5 - area.center().x(), y + 0.5 - area.center().y());
                QVERIFY2(distance <= radius + 1.0, qPrintable(QString("%1: label at (%2, %3), %4 pixels from the "
                                                                      "centre of a pie of radius %5")
                                                                  .arg(c.what).arg(x).arg(y).arg(distance)
                                                                  .arg(radius)));
                for (int k = 0; k < c.slices.size(); ++k) {
                    if (under != c.slices[k].colour) continue;
                    const double ratio = dorvane::contrastRatio(drawn.name().toStdString(), under.name().toStdString());
                    strongest[static_cast<std::size_t>(k)] = std::max(strongest[static_cast<std::size_t>(k)], ratio);
                }
            }
        }
        for (int k = 0; k < c.slices.size(); ++k) {
            QVERIFY2(strongest[static_cast<std::size_t>(k)] >= 4.5,
                     qPrintable(QString("%1: \"%2\" at %3:1 on its slice")
                                    .arg(c.what, c.slices[k].label).arg(strongest[static_cast<std::size_t>(k)])));
        }
    }
};

DORVANE_GUI_TEST_MAIN(PieItemQtTest)
#include "PieItemQtTest.moc"
