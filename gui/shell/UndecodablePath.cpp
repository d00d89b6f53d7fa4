#include "gui/shell/UndecodablePath.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace dorvane {

namespace fs = std::filesystem;

bool passesUndecodableName(const QString& path) {
    if (path.isEmpty() || !path.contains(QChar(QChar::ReplacementCharacter))) return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    fs::path reached = fs::u8path("/");
    std::error_code error;
    for (const QString& name : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const fs::path next = reached / fs::u8path(name.toStdString());
        if (fs::exists(fs::symlink_status(next, error))) {
            reached = next;
            continue;
        }
        if (!name.contains(QChar(QChar::ReplacementCharacter))) return false;
        // The folder's own entries are bytes: one that decodes to the name
        // is the entry the path meant, and its name is not UTF-8.
        for (fs::directory_iterator entry(reached, error), end; !error && entry != end; entry.increment(error)) {
            const std::string bytes = entry->path().filename().native();
            if (QFile::decodeName(QByteArray::fromStdString(bytes)) == name) return true;
        }
        return false;
    }
    return false;
}

}  // namespace dorvane
