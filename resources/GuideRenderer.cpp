// Turns the user guide's Markdown into the PDF that the program's
// Documentation entry opens, with Qt's own Markdown reader and PDF writer, so
// the build needs no document converter besides Qt.
// Usage: dorvane_render_guide <markdown file> <pdf file>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dorvane_render_guide <markdown file> <pdf file>\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QFile markdown(source);
    if (!markdown.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
        return 1;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());

    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(markdown.readAll()));
    QPdfWriter writer(target);
    writer.setTitle(QStringLiteral("Dorvane user guide"));
    writer.setCreator(QStringLiteral("Dorvane"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    document.print(&writer);
    if (!QFileInfo(target).exists() || QFileInfo(target).size() == 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
        return 1;
    }
    return 0;
}
