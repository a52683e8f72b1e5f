/*
 * Turns the tables of a store into the XML parts of a workbook and packs such parts into a zip
 * file. FromStore writes one worksheet per table and gathers the shared strings, the sheet list
 * and the relationships on the way. The parts that depend on these come after the last table,
 * because only then are they complete. The layout changes how the cells and links are written, not
 * which values they carry. WriteZip knows nothing of workbooks and stores the parts in the order
 * given.
 */
#include "RawXlsx.h"

#include <stdexcept>

#include <fmt/format.h>
#include <minizip/zip.h>

#include "config/Workbook.h"

namespace rawxlsx {

// Starts a new archive at the path instead of adding to an old one. Throws std::runtime_error when
// the archive or an entry cannot be opened.
void WriteZip(const std::filesystem::path& file, const Parts& parts, bool stored) {
    zipFile z = zipOpen64(file.string().c_str(), APPEND_STATUS_CREATE);
    if (!z) throw std::runtime_error("zipOpen64 failed");
    for (const auto& [name, data] : parts) {
        zip_fileinfo info{};
        // Method 0 stores the bytes as they are. The last argument asks for the zip64 form when a
        // part comes near 4 GiB, which has to be settled before its data is written.
        if (zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                                  stored ? 0 : Z_DEFAULT_COMPRESSION, data.size() > 0xFFFFFFF0u) != ZIP_OK)
            throw std::runtime_error("zipOpenNewFileInZip64 failed");
        size_t off = 0;
        // minizip takes the length as an unsigned int, so the data goes in pieces of at most 1
        // MiB: 2.5 MiB takes three writes. An empty part skips the loop and still gets its entry.
        while (off < data.size()) {
            unsigned n = static_cast<unsigned>(std::min<size_t>(data.size() - off, 1u << 20));
            zipWriteInFileInZip(z, data.data() + off, n);
            off += n;
        }
        zipCloseFileInZip(z);
    }
    // Writes the central directory, without which readers cannot find the entries.
    zipClose(z, nullptr);
}

// Works byte by byte, which leaves UTF-8 text whole, since no byte of a longer character equals
// one of these ASCII signs.
std::string XmlEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '"': o += "&quot;"; break;
            // An XML parser would turn a bare carriage return into a line feed; this is the
            // spreadsheet format's own escape for it.
            case '\r': o += "_x000D_"; break;
            default: o += c;
        }
    }
    return o;
}

Parts FromStore(const pb::config::TableStore& store, const Layout& L) {
    using namespace pb::config;
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string p = L.prefix;
    // The prefix carries its colon, which the declaration must not: "x:" gives xmlns:x. Without a
    // prefix the namespace becomes the default one.
    const std::string xmlns =
        p.empty() ? fmt::format("xmlns=\"{}\"", ns) : fmt::format("xmlns:{}=\"{}\"", p.substr(0, p.size() - 1), ns);
    std::vector<std::string> shared;
    Parts parts;
    std::string sheetsXml, rels;
    int n = 0;
    // n starts at 1 and ties together a table's part name, relationship id and sheet id.
    ForEachTable([&]<class T>() {
        ++n;
        auto records = ToRecords(store.GetSheet<T>());
        auto columns = Schema<T>::Columns();
        std::string data;
        for (size_t r = 0; r < records.size(); ++r) {
            data += L.omitRefs ? fmt::format("<{}row>", p) : fmt::format("<{}row r=\"{}\">", p, r + 1);
            for (size_t c = 0; c < records[r].size(); ++c) {
                const auto& v = records[r][c];
                // Row 0 holds the column headings, which are text even above a number column.
                bool number = r > 0 && (std::holds_alternative<int T::*>(columns[c].member) ||
                                        std::holds_alternative<float T::*>(columns[c].member));
                // Rows count from 1 in a reference, so the third column of records[4] is C5.
                std::string ref =
                    L.omitRefs ? "" : fmt::format(" r=\"{}{}\"", pb::xlsx::ColumnName(static_cast<uint32_t>(c)), r + 1);
                // With references an empty cell is simply left out, as the next cell names its own
                // place.
                if (v.empty()) {
                    // Without references a gap must still take its place.
                    if (L.omitRefs) data += fmt::format("<{}c/>", p);
                    continue;
                }
                if (number) {
                    data += fmt::format("<{0}c{1}><{0}v>{2}</{0}v></{0}c>", p, ref, v);
                } else if (L.sharedStrings) {
                    // Repeated texts are not merged, so a cell's index is always that of the
                    // string just added. The text is kept raw here and escaped once, when the
                    // table of strings is written.
                    shared.push_back(v);
                    data += fmt::format("<{0}c{1} t=\"s\"><{0}v>{2}</{0}v></{0}c>", p, ref, shared.size() - 1);
                } else {
                    data += fmt::format("<{0}c{1} t=\"inlineStr\"><{0}is><{0}t>{2}</{0}t></{0}is></{0}c>", p, ref,
                                        XmlEscape(v));
                }
            }
            data += fmt::format("</{}row>", p);
        }
        std::string part = fmt::format("{}/worksheets/table{}.xml", L.dir, n);
        parts.emplace_back(part, fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<{0}worksheet "
                                             "{1}><{0}sheetData>{2}</{0}sheetData></{0}worksheet>",
                                             p, xmlns, data));
        // A relative target starts from the workbook's folder, an absolute one from the root of
        // the package: worksheets/table1.xml or /xl/worksheets/table1.xml.
        std::string target = L.absoluteTargets ? "/" + part : fmt::format("worksheets/table{}.xml", n);
        rels += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/worksheet\" Target=\"{}\"/>", n, rns, target);
        sheetsXml += fmt::format("<{}sheet name=\"{}\" sheetId=\"{}\" rel:id=\"rId{}\"/>", p, Schema<T>::sheet, n, n);
    });
    // With inline strings there is neither a strings part nor a link to it.
    if (L.sharedStrings) {
        std::string sst;
        for (const auto& s : shared) sst += fmt::format("<{0}si><{0}t>{1}</{0}t></{0}si>", p, XmlEscape(s));
        parts.emplace_back(L.dir + "/strings.xml",
                           fmt::format("<{0}sst {1} count=\"{2}\">{3}</{0}sst>", p, xmlns, shared.size(), sst));
        // The id rIdS cannot clash with the numbered ids of the sheets.
        rels += fmt::format("<Relationship Id=\"rIdS\" Type=\"{}/sharedStrings\" Target=\"{}\"/>", rns,
                            L.absoluteTargets ? "/" + L.dir + "/strings.xml" : std::string("strings.xml"));
    }
    // Not the customary workbook.xml, so a reader has to find it through the package's
    // relationships.
    std::string book = L.dir + "/book.xml";
    parts.emplace_back(book, fmt::format("<{0}workbook {1} xmlns:rel=\"{2}\"><{0}sheets>{3}</{0}sheets></{0}workbook>",
                                         p, xmlns, rns, sheetsXml));
    // A part's relationships belong in a _rels folder beside it, under the part's full name plus
    // .rels.
    parts.emplace_back(
        L.dir + "/_rels/book.xml.rels",
        fmt::format(
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">{}</Relationships>",
            rels));
    // The entry point of the package. Its relative target starts from the root and so includes the
    // folder.
    parts.emplace_back(
        "_rels/.rels",
        fmt::format("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"{}/officeDocument\" Target=\"{}\"/></Relationships>",
                    rns, L.absoluteTargets ? "/" + book : book));
    // Declares no content types, so a reader cannot recognise the parts by them.
    parts.emplace_back("[Content_Types].xml",
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    return parts;
}

}  // namespace rawxlsx
