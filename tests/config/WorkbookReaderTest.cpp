// The workbook reader against files shaped the way other spreadsheet programs write them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "RawXlsx.h"
#include "config/Workbook.h"
#include "platform/FileIO.h"
#include "support/TempDir.h"

using namespace pb::xlsx;

namespace {

// Used in two ways: as the stem of the relationship type addresses, and in the workbook part as
// the namespace behind the q: prefix of the sheet ids.
const char* kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook written by hand: odd part names, a prefix on every element, absolute and relative
// targets, rich and phonetic runs, inline strings, booleans, missing references and escapes.
rawxlsx::Parts HandWritten() {
    // The workbook is listed second, after a document properties entry, so it has to be found by
    // its relationship type and not by position. Its target starts with a slash and so counts from
    // the root of the package.
    std::string pkgRels = fmt::format(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"r9\" Type=\"{0}/extended-properties\" Target=\"docProps/app.xml\"/>"
        "<Relationship Id=\"r1\" Type=\"{0}/officeDocument\" Target=\"/book/main.xml\"/></Relationships>",
        kRels);
    // Sheet ids (7, 3) and relationship ids (rB, rA) both run against the listed order, so a
    // reader that sorted by either would swap the tabs. The id attribute carries the prefix q
    // instead of the usual r, and the first name hides a space in _x0020_.
    std::string book = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:q=\"{}\">"
        "<x:sheets><x:sheet name=\"Second_x0020_Tab\" sheetId=\"7\" q:id=\"rB\"/>"
        "<x:sheet name=\"First\" sheetId=\"3\" q:id=\"rA\"/></x:sheets></x:workbook>",
        kRels);
    // Targets without a leading slash are resolved from the folder of the workbook part, book/:
    // "sheets/one.xml" becomes book/sheets/one.xml, and "../book/text/sst.xml" climbs out and back
    // in to book/text/sst.xml. "/data/two.xml" lies outside that folder altogether.
    std::string bookRels = fmt::format(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rA\" Type=\"{0}/worksheet\" Target=\"sheets/one.xml\"/>"
        "<Relationship Id=\"rB\" Type=\"{0}/worksheet\" Target=\"/data/two.xml\"/>"
        "<Relationship Id=\"rS\" Type=\"{0}/sharedStrings\" Target=\"../book/text/sst.xml\"/></Relationships>",
        kRels);
    // Cells refer to these entries by zero-based position: 0 is "plain", 1 the rich text, 2 the
    // escaped carriage return and 3 a single space. Inserting an entry shifts the indexes used in
    // the sheet below; the last one fails if white space is trimmed.
    std::string sst =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>plain</t></si>"
        "<si><r><rPr><b/></rPr><t>ri</t></r><r><t xml:space=\"preserve\">ch </t></r><rPh sb=\"0\" "
        "eb=\"1\"><t>PHON</t></rPh>"
        "<phoneticPr fontId=\"1\"/></si>"
        "<si><t>line_x000D_break</t></si>"
        "<si><t xml:space=\"preserve\"> </t></si></sst>";
    // The second row and its cells carry no references, so their places follow from what came
    // before: row 2, columns A to D. In row 5 just the first cell names its place, C5, which puts
    // the next two in D5 and E5. The formula cell is expected to yield its stored value, not the
    // formula.
    std::string one =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" s=\"3\"/>"
        "<c r=\"D1\" t=\"s\"><v>2</v></c></row>"
        "<row><c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c><c><v>0.30000000000000004</v></c>"
        "<c t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c></row>"
        "<row r=\"5\"><c r=\"C5\"><v>1E-3</v></c><c t=\"str\"><f>A1</f><v>x_x005F_x0041_y</v></c><c "
        "t=\"s\"><v>3</v></c></row>"
        "</sheetData></worksheet>";
    // The sheet's one cell sits away from the corner, at B2, so its row is index 0 in the list of
    // rows but number 2 on the sheet.
    std::string two =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"2\"><c r=\"B2\" t=\"e\"><v>#DIV/0!</v></c></row></sheetData></worksheet>";
    return {{"[Content_Types].xml", "<Types/>"},
            {"_rels/.rels", pkgRels},
            {"book/main.xml", book},
            {"book/_rels/main.xml.rels", bookRels},
            {"book/text/sst.xml", sst},
            {"book/sheets/one.xml", one},
            {"data/two.xml", two}};
}

// One expected cell. The row is an index into the sheet's list of rows, not the number shown on
// the sheet, so row 2 here means sheet row 5; the column counts from 0 at A.
struct Want {
    uint32_t row, col;
    CellKind kind;
    std::string text;
};

}  // namespace

TEST(WorkbookReader, HandWrittenPartsReadAsTheyShow) {
    testing_support::TempDir dir;
    auto file = dir.path() / "hand.xlsx";
    rawxlsx::WriteZip(file, HandWritten());
    Workbook book;
    std::string error;
    ASSERT_TRUE(ReadWorkbookFile(file, book, error)) << error;
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[0].name, "Second Tab");  // workbook order, not relationship order
    EXPECT_EQ(book.sheets[1].name, "First");

    const Sheet& s = book.sheets[1];
    // Rows 3 and 4 are absent from the XML and get no placeholder, so the list holds three rows
    // and the index parts from the row number after the gap.
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[1].number, 2u);  // no r: the row after the last
    EXPECT_EQ(s.rows[2].number, 5u);
    const Want wants[] = {
        {0, 0, CellKind::Text, "plain"},       {0, 1, CellKind::Text, "rich "},  // runs joined, phonetic run left out
        {0, 2, CellKind::Empty, ""},                                             // styled cell without value
        {0, 3, CellKind::Text, "line\rbreak"}, {1, 0, CellKind::Bool, "1"},
        {1, 1, CellKind::Bool, "0"},           {1, 2, CellKind::Number, "0.30000000000000004"},
        {1, 3, CellKind::Text, "inline"},      {2, 2, CellKind::Number, "1E-3"},
        {2, 3, CellKind::Text, "x_x0041_y"},  // _x005F_ escapes the underscore itself
        {2, 4, CellKind::Text, " "},
    };
    for (const auto& w : wants) {
        SCOPED_TRACE(testing::Message() << "row " << w.row << " col " << w.col);
        // At goes by column and not by position in the row: column 2 of the last row is C5, the
        // first cell written there. The null check must stay fatal, since the next lines
        // dereference the result.
        const Cell* c = s.rows[w.row].At(w.col);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, w.kind);
        EXPECT_EQ(c->text, w.text);
    }
    // The text keeps the spelling of the file, "1E-3", while the number field holds the parsed
    // value.
    EXPECT_DOUBLE_EQ(s.rows[2].At(2)->number, 0.001);
    // 0.30000000000000004 is a double's rounding trace of 0.3; narrowed to single precision it
    // must give exactly 0.3f.
    EXPECT_EQ(static_cast<float>(s.rows[1].At(2)->number), 0.3f);
    const Cell* err = book.sheets[0].rows[0].At(1);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->kind, CellKind::Error);
    EXPECT_EQ(err->text, "#DIV/0!");
}

TEST(WorkbookReader, EntryNamesTooLongForAnyPartAreLeftOut) {
    // The zip directory can name an entry with up to 65535 bytes; such an entry is no part of a
    // workbook and must not be read past the name's buffer (the sanitizer build sees that).
    testing_support::TempDir dir;
    // The lengths lie just below, at and well above 1024. Four characters go to ".xml", so 1024
    // means 1020 letters plus the ending.
    for (size_t length : {1023u, 1024u, 1500u}) {
        SCOPED_TRACE(length);
        auto parts = HandWritten();
        parts.emplace_back(std::string(length - 4, 'a') + ".xml", "<junk/>");
        auto file = dir.path() / "long.xlsx";
        rawxlsx::WriteZip(file, parts);
        Workbook book;
        std::string error;
        ASSERT_TRUE(ReadWorkbookFile(file, book, error)) << error;
        EXPECT_EQ(book.sheets.size(), 2u);
    }
}

TEST(WorkbookReader, DecodesEscapes) {
    // Decoding is a single pass: in "_x005F_x000D_" the first escape yields an underscore, which
    // must not join the following "x000D_" into a second escape. Sequences without four hex digits
    // stay as they are, and D83D with DE00 combines to U+1F600, four bytes in UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"a_x000D_b", "a\rb"},
        {"_x005F_x000D_", "_x000D_"},
        {"caf_x00E9_", "caf\xC3\xA9"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
        {"_x12_ and _xZZZZ_", "_x12_ and _xZZZZ_"},
        {"_xDE00_", "\xEF\xBF\xBD"},  // a lone low surrogate
    };
    for (auto [in, out] : cases) EXPECT_EQ(DecodeEscapes(in), out) << in;
}

TEST(WorkbookReader, ColumnLetters) {
    // Letters are base 26 digits from 1 to 26, less one at the end: XFD is 24*676 + 6*26 + 4 =
    // 16384, so index 16383, the last column. XFE is one too far and "12" has no letters; both
    // give -1.
    const std::pair<const char*, int> cases[] = {{"A1", 0},       {"Z9", 25},   {"AA1", 26},
                                                 {"XFD1", 16383}, {"XFE1", -1}, {"12", -1}};
    for (auto [ref, col] : cases) EXPECT_EQ(ColumnIndex(ref), col) << ref;
    EXPECT_EQ(ColumnName(0), "A");
    EXPECT_EQ(ColumnName(26), "AA");
    EXPECT_EQ(ColumnName(16383), "XFD");
}

TEST(WorkbookReader, RefusesBrokenAndHostileFiles) {
    testing_support::TempDir dir;
    // Swaps the content of one part in a fresh copy of the good workbook, so a case differs from a
    // readable file in that part alone. A name that matches no part changes nothing, and the case
    // would then fail because the file reads well.
    auto with = [](std::string part, std::string content) {
        auto parts = HandWritten();
        for (auto& [n, c] : parts)
            if (n == part) c = std::move(content);
        return parts;
    };
    // Replaces the rows of the tab "First". The shared strings stay in place with their four
    // entries, which is what puts index 99 out of range.
    auto sheetWith = [&](std::string rows) {
        return with("book/sheets/one.xml",
                    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                        rows + "</sheetData></worksheet>");
    };
    // The wanted text is a fragment of the error message, not the whole. Cases that give no limits
    // run with the reader's defaults.
    struct Case {
        const char* name;
        rawxlsx::Parts parts;
        const char* want;
        Limits limits = {};
    };
    Limits small;
    // 1 MiB for a single part, against the 50 MiB the last case inflates to.
    small.maxPartBytes = 1 << 20;
    std::vector<Case> cases = {
        {"no package relationships", {{"xl/workbook.xml", "<workbook/>"}}, "not a workbook"},
        {"office document is not a workbook", with("book/main.xml", "<document/>"), "not a workbook"},
        {"bad XML", with("book/sheets/one.xml", "<worksheet><sheetData>"), "not valid XML"},
        {"text in a number cell", sheetWith("<row r=\"1\"><c r=\"A1\"><v>abc</v></c></row>"),
         "cell A1: number cell holds \"abc\""},
        {"shared string out of range", sheetWith("<row><c r=\"B3\" t=\"s\"><v>99</v></c></row>"),
         "cell B3: shared string 99"},
        {"rows out of order", sheetWith("<row r=\"4\"/><row r=\"2\"/>"), "row 2 repeated or out of order"},
        {"cell past the last column", sheetWith("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), "bad cell reference"},
        {"cells out of order", sheetWith("<row r=\"1\"><c r=\"C1\"><v>1</v></c><c r=\"A1\"><v>1</v></c></row>"),
         "cell A1: repeated or out of order"},
        {"missing worksheet part",
         [&] {
             // The part goes but relationship rB still points to it, so the workbook names a sheet
             // that the zip does not hold.
             auto p = HandWritten();
             std::erase_if(p, [](auto& e) { return e.first == "data/two.xml"; });
             return p;
         }(),
         "part data/two.xml missing"},
        // 50 MB of one character compresses to a few dozen kilobytes.
        {"zip bomb", with("book/sheets/one.xml", std::string(50u << 20, ' ')), "above the limit", small},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = dir.path() / "bad.xlsx";
        rawxlsx::WriteZip(file, c.parts);
        Workbook book;
        std::string error;
        EXPECT_FALSE(ReadWorkbookFile(file, book, error, c.limits));
        EXPECT_NE(error.find(c.want), std::string::npos) << error;
        EXPECT_NE(error.find("bad.xlsx"), std::string::npos) << error;
        // A failed read must leave no sheets behind, even when the fault lies in "First", which
        // comes second in workbook order after a sound tab.
        EXPECT_TRUE(book.sheets.empty());
    }
    Workbook book;
    std::string error;
    // The bytes begin with the signature of a zip entry, so a look at the first four bytes is not
    // enough to accept a file. The name passed in is used for the message.
    EXPECT_FALSE(ReadWorkbook("PK\x03\x04 this is not a zip", "junk.xlsx", book, error));
    EXPECT_NE(error.find("junk.xlsx: not a workbook"), std::string::npos) << error;
    // These 100 bytes are no zip either; the message must still be the one about size, with the
    // limit at 10 bytes.
    EXPECT_FALSE(ReadWorkbook(std::string(100, 'x'), "big.xlsx", book, error, Limits{.maxFileBytes = 10}));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

TEST(WorkbookReader, SizeOfAZipEntryIsCountedAsItInflates) {
    // The header of a stored entry can claim any size; the reader counts what comes out.
    testing_support::TempDir dir;
    auto file = dir.path() / "big.xlsx";
    auto parts = HandWritten();
    // White space after the closing root tag is legal XML, so the 3 MiB of padding make the part
    // bigger without making it invalid.
    for (auto& [n, c] : parts)
        if (n == "book/sheets/one.xml") c.append(3u << 20, ' ');
    rawxlsx::WriteZip(file, parts, true);
    Workbook book;
    std::string error;
    Limits l;
    // 2 MiB for all parts together, less than the padding alone.
    l.maxTotalBytes = 2u << 20;
    EXPECT_FALSE(ReadWorkbookFile(file, book, error, l));
    EXPECT_NE(error.find("size limit"), std::string::npos) << error;
    // The same file reads under the default limits, which shows that the refusal above came from
    // the lowered total and not from the padding.
    EXPECT_TRUE(ReadWorkbookFile(file, book, error)) << error;
}
