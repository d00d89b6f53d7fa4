#include "gui/analysis/PieItem.h"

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

// The font the pies are drawn with.
QFont drawingFont() {
    QFont font;
    font.setPointSize(kFontPoints);
    return font;
}

QImage drawPie(const QList<PieItem::Slice>& slices, const QColor& textColour, const QColor& background) {
    QImage image(kCanvas, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(drawingFont());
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

        const QRectF area = PieItem(c.slices).pieArea(drawingFont(), QRectF(QPointF(0, 0), kCanvas));
        const int legendHeight = static_cast<int>(kCanvas.height() - area.bottom() - 20);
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

    // In the pie's narrow column of a small window and in a wide one, no
    // legend entry runs into another or out of the canvas.
    void legendEntriesStandApart_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("the column of a window 1024 pixels wide") << 184;
        QTest::newRow("the column of a window 1600 pixels wide") << 300;
    }

    void legendEntriesStandApart() {
        QFETCH(int, width);
        const QRectF canvas(0, 0, width, 160);
        const PieItem pie({{"Au", 59.26, QColor("#e6194B")}, {"Si", 40.74, QColor("#3cb44b")}, {"O", 1.0, Qt::blue}});
        const QList<QRectF> entries = pie.legendEntries(drawingFont(), canvas);
        QCOMPARE(entries.size(), 3);
        for (int i = 0; i < entries.size(); ++i) {
            QVERIFY2(canvas.contains(entries[i]), qPrintable(QString("entry %1 leaves the canvas").arg(i)));
            for (int j = i + 1; j < entries.size(); ++j) {
                QVERIFY2(!entries[i].intersects(entries[j]), qPrintable(QString("entries %1 and %2 meet").arg(i).arg(j)));
            }
        }
        QVERIFY(pie.pieArea(drawingFont(), canvas).bottom() < entries.front().top());
    }
};

DORVANE_GUI_TEST_MAIN(PieItemQtTest)
#include "PieItemQtTest.moc"
