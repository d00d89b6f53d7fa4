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

// What one worksheet can hold; spreadsheet programs cut off or drop the rest
// without a word, so the writer refuses a workbook beyond them.
constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;
constexpr int kXlsxMaxCellText = 32767;

// Writes the workbook to `path`, creating its folder when missing. Returns
// false with a reason in `error` (when given) on failure; the previous file
// at `path`, if any, is then left as it was. Sheets named alike (in any
// letter case), a sheet name with a character XML cannot carry (a workbook
// has no escape for names), more rows or columns than a worksheet holds, or
// a text longer than a cell holds are refused with a message naming the sheet.
bool writeXlsxPackage(const QString& path, const std::vector<XlsxSheet>& sheets, QString* error);

QByteArray contentTypesXml(const std::vector<XlsxSheet>& sheets);
QByteArray packageRelationshipsXml();
QByteArray workbookXml(const std::vector<XlsxSheet>& sheets);
QByteArray workbookRelationshipsXml(const std::vector<XlsxSheet>& sheets);
QByteArray worksheetXml(const XlsxSheet& sheet);

// Writes one cell at the 1-based row and column. Null values and numbers that
// are not finite write nothing: spreadsheet programs reject "nan" or "inf" as
// a numeric cell and would offer to repair the whole file. Texts go through
// xlsxEscapedText.
void writeXlsxCell(QXmlStreamWriter& writer, int row, int column, const QVariant& value);

// A text as a workbook stores it: characters XML cannot carry (control
// characters but tab, line feed and carriage return, unpaired surrogates,
// U+FFFE and U+FFFF) become the workbook escape _xHHHH_, and an underscore
// that would start such an escape becomes _x005F_, so readers restore the
// text exactly instead of dropping it.
QString xlsxEscapedText(const QString& text);

// Column letters of a 1-based column number: 1 is A, 27 is AA, 703 is AAA.
QString xlsxColumnLetters(int column);

// A name every spreadsheet program accepts for a sheet: none of \ / : * ? [ ]
// nor control characters nor what XML cannot carry (unpaired surrogates,
// U+FFFE, U+FFFF), each replaced by "_"; no edge blanks or apostrophes, not empty
// ("Element"), at most 31 characters (a character outside the basic plane is
// not cut in half).
QString sanitizeSheetName(const QString& text);

// sanitizeSheetName of the text, made different from every name in `taken`
// in any letter case by a suffix "_2", "_3", ... within the 31 characters;
// the name returned joins `taken`.
QString uniqueSheetName(const QString& text, std::vector<QString>& taken);

}  // namespace dorvane
