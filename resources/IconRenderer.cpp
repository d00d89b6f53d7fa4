// Renders the program's drawn icons (SVG sources) into the PNG and ICO files
// that the program loads from its icon folder: every icon at 64 x 64, the
// application icon also as app.ico, the splash at its own size.
// Usage: dorvane_render_icons <svg folder> <output folder>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool render(const QString& source, const QString& target, QSize size, const char* format) {
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
        return false;
    }
    if (!size.isValid()) {
        size = renderer.defaultSize();
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(target, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Text in the splash needs the font database, which needs a GUI
    // application; the offscreen platform works without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dorvane_render_icons <svg folder> <output folder>\n");
        return 2;
    }
    const QDir sources(QString::fromLocal8Bit(argv[1]));
    const QDir targets(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(targets.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    bool ok = true;
    const QSize iconSize(64, 64);
    for (const QFileInfo& svg : sources.entryInfoList({QStringLiteral("*.svg")}, QDir::Files)) {
        const QString name = svg.completeBaseName();
        const bool isSplash = name == QLatin1String("splash");
        ok = render(svg.filePath(), targets.filePath(name + QStringLiteral(".png")), isSplash ? QSize() : iconSize,
                    "PNG") && ok;
        if (name == QLatin1String("app")) {
            ok = render(svg.filePath(), targets.filePath(QStringLiteral("app.ico")), iconSize, "ICO") && ok;
        }
    }
    return ok ? 0 : 1;
}
