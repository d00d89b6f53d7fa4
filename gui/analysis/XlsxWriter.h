#pragma once

// A minimal xlsx writer: the workbook, its relationships and one worksheet per
// sheet, with inline strings and numbers only (no styles, no shared strings).
// The parts are zipped in memory and the workbook replaces its target file in
// one rename, so a failed export never leaves a half-written file behind.

#include "gui/analysis/XlsxSheet.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

class QXmlStreamWriter;

namespace dorvane {

// Writes the workbook to `path`, creating its folder when missing. Returns
// false with a reason in `error` (when given) on failure; the previous file
// at `path`, if any, is then left as it was.
bool writeXlsxPackage(const QString& path, const std::vector<XlsxSheet>& sheets, QString* error);

QByteArray contentTypesXml(const std::vector<XlsxSheet>& sheets);
QByteArray packageRelationshipsXml();
QByteArray workbookXml(const std::vector<XlsxSheet>& sheets);
QByteArray workbookRelationshipsXml(const std::vector<XlsxSheet>& sheets);
QByteArray worksheetXml(const XlsxSheet& sheet);

// Writes one cell at the 1-based row and column. Null values and numbers that
// are not finite write nothing: spreadsheet programs reject "nan" or "inf" as
// a numeric cell and would offer to repair the whole file.
void writeXlsxCell(QXmlStreamWriter& writer, int row, int column, const QVariant& value);

// Column letters of a 1-based column number: 1 is A, 27 is AA, 703 is AAA.
QString xlsxColumnLetters(int column);

// A name every spreadsheet program accepts for a sheet: none of \ / : * ? [ ],
// no edge blanks, not empty ("Element"), at most 31 characters.
QString sanitizeSheetName(const QString& text);

}  // namespace dorvane
