/*
 * Writes a minimal xlsx workbook. writeXlsxPackage first refuses sheets that sheetsProblem reports
 * on, then builds each XML part in memory through buildPart and packs the parts into a MemoryZip.
 * It reads the finished archive back as bytes and only then hands them to writeFileAtomically.
 * Sheet k, counted from 1, is tied together across parts by the part name sheetk.xml, the sheetId
 * k and the relationship id rIdk, so contentTypesXml, workbookXml, workbookRelationshipsXml and
 * worksheetPartName must stay in step. Cell text passes through xlsxEscapedText, and
 * sanitizeSheetName with uniqueSheetName turn free text into names the checks accept.
 */
#include "gui/analysis/XlsxWriter.h"

#include "config/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace dorvane {

namespace {

// These are the standard Open Packaging and SpreadsheetML namespaces; the two relationship types
// below append a last path segment to the office-relationships namespace.
const QString kContentTypesNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kPackageRelationshipsNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kOfficeRelationshipsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kSpreadsheetNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kOfficeDocumentType = kOfficeRelationshipsNamespace + QStringLiteral("/officeDocument");
const QString kWorksheetType = kOfficeRelationshipsNamespace + QStringLiteral("/worksheet");

const QString kArchiveFailure = QStringLiteral("Failed to create xlsx archive.");

// Builds one part in memory: declaration, root element, no formatting.
template <typename WriteBody>
QByteArray buildPart(WriteBody&& writeBody) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writeBody(writer);
    // writeEndDocument closes every element still open, so no part body closes its root element
    // itself.
    writer.writeEndDocument();
    return bytes;
}

// Callers pass the 1-based sheet number; the same path with a leading slash names the part in
// [Content_Types].xml.
QString worksheetPartName(std::size_t index) { return QStringLiteral("xl/worksheets/sheet%1.xml").arg(index); }

// The error pointer may be null, and then the text is dropped.
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// An in-memory zip archive. The part buffers must outlive the archive until
// it is closed, so the archive keeps them.
class MemoryZip {
public:
    // Starts an empty archive over a growable memory buffer. If either call fails, m_archive stays
    // null, valid() reports false and openFailure reads the reason from m_error.
    MemoryZip() {
        zip_error_init(&m_error);
        m_source = zip_source_buffer_create(nullptr, 0, 0, &m_error);
        if (!m_source) return;
        zip_source_keep(m_source);  // the archive's close must not free the buffer we read back
        m_archive = zip_open_from_source(m_source, ZIP_TRUNCATE, &m_error);
    }
    // finish nulls m_archive after a successful close, so only an unclosed archive is discarded;
    // the extra reference taken by zip_source_keep is released here.
    ~MemoryZip() {
        if (m_archive) zip_discard(m_archive);
        if (m_source) zip_source_free(m_source);
        zip_error_fini(&m_error);
    }
    MemoryZip(const MemoryZip&) = delete;
    MemoryZip& operator=(const MemoryZip&) = delete;

    bool valid() const { return m_archive != nullptr; }

    // The bytes move into m_parts before libzip sees their address, and they are added with freep
    // 0. libzip therefore reads from memory this object owns until zip_close. Moving a QByteArray
    // while the vector grows moves only its pointer, so the address handed to libzip stays valid.
    bool add(const QString& name, QByteArray bytes) {
        m_parts.push_back(std::move(bytes));
        const QByteArray& stored = m_parts.back();
        zip_source_t* part = zip_source_buffer(m_archive, stored.constData(), static_cast<zip_uint64_t>(stored.size()), 0);
        if (!part) return false;
        // zip_file_add leaves a source it refused to the caller, hence the free.
        if (zip_file_add(m_archive, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            return false;
        }
        return true;
    }

    // Finishes the archive and returns its bytes; empty with a reason on failure.
    bool finish(std::string& bytes, QString& reason) {
        // zip_close writes every added part into m_source; on failure m_archive stays set, so the
        // destructor discards it.
        if (zip_close(m_archive) != 0) {
            reason = QString::fromUtf8(zip_strerror(m_archive));
            return false;
        }
        m_archive = nullptr;
        // The written bytes are read back by reopening the kept source, asking its size and
        // reading exactly that many bytes; a short read counts as a failure.
        if (zip_source_open(m_source) != 0) return sourceFailure(reason);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(m_source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            zip_source_close(m_source);
            return sourceFailure(reason);
        }
        bytes.resize(static_cast<std::size_t>(stat.size));
        const zip_int64_t read = zip_source_read(m_source, bytes.data(), stat.size);
        zip_source_close(m_source);
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) return sourceFailure(reason);
        return true;
    }

    // zip_error_strerror takes a non-const pointer, hence the cast.
    QString openFailure() const { return QString::fromUtf8(zip_error_strerror(const_cast<zip_error_t*>(&m_error))); }

private:
    bool sourceFailure(QString& reason) {
        reason = QString::fromUtf8(zip_error_strerror(zip_source_error(m_source)));
        return false;
    }

    zip_error_t m_error;
    zip_source_t* m_source = nullptr;
    zip_t* m_archive = nullptr;
    std::vector<QByteArray> m_parts;
};

// Example: a reason of "Read error" gives "Failed to create xlsx archive. Read error"; an empty
// reason leaves the stock sentence alone.
QString archiveFailure(const QString& reason) {
    return reason.isEmpty() ? kArchiveFailure : kArchiveFailure + QLatin1Char(' ') + reason;
}

// Case-insensitive: "Fe" and "FE" count as one name, both in the duplicate check and in
// uniqueSheetName.
bool sameSheetName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The first `size` UTF-16 units of a name, one less when that would split a
// surrogate pair.
QString leftWhole(const QString& name, int size) {
    // Example: with size 31 and a high surrogate at index 30, only 30 units are kept, so the pair
    // is not split.
    if (name.size() <= size) return name;
    if (size > 0 && name.at(size - 1).isHighSurrogate()) --size;
    return name.left(size);
}

// This is the Char production of XML 1.0. Tab, line feed, carriage return and the listed ranges
// pass. Other control characters, U+FFFE, U+FFFF and surrogate codes fall outside.
bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether the UTF-16 unit at `index` is a character XML can carry: a whole
// surrogate pair counts as one (its first unit answers, its second is
// skipped by the caller), a lone surrogate as none.
bool isXmlUnitAt(const QString& text, int index) {
    const QChar unit = text.at(index);
    // A high surrogate counts only when a low surrogate follows it. A low surrogate met here has
    // no high one before it, since every caller steps over whole pairs.
    if (unit.isHighSurrogate()) return index + 1 < text.size() && text.at(index + 1).isLowSurrogate();
    if (unit.isLowSurrogate()) return false;
    return isXmlCharacter(unit.unicode());
}

// The first character of a sheet name that XML cannot carry, as U+HHHH, or
// empty. Attribute values have no escape that readers restore.
QString uncarriableCharacter(const QString& name) {
    // Example: a name holding U+0001 gives "U+0001"; a lone surrogate gives its own code, such as
    // "U+D800".
    for (int i = 0; i < name.size(); ++i) {
        if (!isXmlUnitAt(name, i)) {
            return QStringLiteral("U+%1").arg(
                QString::number(name.at(i).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
        // Steps over the low half of a pair already accepted.
        if (name.at(i).isHighSurrogate()) ++i;
    }
    return {};
}

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The first reason the sheets cannot be written as they are, or empty.
QString sheetsProblem(const std::vector<XlsxSheet>& sheets) {
    // Checks each sheet in this order: the characters of its name, a case-insensitive clash with
    // any earlier sheet, its row count, then each row's width and the text length of its cells.
    // The first problem found is returned.
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        const XlsxSheet& sheet = sheets[k];
        const QString uncarriable = uncarriableCharacter(sheet.name);
        if (!uncarriable.isEmpty()) {
            return QStringLiteral("Sheet %1 has a name with the character %2, which a workbook cannot hold.")
                .arg(k + 1)
                .arg(uncarriable);
        }
        for (std::size_t earlier = 0; earlier < k; ++earlier) {
            if (sameSheetName(sheets[earlier].name, sheet.name)) {
                return QStringLiteral("Two sheets are named \"%1\"; a workbook needs a different name for each.")
                    .arg(sheet.name);
            }
        }
        if (sheet.rows.size() > static_cast<std::size_t>(kXlsxMaxRows)) {
            return QStringLiteral("Sheet \"%1\" has %2 rows; a worksheet holds at most %3.")
                .arg(sheet.name)
                .arg(sheet.rows.size())
                .arg(kXlsxMaxRows);
        }
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            const auto& row = sheet.rows[r];
            if (row.size() > static_cast<std::size_t>(kXlsxMaxColumns)) {
                return QStringLiteral("Sheet \"%1\" has %2 columns; a worksheet holds at most %3.")
                    .arg(sheet.name)
                    .arg(row.size())
                    .arg(kXlsxMaxColumns);
            }
            for (std::size_t c = 0; c < row.size(); ++c) {
                const QVariant& value = row[c];
                // Empty cells are skipped, and so are cells that convert to a number, since
                // numbers are written as values and have no text limit. A QString is always
                // measured, even one that reads as a number, because writeXlsxCell writes it as
                // text.
                if (!value.isValid() || value.isNull()) continue;
                bool isNumber = false;
                if (value.userType() != QMetaType::QString) {
                    value.toDouble(&isNumber);
                    if (isNumber) continue;
                }
                // The length is counted in UTF-16 units, before escaping.
                const int length = value.toString().size();
                if (length > kXlsxMaxCellText) {
                    return QStringLiteral("Cell %1 of sheet \"%2\" holds %3 characters; a cell holds at most %4.")
                        .arg(xlsxColumnLetters(static_cast<int>(c) + 1) + QString::number(r + 1), sheet.name)
                        .arg(length)
                        .arg(kXlsxMaxCellText);
                }
            }
        }
    }
    return {};
}

}  // namespace

QString xlsxColumnLetters(int column) {
    QString letters;
    // Bijective base 26, where each step takes (n - 1) % 26 as the next letter from the right.
    // Example: 28 gives 'B', then n = 27 / 26 = 1 gives 'A', so "AB"; 703 gives "AAA". A column of
    // 0 or less gives empty text.
    for (int n = column; n > 0; n = (n - 1) / 26) letters.prepend(QChar('A' + (n - 1) % 26));
    return letters;
}

void writeXlsxCell(QXmlStreamWriter& writer, int row, int column, const QVariant& value) {
    // A null or invalid value writes no element at all, so the cell stays empty.
    if (!value.isValid() || value.isNull()) return;
    const QString reference = xlsxColumnLetters(column) + QString::number(row);
    auto writeInlineString = [&](const QString& text) {
        writer.writeStartElement(QStringLiteral("c"));
        writer.writeAttribute(QStringLiteral("r"), reference);
        writer.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
        writer.writeStartElement(QStringLiteral("is"));
        writer.writeTextElement(QStringLiteral("t"), xlsxEscapedText(text));
        writer.writeEndElement();
        writer.writeEndElement();
    };
    // QString values always become inline strings, so text such as "007" keeps its leading zeros
    // instead of turning into a number.
    if (value.userType() == QMetaType::QString) {
        writeInlineString(value.toString());
        return;
    }
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (isNumber) {
        // NaN and infinities have no form in a numeric cell and are left out. Finite numbers keep
        // 15 significant digits, so 1.0/3 is written "0.333333333333333".
        if (!std::isfinite(number)) return;
        writer.writeStartElement(QStringLiteral("c"));
        writer.writeAttribute(QStringLiteral("r"), reference);
        writer.writeTextElement(QStringLiteral("v"), QString::number(number, 'g', 15));
        writer.writeEndElement();
        return;
    }
    // A value that is neither text nor convertible to a number is written as its QVariant text.
    writeInlineString(value.toString());
}

// Escapes cell text with the _xHHHH_ form that spreadsheet readers decode. Example: U+0001 becomes
// "_x0001_". A literal "_x0041_" becomes "_x005F_x0041_": its underscore is escaped, so a reader
// restores the literal text instead of decoding it.
QString xlsxEscapedText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // A valid surrogate pair is copied whole, and its second unit is consumed here.
        if (unit.isHighSurrogate() && isXmlUnitAt(text, i)) {
            escaped += unit;
            escaped += text.at(++i);
            continue;
        }
        const char32_t code = unit.unicode();
        // All seven units, "_x", four hex digits and "_", must lie inside the text; i + 6 < size
        // guarantees they do.
        const bool startsEscape = unit == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x') &&
                                  isHexDigit(text.at(i + 2)) && isHexDigit(text.at(i + 3)) && isHexDigit(text.at(i + 4)) &&
                                  isHexDigit(text.at(i + 5)) && text.at(i + 6) == QLatin1Char('_');
        if (startsEscape || !isXmlUnitAt(text, i)) {
            escaped += QStringLiteral("_x%1_").arg(
                QString::number(static_cast<unsigned>(code), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        } else {
            escaped += unit;
        }
    }
    return escaped;
}

QByteArray contentTypesXml(const std::vector<XlsxSheet>& sheets) {
    return buildPart([&](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("Types"));
        w.writeDefaultNamespace(kContentTypesNamespace);
        w.writeEmptyElement(QStringLiteral("Default"));
        w.writeAttribute(QStringLiteral("Extension"), QStringLiteral("rels"));
        w.writeAttribute(QStringLiteral("ContentType"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        w.writeEmptyElement(QStringLiteral("Default"));
        w.writeAttribute(QStringLiteral("Extension"), QStringLiteral("xml"));
        w.writeAttribute(QStringLiteral("ContentType"), QStringLiteral("application/xml"));
        w.writeEmptyElement(QStringLiteral("Override"));
        w.writeAttribute(QStringLiteral("PartName"), QStringLiteral("/xl/workbook.xml"));
        w.writeAttribute(QStringLiteral("ContentType"),
                         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"));
        for (std::size_t k = 1; k <= sheets.size(); ++k) {
            w.writeEmptyElement(QStringLiteral("Override"));
            w.writeAttribute(QStringLiteral("PartName"), QLatin1Char('/') + worksheetPartName(k));
            w.writeAttribute(QStringLiteral("ContentType"),
                             QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"));
        }
    });
}

// The package's single relationship, rId1, points at the workbook part.
QByteArray packageRelationshipsXml() {
    return buildPart([](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("Relationships"));
        w.writeDefaultNamespace(kPackageRelationshipsNamespace);
        w.writeEmptyElement(QStringLiteral("Relationship"));
        w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId1"));
        w.writeAttribute(QStringLiteral("Type"), kOfficeDocumentType);
        w.writeAttribute(QStringLiteral("Target"), QStringLiteral("xl/workbook.xml"));
    });
}

// Sheet k gets sheetId k and relationship rIdk, which must match the Id workbookRelationshipsXml
// gives the same sheet. Names are written as they stand, since sheetsProblem has already refused
// any that XML cannot carry.
QByteArray workbookXml(const std::vector<XlsxSheet>& sheets) {
    return buildPart([&](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("workbook"));
        w.writeDefaultNamespace(kSpreadsheetNamespace);
        w.writeNamespace(kOfficeRelationshipsNamespace, QStringLiteral("r"));
        w.writeStartElement(QStringLiteral("sheets"));
        for (std::size_t k = 1; k <= sheets.size(); ++k) {
            w.writeEmptyElement(QStringLiteral("sheet"));
            w.writeAttribute(QStringLiteral("name"), sheets[k - 1].name);
            w.writeAttribute(QStringLiteral("sheetId"), QString::number(k));
            w.writeAttribute(kOfficeRelationshipsNamespace, QStringLiteral("id"), QStringLiteral("rId%1").arg(k));
        }
    });
}

// Targets are relative to xl/, so worksheets/sheetk.xml is the part that worksheetPartName(k) adds
// to the zip.
QByteArray workbookRelationshipsXml(const std::vector<XlsxSheet>& sheets) {
    return buildPart([&](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("Relationships"));
        w.writeDefaultNamespace(kPackageRelationshipsNamespace);
        for (std::size_t k = 1; k <= sheets.size(); ++k) {
            w.writeEmptyElement(QStringLiteral("Relationship"));
            w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(k));
            w.writeAttribute(QStringLiteral("Type"), kWorksheetType);
            w.writeAttribute(QStringLiteral("Target"), QStringLiteral("worksheets/sheet%1.xml").arg(k));
        }
    });
}

// Every source row gets a row element numbered from 1, even an empty one.
QByteArray worksheetXml(const XlsxSheet& sheet) {
    return buildPart([&](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("worksheet"));
        w.writeDefaultNamespace(kSpreadsheetNamespace);
        w.writeStartElement(QStringLiteral("sheetData"));
        int rowNumber = 0;
        for (const auto& row : sheet.rows) {
            ++rowNumber;
            w.writeStartElement(QStringLiteral("row"));
            w.writeAttribute(QStringLiteral("r"), QString::number(rowNumber));
            int columnNumber = 0;
            // The column counter also advances past empty cells, so a row {"a", null, 3} writes A1
            // and C1.
            for (const auto& value : row) writeXlsxCell(w, rowNumber, ++columnNumber, value);
            w.writeEndElement();
        }
    });
}

bool writeXlsxPackage(const QString& path, const std::vector<XlsxSheet>& sheets, QString* error) {
    // Validation runs before anything touches the disk: with no sheets, or with a problem from
    // sheetsProblem, the function returns the message and writes no file.
    if (sheets.empty()) {
        setError(error, QStringLiteral("No sheets to export."));
        return false;
    }
    const QString problem = sheetsProblem(sheets);
    if (!problem.isEmpty()) {
        setError(error, problem);
        return false;
    }
    const QFileInfo target(path);
    // Creates the target's folder, with any missing parents, before the archive is built.
    QDir().mkpath(target.absolutePath());

    MemoryZip zip;
    if (!zip.valid()) {
        setError(error, archiveFailure(zip.openFailure()));
        return false;
    }
    // The four fixed parts go in first, and && stops at the first add that fails.
    const bool contentWritten = zip.add(QStringLiteral("[Content_Types].xml"), contentTypesXml(sheets)) &&
                                zip.add(QStringLiteral("_rels/.rels"), packageRelationshipsXml()) &&
                                zip.add(QStringLiteral("xl/workbook.xml"), workbookXml(sheets)) &&
                                zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationshipsXml(sheets));
    if (!contentWritten) {
        setError(error, QStringLiteral("Failed to write xlsx content."));
        return false;
    }
    // Sheet k, counted from 1, becomes worksheetPartName(k), the name the content types and
    // relationships already refer to.
    for (std::size_t k = 1; k <= sheets.size(); ++k) {
        if (!zip.add(worksheetPartName(k), worksheetXml(sheets[k - 1]))) {
            setError(error, QStringLiteral("Failed to write xlsx sheets."));
            return false;
        }
    }
    std::string archive;
    QString reason;
    // The bytes reach writeFileAtomically only after the archive has been finished and read back;
    // that call reports a failure as non-empty text.
    if (!zip.finish(archive, reason)) {
        setError(error, archiveFailure(reason));
        return false;
    }
    // QFile::encodeName gives the path in the local file-system encoding.
    const std::string failure = writeFileAtomically(QFile::encodeName(target.absoluteFilePath()).toStdString(), archive);
    if (!failure.empty()) {
        setError(error, archiveFailure(QString::fromStdString(failure)));
        return false;
    }
    return true;
}

// Turns free text into a sheet name. Example: "  'Fe/Ni: K*' " becomes "'Fe_Ni_ K_'" after
// replacing and trimming, then "Fe_Ni_ K_" once the apostrophes are stripped. Empty input, or a
// name left empty, becomes "Element".
QString sanitizeSheetName(const QString& text) {
    QString name = text.isEmpty() ? QStringLiteral("Element") : text;
    for (const QChar forbidden : {QChar('\\'), QChar('/'), QChar(':'), QChar('*'), QChar('?'), QChar('['), QChar(']')})
        name.replace(forbidden, QLatin1Char('_'));
    // Control characters (tab and line breaks included), DEL and units XML cannot carry each
    // become '_'; a valid surrogate pair is kept.
    for (int i = 0; i < name.size(); ++i) {
        if (name.at(i).isHighSurrogate() && isXmlUnitAt(name, i)) {
            ++i;
            continue;
        }
        if (!isXmlUnitAt(name, i) || name.at(i) == QChar(0x7F) || name.at(i).unicode() < 0x20) {
            name[i] = QLatin1Char('_');
        }
    }
    // The 31-unit cut comes before the apostrophes are stripped and the text trimmed again, so the
    // result can be shorter than 31 units.
    name = leftWhole(name.trimmed(), 31);
    // Spreadsheet programs quote sheet names in apostrophes; one at either
    // end is refused.
    while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\''))) name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Element") : name;
}

// Example: with "Fe" taken, "fe" becomes "fe_2", and "fe_3" on the next call. A 31-unit base is
// cut to 29 units before "_2", so the name stays at 31. Each chosen name is added to taken, so
// calls that share one list never repeat a name.
QString uniqueSheetName(const QString& text, std::vector<QString>& taken) {
    const QString base = sanitizeSheetName(text);
    auto isTaken = [&](const QString& name) {
        return std::any_of(taken.begin(), taken.end(), [&](const QString& other) { return sameSheetName(name, other); });
    };
    QString name = base;
    for (int number = 2; isTaken(name); ++number) {
        const QString suffix = QStringLiteral("_%1").arg(number);
        name = leftWhole(base, 31 - suffix.size()) + suffix;
    }
    taken.push_back(name);
    return name;
}

}  // namespace dorvane
