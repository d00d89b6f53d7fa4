/*
 * Checks the xlsx writer from the smallest piece to the finished file: column letters, one cell's
 * XML, each package part, sheet name cleaning and uniqueness, writing the zip package with its
 * failures and limits, and real readers opening the result. The helpers work together so each part
 * can be checked on its own. cellXml captures one cell's bytes, and readArchive unpacks a written
 * package so each entry can be compared byte for byte with the function that makes that part. The
 * XlsxClients fixture writes one workbook per test in SetUp. Its tests skip when python3-openpyxl
 * or soffice is missing.
 */
#include "gui/analysis/XlsxWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <string>

using dorvane::XlsxSheet;

namespace {

// Every generated part must begin with exactly this declaration, so expected texts put it directly
// before the root element.
const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The expected strings hold only the <c> element, so no declaration is written into this buffer. A
// cell that writes nothing, such as an empty QVariant, gives an empty array.
QByteArray cellXml(int row, int column, const QVariant& value) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    dorvane::writeXlsxCell(writer, row, column, value);
    return bytes;
}

// Every entry of a zip archive by name.
std::map<std::string, QByteArray> readArchive(const QString& path) {
    std::map<std::string, QByteArray> entries;
    int error = 0;
    // QFile::encodeName turns the path into the local file system encoding, so non-ASCII paths
    // open. If the archive cannot be opened, an empty map is returned, and the later size
    // assertions fail instead of the test crashing.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        // The buffer is sized from the stat, so each entry is read whole. The cast to int assumes
        // every entry is smaller than INT_MAX bytes.
        QByteArray content(static_cast<int>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // Entries are keyed by their path inside the archive, such as "xl/worksheets/sheet1.xml".
        // If a name appeared twice, the later entry would replace the earlier one.
        entries[stat.name] = content;
    }
    zip_close(archive);
    return entries;
}

// The shared sheet has a header row and one data row, mixing a text cell and a number cell. Tests
// add rows to it or pair it with other sheets.
XlsxSheet siliconSheet() {
    return {"Si", {{QString("Sample"), QString("X")}, {QString("p1"), 1.5}}};
}

}  // namespace

// Columns count from 1 in bijective base 26. For example, 27 = 1·26+1 gives "AA", 52 = 1·26+26
// gives "AZ", 702 = 26·26+26 gives "ZZ", and 703 is the first to need three letters.
TEST(XlsxColumnLetters, FollowTheBase26Rule) {
    const std::pair<int, const char*> cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [column, letters] : cases) EXPECT_EQ(dorvane::xlsxColumnLetters(column), QString(letters)) << column;
}

// Row 3, column 2 becomes the reference "B3". Numbers are written with at most 15 significant
// digits, so 1/3 gives fifteen threes and 1e-7 gives "1e-07". In texts, control characters become
// _xHHHH_ while a tab stays, and a literal "_x0041_" keeps its meaning by writing its underscore
// as _x005F_. "_x41_", which lacks four hex digits, passes unchanged. A lone surrogate and U+FFFF
// are escaped, while a full surrogate pair goes out as UTF-8.
TEST(XlsxCell, WritesStringsInlineAndNumbersAsValues) {
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant(QString("p1")), "<c r=\"B3\" t=\"inlineStr\"><is><t>p1</t></is></c>"},
        {QVariant(1.5), "<c r=\"B3\"><v>1.5</v></c>"},
        {QVariant(0.1), "<c r=\"B3\"><v>0.1</v></c>"},
        {QVariant(100), "<c r=\"B3\"><v>100</v></c>"},
        {QVariant(1e-7), "<c r=\"B3\"><v>1e-07</v></c>"},
        {QVariant(1.0 / 3.0), "<c r=\"B3\"><v>0.333333333333333</v></c>"},
        {QVariant(QString("a&b<\"c\"")), "<c r=\"B3\" t=\"inlineStr\"><is><t>a&amp;b&lt;&quot;c&quot;</t></is></c>"},
        // Characters XML cannot carry were dropped by readers: they travel as
        // the workbook escape, and a text that looks like one is kept apart.
        {QVariant(QString::fromUtf16(u"a\u0001b\tc\u001f_x0041_ _x41_")),
         "<c r=\"B3\" t=\"inlineStr\"><is><t>a_x0001_b\tc_x001F__x005F_x0041_ _x41_</t></is></c>"},
        {QVariant(QString(QChar(0xD800)) + QString(QChar(0xFFFF)) + QString::fromUtf16(u"\U0001F600")),
         "<c r=\"B3\" t=\"inlineStr\"><is><t>_xD800__xFFFF_\xF0\x9F\x98\x80</t></is></c>"},
        {QVariant(), ""},
        // Spreadsheet programs refuse "nan" and "inf" as numbers: such a cell stays empty.
        {QVariant(std::numeric_limits<double>::quiet_NaN()), ""},
        {QVariant(std::numeric_limits<double>::infinity()), ""},
        {QVariant(-std::numeric_limits<double>::infinity()), ""},
    };
    // The expected text is streamed into the failure message, so a failing case names itself.
    for (const auto& [value, expected] : cases) EXPECT_EQ(cellXml(3, 2, value), QByteArray(expected)) << expected;
}

// The null middle value writes no cell, yet 2.0 still lands in C3, so cells keep their column. An
// empty row is still written as <row r="4"/>, so later rows keep their numbers, and 2.0 is written
// as "2".
TEST(XlsxParts, WorksheetHoldsRowsWithGapsForEmptyCells) {
    XlsxSheet sheet = siliconSheet();
    sheet.rows.push_back({QString("p2"), QVariant(), 2.0});
    sheet.rows.push_back({});
    EXPECT_EQ(dorvane::worksheetXml(sheet),
              QByteArray(kDeclaration) +
                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c>"
                  "<c r=\"B1\" t=\"inlineStr\"><is><t>X</t></is></c></row>"
                  "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>p1</t></is></c><c r=\"B2\"><v>1.5</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>p2</t></is></c><c r=\"C3\"><v>2</v></c></row>"
                  "<row r=\"4\"/></sheetData></worksheet>\n");
}

// Sheets get sheetId and rId in vector order from 1. A sheet with no rows still gets its workbook
// entry and relationship.
TEST(XlsxParts, WorkbookAndRelationshipsNameEverySheet) {
    const std::vector<XlsxSheet> sheets{siliconSheet(), {"O", {}}};
    EXPECT_EQ(dorvane::workbookXml(sheets),
              QByteArray(kDeclaration) +
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                  "<sheet name=\"Si\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"O\" sheetId=\"2\" r:id=\"rId2\"/>"
                  "</sheets></workbook>\n");
    EXPECT_EQ(dorvane::workbookRelationshipsXml(sheets),
              QByteArray(kDeclaration) +
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet2.xml\"/></Relationships>\n");
    EXPECT_EQ(dorvane::packageRelationshipsXml(),
              QByteArray(kDeclaration) +
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"xl/workbook.xml\"/></Relationships>\n");
    // Only part of the content types is checked: the override for the second sheet, and that the
    // Default for rels comes first after the root.
    const QByteArray types = dorvane::contentTypesXml(sheets);
    EXPECT_TRUE(types.contains("<Override PartName=\"/xl/worksheets/sheet2.xml\" "
                               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"));
    EXPECT_TRUE(types.startsWith(QByteArray(kDeclaration) +
                                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                 "<Default Extension=\"rels\""));
}

TEST(SheetNames, AreSanitized) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Element"},           {"   ", "Element"},  {"a/b", "a_b"},
        {"[x]", "_x_"},            {" Si ", "Si"},       {"a\\b:c*d?e", "a_b_c_d_e"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
        {"a\tb\x01", "a_b_"},   {"'Si'", "Si"},       {" ' x ' ", "x"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dorvane::sanitizeSheetName(text), QString(expected)) << text;
    // Characters XML cannot carry made a workbook that no reader opens: the
    // noncharacters U+FFFE and U+FFFF (valid UTF-8 from a species or sample
    // name) and surrogates without their partner.
    const QChar high(0xD83D);
    // A high and a low surrogate are each uncarriable alone, and are replaced one for one. In the
    // right order they form one character and are kept.
    const QChar low(0xDE00);
    const std::pair<QString, QString> uncarriable[] = {
        {QString::fromUtf8("a\xEF\xBF\xBE" "b"), "a_b"},
        {QString::fromUtf8("a\xEF\xBF\xBF" "b"), "a_b"},
        {QString("a") + high + "b", "a_b"},
        {QString("a") + low + "b", "a_b"},
        {QString("ab") + high, "ab_"},
        {QString("a") + low + high + "b", "a__b"},
        {QString("a") + high + low + "b", QString("a") + high + low + "b"},
    };
    for (const auto& [text, expected] : uncarriable) {
        EXPECT_EQ(dorvane::sanitizeSheetName(text), expected) << "expected " << expected.toStdString();
    }
    // A character outside the basic plane at the cut is left out whole.
    EXPECT_EQ(dorvane::sanitizeSheetName(QString(30, 'a') + QString::fromUtf16(u"\U0001F600")), QString(30, 'a'));
}

// Each call checks against, and appends to, the shared taken list. Names collide without regard to
// letter case, and a suffix "_n" shortens the base so the total stays at 31. For example, the
// second 35-x name gives 29 x's plus "_2". "si" skips "_2" because "SI_2" is taken, "Si_2"
// collides with "SI_2" and gets "_2_2", and "a:b" cleans to the taken "a_b".
TEST(SheetNames, StayUniqueInAnyLetterCaseWithinTheirLength) {
    // Names equal after the cut at 31 characters, or in another letter case,
    // were written twice and renamed or refused by spreadsheet programs.
    std::vector<QString> taken;
    const QString longName = QString(31, 'x');
    const std::pair<QString, QString> cases[] = {
        {longName + "AAAA", longName},
        {longName + "BBBB", QString(29, 'x') + "_2"},
        {longName + "CCCC", QString(29, 'x') + "_3"},
        {"Si", "Si"},
        {"SI", "SI_2"},
        {"si", "si_3"},
        {"Si_2", "Si_2_2"},
        {"a/b", "a_b"},
        {"a:b", "a_b_2"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dorvane::uniqueSheetName(text, taken), expected) << text.toStdString();
    // Every call adds exactly one name, including names that needed no suffix.
    EXPECT_EQ(taken.size(), std::size(cases));
}

TEST(XlsxPackage, ZipsEveryPartAndReplacesAnOldWorkbook) {
    QTemporaryDir folder;
    // A quote and a non-ASCII letter in the path must not matter.
    const QString path = folder.path() + "/new 'dir' \u00e9/profiles.xlsx";
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The target already holds a non-zip file, which writeXlsxPackage must replace as a whole.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old workbook");
    }
    const std::vector<XlsxSheet> sheets{siliconSheet(), {"O", {{QString("Sample")}}}};
    QString error;
    ASSERT_TRUE(dorvane::writeXlsxPackage(path, sheets, &error)) << error.toStdString();

    const auto entries = readArchive(path);
    // One sheet needs four fixed parts, and each sheet adds one worksheet, so two sheets give six
    // entries. Each entry must equal its generator's output exactly.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.at("[Content_Types].xml"), dorvane::contentTypesXml(sheets));
    EXPECT_EQ(entries.at("_rels/.rels"), dorvane::packageRelationshipsXml());
    EXPECT_EQ(entries.at("xl/workbook.xml"), dorvane::workbookXml(sheets));
    EXPECT_EQ(entries.at("xl/_rels/workbook.xml.rels"), dorvane::workbookRelationshipsXml(sheets));
    EXPECT_EQ(entries.at("xl/worksheets/sheet1.xml"), dorvane::worksheetXml(sheets[0]));
    EXPECT_EQ(entries.at("xl/worksheets/sheet2.xml"), dorvane::worksheetXml(sheets[1]));
    // Only the workbook is left in the folder, so no working file remains after the write.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"profiles.xlsx"});
}

// A link planted where the workbook goes is replaced by the workbook; the
// file it points to is not written.
TEST(XlsxPackage, ReplacesALinkInsteadOfWritingThroughIt) {
    QTemporaryDir folder;
    const QString victim = folder.path() + "/victim.txt";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("victim\n");
    }
    const QString path = folder.path() + "/profiles.xlsx";
    // The target path is made a symbolic link to victim.txt before the write.
    ASSERT_TRUE(QFile::link(victim, path));
    QString error;
    ASSERT_TRUE(dorvane::writeXlsxPackage(path, {siliconSheet()}, &error)) << error.toStdString();
    // After the write, the path is a regular file holding a five-entry package, and the linked
    // file still has its old text.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readArchive(path).size(), 5u);
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("victim\n"));
}

TEST(XlsxPackage, FailuresSayWhyAndLeaveTheOldFile) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/kept.xlsx";
    QString error;
    // With no sheets, the write is refused before any file is created.
    EXPECT_FALSE(dorvane::writeXlsxPackage(path, {}, &error));
    EXPECT_EQ(error, QString("No sheets to export."));
    EXPECT_FALSE(QFileInfo::exists(path));

    // A folder where the workbook should be cannot be replaced by it.
    QDir().mkpath(path);
    // A directory at the target cannot be replaced. The error starts with a fixed prefix, and the
    // directory survives.
    EXPECT_FALSE(dorvane::writeXlsxPackage(path, {siliconSheet()}, &error));
    EXPECT_TRUE(error.startsWith("Failed to create xlsx archive. ")) << error.toStdString();
    EXPECT_TRUE(QFileInfo(path).isDir());

    // A file where the target folder should be: the folder cannot be made.
    QFile blocker(folder.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A null error pointer is accepted, so only the return value tells of the failure.
    EXPECT_FALSE(dorvane::writeXlsxPackage(folder.path() + "/file/book.xlsx", {siliconSheet()}, nullptr));
}

// Each case goes one past a limit, or has a name or character a workbook cannot hold. "Si" and
// "SI" count as the same name. The too-long text is the third value of the second row, so it is
// reported as C2. Uncarriable characters are named by the sheet's 1-based position and their code
// point.
TEST(XlsxPackage, RefusesWhatAWorksheetCannotHoldAndSaysWhere) {
    // Spreadsheet programs cut off or drop these without a word.
    std::vector<QVariant> wide(dorvane::kXlsxMaxColumns + 1, QVariant(1.0));
    const QString longText(dorvane::kXlsxMaxCellText + 1, 'a');
    struct Case {
        std::vector<XlsxSheet> sheets;
        QString error;
    };
    const Case cases[] = {
        {{siliconSheet(), {"SI", {}}}, "Two sheets are named \"SI\"; a workbook needs a different name for each."},
        {{{"Si", {{QString("Sample")}, wide}}}, "Sheet \"Si\" has 16385 columns; a worksheet holds at most 16384."},
        {{{"O", {{QString("Sample")}, {QString("p1"), 1.0, longText}}}},
         "Cell C2 of sheet \"O\" holds 32768 characters; a cell holds at most 32767."},
        {{siliconSheet(), {QString::fromUtf8("O\xEF\xBF\xBF"), {}}},
         "Sheet 2 has a name with the character U+FFFF, which a workbook cannot hold."},
        {{{QString("Si") + QChar(0xDC00), {}}}, "Sheet 1 has a name with the character U+DC00, which a workbook cannot hold."},
    };
    QTemporaryDir folder;
    const QString path = folder.path() + "/kept.xlsx";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old workbook");
    }
    // All cases write to one path. The old contents are checked after the loop, so a refused write
    // must never touch the file.
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(dorvane::writeXlsxPackage(path, c.sheets, &error));
        EXPECT_EQ(error, c.error);
    }
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old workbook"));

    // At the limits the workbook is written.
    std::vector<QVariant> widest(dorvane::kXlsxMaxColumns, QVariant(1.0));
    const QString longest(dorvane::kXlsxMaxCellText, 'a');
    QString error;
    // Exactly at the limits, a full-width row and a row holding the longest text are accepted.
    EXPECT_TRUE(dorvane::writeXlsxPackage(path, {{"Si", {widest, {longest}}}, {"O", {}}}, &error)) << error.toStdString();
}

// Names and texts with characters XML cannot carry, as an export makes
// them: names through uniqueSheetName, texts as they come.
std::vector<XlsxSheet> sheetsWithUncarriableCharacters() {
    // The names share one taken list, so they are cleaned and kept unique the way an export does
    // it. The cell texts are left raw, so the writer itself must escape them.
    std::vector<QString> taken;
    const QString lone(QChar(0xD800));
    const QString nonCharacter = QString::fromUtf8("\xEF\xBF\xBE");
    return {{dorvane::uniqueSheetName("Si" + nonCharacter, taken), {{QString("p") + lone, "q" + nonCharacter}}},
            {dorvane::uniqueSheetName(QString::fromUtf8("O\xEF\xBF\xBF"), taken), {{QString("x")}}},
            {dorvane::uniqueSheetName(lone + "C", taken), {}}};
}

// Three sheets give the four fixed parts plus three worksheets. Each part is read to its end by
// QXmlStreamReader, and any character that breaks XML would set an error naming that part.
TEST(XlsxPackage, NamesAndTextsXmlCannotCarryGiveAWorkbookEveryPartOfWhichParses) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/uncarriable.xlsx";
    const std::vector<XlsxSheet> sheets = sheetsWithUncarriableCharacters();
    QString error;
    ASSERT_TRUE(dorvane::writeXlsxPackage(path, sheets, &error)) << error.toStdString();
    const auto entries = readArchive(path);
    ASSERT_EQ(entries.size(), 7u);
    for (const auto& [name, content] : entries) {
        QXmlStreamReader reader(content);
        while (!reader.atEnd()) reader.readNext();
        EXPECT_FALSE(reader.hasError()) << name << ": " << reader.errorString().toStdString();
    }
    EXPECT_TRUE(entries.at("xl/workbook.xml").contains("<sheet name=\"Si_\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                       "<sheet name=\"O_\" sheetId=\"2\" r:id=\"rId2\"/>"
                                                       "<sheet name=\"_C\" sheetId=\"3\" r:id=\"rId3\"/>"))
        << entries.at("xl/workbook.xml").toStdString();
    // Texts that were passed raw must appear as escapes in the worksheet, not as the characters
    // themselves.
    EXPECT_TRUE(entries.at("xl/worksheets/sheet1.xml").contains("<t>p_xD800_</t>"));
    EXPECT_TRUE(entries.at("xl/worksheets/sheet1.xml").contains("<t>q_xFFFE_</t>"));
}

// Real spreadsheet readers open what the writer makes.
class XlsxClients : public ::testing::Test {
protected:
    // The NaN value and the null value should both come back as empty cells. "p&2" tests escaping,
    // and 1e-7 tests exponent form.
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        m_path = m_folder.path() + "/clients.xlsx";
        const std::vector<XlsxSheet> sheets{
            {dorvane::sanitizeSheetName("Si"),
             {{QString("Sample"), QString("X"), QString("Z"), QString("Depth_1"), QString("Conc_1")},
              {QString("p1"), 1.5, std::numeric_limits<double>::quiet_NaN(), 200.0, 0.25},
              {QString("p&2"), -3.0, 4.0, QVariant(), 1e-7}}},
            {dorvane::sanitizeSheetName("12C"), {{QString("Sample")}}},
        };
        QString error;
        ASSERT_TRUE(dorvane::writeXlsxPackage(m_path, sheets, &error)) << error.toStdString();
    }

    // Standard error is merged into the output, and the wait lasts at most 120 seconds. A process
    // that does not end normally reports -1 instead of its exit code.
    static QString run(const QString& program, const QStringList& arguments, int* exitCode) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(120000);
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAll());
    }

    // The first sheet of a workbook in this folder as LibreOffice converts it to CSV.
    QByteArray csvByLibreOffice(const QString& office, const QString& workbook) {
        int exitCode = 0;
        // The LibreOffice user profile is kept inside the temporary folder, given as a file URL,
        // so it is removed along with the folder.
        const QString profile = QUrl::fromLocalFile(m_folder.path() + "/profile").toString();
        const QString output = run(office, {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "csv",
                                            "--outdir", m_folder.path(), workbook},
                                   &exitCode);
        EXPECT_EQ(exitCode, 0) << output.toStdString();
        // The CSV takes the workbook's base name inside --outdir. If it is missing, the failure
        // carries LibreOffice's output, and reading the unopened file gives empty bytes.
        QFile csv(m_folder.path() + "/" + QFileInfo(workbook).completeBaseName() + ".csv");
        if (!csv.open(QIODevice::ReadOnly)) ADD_FAILURE() << output.toStdString();
        return csv.readAll();
    }

    QTemporaryDir m_folder;
    QString m_path;
};

TEST_F(XlsxClients, OpenpyxlReadsSheetsHeadersAndValues) {
    int exitCode = 0;
    // The import probe decides whether to skip, so a missing module is not reported as a failure.
    const QString probe = run("/usr/bin/python3", {"-c", "import openpyxl"}, &exitCode);
    if (exitCode != 0) GTEST_SKIP() << "python3-openpyxl is not installed: " << probe.toStdString();
    const char* script =
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print('|'.join(wb.sheetnames))\n"
        "for row in wb['Si'].iter_rows(values_only=True): print(row)\n";
    const QString output = run("/usr/bin/python3", {"-c", script, m_path}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    // Values are whole-number cells, such as "200", "-3" and "4", which openpyxl reads back as
    // ints. Empty cells print as None.
    EXPECT_EQ(output.toStdString(),
              "Si|12C\n"
              "('Sample', 'X', 'Z', 'Depth_1', 'Conc_1')\n"
              "('p1', 1.5, None, 200, 0.25)\n"
              "('p&2', -3, 4, None, 1e-07)\n");
}

TEST_F(XlsxClients, OpenpyxlOpensAWorkbookWhoseNamesHeldCharactersXmlCannotCarry) {
    int exitCode = 0;
    const QString probe = run("/usr/bin/python3", {"-c", "import openpyxl"}, &exitCode);
    if (exitCode != 0) GTEST_SKIP() << "python3-openpyxl is not installed: " << probe.toStdString();
    const QString path = m_folder.path() + "/uncarriable.xlsx";
    QString error;
    // A second workbook is written next to the fixture's, using the uncarriable names and texts.
    ASSERT_TRUE(dorvane::writeXlsxPackage(path, sheetsWithUncarriableCharacters(), &error)) << error.toStdString();
    const char* script =
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print('|'.join(wb.sheetnames))\n";
    const QString output = run("/usr/bin/python3", {"-c", script, path}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_EQ(output.toStdString(), "Si_|O_|_C\n");
}

TEST_F(XlsxClients, LibreOfficeConvertsTheFirstSheetToCsv) {
    const QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    // NaN and null both appear as empty fields, and LibreOffice prints 1e-7 in fixed notation.
    EXPECT_EQ(QString::fromUtf8(csvByLibreOffice(office, m_path)).toStdString(),
              "Sample,X,Z,Depth_1,Conc_1\np1,1.5,,200,0.25\np&2,-3,4,,0.0000001\n");
}

TEST_F(XlsxClients, LibreOfficeRestoresTextsThatXmlCannotCarry) {
    // Control characters were dropped, and a text that reads like the
    // workbook escape was turned into another character.
    const QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString path = m_folder.path() + "/escaped.xlsx";
    QString error;
    // The texts cover three cases: a control character written as _x0001_, a literal escape-like
    // text whose underscore is escaped, and "c_x41_", which is not an escape at all.
    ASSERT_TRUE(dorvane::writeXlsxPackage(
        path, {{"S", {{QString::fromUtf16(u"a\u0001b"), QString("_x0041_"), QString("c_x41_")}}}}, &error))
        << error.toStdString();
    // The CSV must hold the original control byte and both literal texts, proving each was decoded
    // back exactly.
    EXPECT_EQ(csvByLibreOffice(office, path), QByteArray("a\x01" "b,_x0041_,c_x41_\n"));
}
