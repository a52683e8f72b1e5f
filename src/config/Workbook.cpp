#include "config/Workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include <fmt/format.h>
#include <minizip/unzip.h>
#include <pugixml.hpp>

#include "platform/FileIO.h"
#include "util/UtilApi.h"

namespace pb::xlsx {

// Binary search, so cells must be in strictly ascending column order; SheetReader refuses rows
// that break this. Columns are 0-based and a gap gives nullptr.
const Cell* Row::At(uint32_t col) const {
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& c, uint32_t v) { return c.col < v; });
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

// A row without cells is blank too, since all_of holds for an empty range.
bool Row::Blank() const {
    return std::all_of(cells.begin(), cells.end(), [](const Cell& c) { return c.kind == CellKind::Empty; });
}

// The match is exact, including case. The pointer goes into sheets and is lost when that vector
// changes.
const Sheet* Workbook::Find(std::string_view name) const {
    for (const auto& s : sheets)
        if (s.name == name) return &s;
    return nullptr;
}

// Reads the leading letters as a bijective base-26 number and returns it 0-based: "AB12" gives 1,
// then 1*26+2 = 28, so 27, with letters set to 2. Without leading letters the result is -1.
int ColumnIndex(std::string_view ref, size_t* letters) {
    size_t i = 0;
    long col = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        char c = static_cast<char>(ref[i] & ~0x20);
        col = col * 26 + (c - 'A' + 1);
        // 16384 is column XFD, the last one of a sheet. Stopping here also keeps col from
        // overflowing on a long run of letters. letters stays unwritten on this path, so a caller
        // must initialise it.
        if (col > 16384) return -1;
        ++i;
    }
    if (letters) *letters = i;
    return i == 0 ? -1 : static_cast<int>(col - 1);
}

// Inverse of ColumnIndex. The n - 1 is there because the digits run from 1 to 26 with no zero:
// column 27 starts as n = 28, gives 'B', then n = 1 gives 'A', so "AB".
std::string ColumnName(uint32_t col) {
    std::string s;
    for (long n = static_cast<long>(col) + 1; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate; DecodeEscapes sees to both. U+914D,
// for instance, takes the three-byte branch and becomes E9 85 8D.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One escape "_xHHHH_" at s[i]; the UTF-16 unit, or nothing.
std::optional<uint32_t> EscapeAt(std::string_view s, size_t i) {
    // An escape is exactly seven characters long, and the length test comes first so that the
    // indexing after it stays inside s.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return std::nullopt;
    uint32_t v = 0;
    auto r = std::from_chars(s.data() + i + 2, s.data() + i + 6, v, 16);
    // from_chars stops quietly at the first character that is no hex digit, so the end pointer
    // must be checked as well: "_x00G0_" is plain text.
    if (r.ec != std::errc() || r.ptr != s.data() + i + 6) return std::nullopt;
    return v;
}

}  // namespace

// Turns "_xHHHH_" escapes into UTF-8 and copies everything else byte by byte. Output is not
// scanned again, so an escaped underscore protects what follows it: "_x005F_x000D_" becomes the
// literal text "_x000D_".
std::string DecodeEscapes(std::string_view s) {
    if (s.find("_x") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto u = EscapeAt(s, i);
        if (!u) {
            out += s[i++];
            continue;
        }
        i += 7;
        uint32_t cp = *u;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            auto lo = EscapeAt(s, i);
            if (lo && *lo >= 0xDC00 && *lo <= 0xDFFF) {
                // Characters above U+FFFF are written as two escapes, a high and a low surrogate.
                // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the second
                // escape is consumed too.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
                i += 7;
            } else {
                // A high surrogate without its partner has no UTF-8 form and becomes the
                // replacement character. i is not moved further, so whatever follows is still
                // decoded by itself.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

namespace {

// ---- zip from memory -------------------------------------------------------------------------

struct MemStream {
    const char* data;
    size_t size;
    // Stays at or below size; MemRead and MemSeek both rely on that when they subtract.
    size_t pos;
};

// The opaque pointer set in Package::Open is the MemStream itself, so it is handed back as the
// stream and the file name is ignored.
voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int) { return opaque; }
// A read past the end is shortened to what is left and returns the smaller count, which minizip
// takes as end of data or an error.
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<MemStream*>(stream);
    size_t n = std::min<size_t>(size, m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, n);
    m->pos += n;
    return static_cast<uLong>(n);
}
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemStream*>(stream)->pos; }
// Follows the fseek convention that minizip expects: 0 on success, nonzero on failure, with the
// position unchanged when it fails.
long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<MemStream*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_CUR: base = m->pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = m->size; break;
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        default: return -1;
    }
    // Compared by subtraction so that base + offset cannot wrap. With size 100 and pos 40, a
    // relative seek of 60 reaches the end and 61 is refused.
    if (offset > m->size - base) return -1;
    m->pos = static_cast<size_t>(base + offset);
    return 0;
}
// Nothing to release: the bytes belong to the caller of ReadWorkbook.
int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

// Folds ASCII letters only, so the bytes of UTF-8 names pass unchanged and the result does not
// depend on the locale.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

class Package {
public:
    Package(std::string_view bytes, std::string_view name, const Limits& limits)
        : mem_{bytes.data(), bytes.size(), 0}, name_(name), limits_(limits) {}
    ~Package() {
        if (zip_) unzClose(zip_);
    }
    // Not copyable: minizip holds the address of mem_, and a second owner would close the same zip
    // handle again.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool Open(std::string& error) {
        zlib_filefunc64_def io{};
        io.zopen64_file = MemOpen;
        io.zread_file = MemRead;
        io.zwrite_file = MemWrite;
        io.ztell64_file = MemTell;
        io.zseek64_file = MemSeek;
        io.zclose_file = MemClose;
        io.zerror_file = MemError;
        io.opaque = &mem_;
        zip_ = unzOpen2_64("workbook", &io);
        if (!zip_) {
            error = fmt::format("{}: not a workbook (not a zip file)", name_);
            return false;
        }
        int rc = unzGoToFirstFile(zip_);
        while (rc == UNZ_OK) {
            if (entries_.size() >= limits_.maxEntries) {
                error = fmt::format("{}: more than {} entries in the zip; refused", name_, limits_.maxEntries);
                return false;
            }
            char fname[1024];
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip_, &info, fname, sizeof fname, nullptr, 0, nullptr, 0) != UNZ_OK) break;
            // minizip ends the name with a NUL only when it fits; a longer name is no part of a
            // workbook, and is left out rather than read past the buffer or cut short.
            if (info.size_filename < sizeof fname) {
                unz64_file_pos pos{};
                unzGetFilePos64(zip_, &pos);
                std::string_view n(fname, strnlen(fname, info.size_filename));
                while (!n.empty() && n.front() == '/') n.remove_prefix(1);
                entries_.emplace(Lower(n), pos);
            }
            rc = unzGoToNextFile(zip_);
        }
        if (rc != UNZ_END_OF_LIST_OF_FILE) {
            error = fmt::format("{}: damaged zip directory", name_);
            return false;
        }
        return true;
    }

    bool Has(std::string_view part) const { return entries_.count(Lower(part)) != 0; }

    // Reads a part; false with a message when it is missing, too large or damaged.
    bool Read(std::string_view part, std::string& out, std::string& error) {
        auto it = entries_.find(Lower(part));
        if (it == entries_.end()) {
            error = fmt::format("{}: part {} missing", name_, part);
            return false;
        }
        // A copy, because minizip takes a non-const pointer to the position.
        auto pos = it->second;
        unz_file_info64 info{};
        if (unzGoToFilePos64(zip_, &pos) != UNZ_OK ||
            unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            error = fmt::format("{}: part {} unreadable", name_, part);
            return false;
        }
        // Bit 0 of the zip general purpose flags marks an encrypted entry.
        if (info.flag & 1) {
            error = fmt::format("{}: part {} is encrypted", name_, part);
            return false;
        }
        // Refuses an oversized part by its declared size before anything is unpacked; the loop
        // below repeats the check on the real bytes.
        if (info.uncompressed_size > limits_.maxPartBytes) {
            error = fmt::format("{}: part {} is {} bytes, above the limit of {}; refused", name_, part,
                                info.uncompressed_size, limits_.maxPartBytes);
            return false;
        }
        if (unzOpenCurrentFile(zip_) != UNZ_OK) {
            error = fmt::format("{}: part {} cannot be opened (unknown compression?)", name_, part);
            return false;
        }
        out.clear();
        char buf[64 * 1024];
        bool ok = true;
        for (;;) {
            int n = unzReadCurrentFile(zip_, buf, sizeof buf);
            if (n < 0) {
                error = fmt::format("{}: part {} is damaged", name_, part);
                ok = false;
                break;
            }
            if (n == 0) break;
            // The sizes in the zip may lie: count what actually comes out.
            if (out.size() + static_cast<size_t>(n) > limits_.maxPartBytes ||
                total_ + out.size() + n > limits_.maxTotalBytes) {
                error = fmt::format("{}: part {} expands beyond the size limit; refused", name_, part);
                ok = false;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        // Closed after a failed read as well, so that the handle is ready for the next part.
        // minizip reports a checksum mismatch only here, once the whole part has been read; ok is
        // tested first so that an earlier message is not overwritten.
        int closeRc = unzCloseCurrentFile(zip_);
        if (ok && closeRc == UNZ_CRCERROR) {
            error = fmt::format("{}: part {} fails its checksum", name_, part);
            ok = false;
        }
        // Also counts what a failed part produced. A part read twice counts twice.
        total_ += out.size();
        return ok;
    }

    const std::string& name() const { return name_; }

private:
    MemStream mem_;
    std::string name_;
    Limits limits_;
    unzFile zip_ = nullptr;
    std::map<std::string, unz64_file_pos> entries_;
    size_t total_ = 0;
};

// ---- XML helpers ----------------------------------------------------------------------------

std::string_view Local(const char* name) {
    // Drops the namespace prefix, since producers choose it freely: "x:row" and "row" both give
    // "row".
    std::string_view n(name);
    auto p = n.rfind(':');
    return p == std::string_view::npos ? n : n.substr(p + 1);
}

// First child element with that local name, or a null node. pugixml treats a null node as having
// no children, attributes or text, so callers can chain without testing.
pugi::xml_node Child(pugi::xml_node n, std::string_view local) {
    for (auto c : n.children())
        if (c.type() == pugi::node_element && Local(c.name()) == local) return c;
    return {};
}

// Has no way to stop early. Callbacks that can fail keep an ok flag outside and return at once
// when it is already false.
template <typename F>
void EachChild(pugi::xml_node n, std::string_view local, F&& f) {
    for (auto c : n.children())
        if (c.type() == pugi::node_element && Local(c.name()) == local) f(c);
}

// Attribute by local name; a prefixed one wins over a plain one ("r:id" over "id").
pugi::xml_attribute Attr(pugi::xml_node n, std::string_view local, bool preferPrefixed = false) {
    // With preferPrefixed the unprefixed match is only remembered here, and is returned if the
    // loop finds no prefixed one.
    pugi::xml_attribute plain;
    for (auto a : n.attributes()) {
        std::string_view name(a.name());
        if (Local(a.name()) != local) continue;
        // A namespace declaration such as "xmlns:id" also has the local name "id" but is no
        // attribute of the element.
        if (name.starts_with("xmlns")) continue;
        bool prefixed = name.find(':') != std::string_view::npos;
        if (!preferPrefixed || prefixed) return a;
        plain = a;
    }
    return plain;
}

// Text of an element: every text and CDATA child.
std::string Text(pugi::xml_node n) {
    std::string s;
    for (auto c : n.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
    return s;
}

// A string item (<si> or <is>): plain <t>, or runs <r><t/></r>; phonetic runs <rPh> are skipped.
std::string StringItem(pugi::xml_node n) {
    std::string s;
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        auto l = Local(c.name());
        if (l == "t") {
            s += Text(c);
        } else if (l == "r") {
            EachChild(c, "t", [&](pugi::xml_node t) { s += Text(t); });
        }
    }
    // Decoded once, after the runs are joined, so surrogate escapes that fall into two
    // neighbouring runs still combine.
    return DecodeEscapes(s);
}

bool ParseXml(pugi::xml_document& doc, const std::string& data, std::string_view file, std::string_view part,
              std::string& error) {
    // parse_ws_pcdata keeps text nodes made of white space alone, which pugixml drops by default;
    // without it a cell holding a single space would come out empty.
    auto r =
        doc.load_buffer(data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_auto);
    if (!r) {
        error = fmt::format("{}: part {} is not valid XML ({} at byte {})", file, part, r.description(), r.offset);
        return false;
    }
    return true;
}

// Keeps the trailing slash: "xl/workbook.xml" gives "xl/", and a name at the root gives an empty
// string.
std::string DirOf(std::string_view part) {
    auto p = part.rfind('/');
    return p == std::string_view::npos ? std::string() : std::string(part.substr(0, p + 1));
}

// Relationship target, relative to the folder of its source part unless absolute.
std::string Resolve(std::string_view baseDir, std::string_view target) {
    // With base "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while
    // "/xl/a.xml" becomes "xl/a.xml". The result has no leading slash, as the keys of Package's
    // index have none.
    std::string joined =
        target.starts_with("/") ? std::string(target.substr(1)) : std::string(baseDir) + std::string(target);
    std::vector<std::string> segs;
    size_t i = 0;
    while (i <= joined.size()) {
        size_t j = joined.find('/', i);
        if (j == std::string::npos) j = joined.size();
        std::string seg = joined.substr(i, j - i);
        if (seg == "..") {
            // A ".." above the package root is dropped, so the result stays a name inside the zip.
            if (!segs.empty()) segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        i = j + 1;
    }
    std::string out;
    for (size_t k = 0; k < segs.size(); ++k) out += (k ? "/" : "") + segs[k];
    return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty name stands for the package
// itself and gives "_rels/.rels".
std::string RelsPartOf(std::string_view part) {
    auto dir = DirOf(part);
    return dir + "_rels/" + std::string(part.substr(dir.size())) + ".rels";
}

struct Rel {
    std::string id, type, target;
};

// Appends the relationships of sourcePart with targets already resolved to part names. When the
// relationship part is absent, required decides between an error and success with nothing added.
bool ReadRels(Package& pkg, std::string_view sourcePart, std::vector<Rel>& rels, std::string& error, bool required) {
    auto relsPart = RelsPartOf(sourcePart);
    if (!pkg.Has(relsPart)) {
        if (!required) return true;
        error = fmt::format("{}: not a workbook (no {})", pkg.name(), relsPart);
        return false;
    }
    std::string data;
    if (!pkg.Read(relsPart, data, error)) return false;
    pugi::xml_document doc;
    if (!ParseXml(doc, data, pkg.name(), relsPart, error)) return false;
    auto base = DirOf(sourcePart);
    EachChild(doc.document_element(), "Relationship", [&](pugi::xml_node r) {
        // External targets point outside the package, so they must not be resolved to a part name.
        if (std::string_view(r.attribute("TargetMode").value()) == "External") return;
        rels.push_back(
            {r.attribute("Id").value(), r.attribute("Type").value(), Resolve(base, r.attribute("Target").value())});
    });
    return true;
}

// Transitional and strict files differ in the type's namespace, not in its last segment.
bool TypeIs(const Rel& r, std::string_view last) {
    auto p = r.type.rfind('/');
    return p != std::string::npos && std::string_view(r.type).substr(p + 1) == last;
}

struct CellRef {
    // 0-based; -1 when the reference has no letters, -2 when it is malformed. Callers test for
    // below zero.
    int col = -1;
    long row = 0;  // 0 when the reference has no digits
};

// "C5" gives column 2, row 5; "C" gives column 2, row 0; "5" gives column -1, row 5. Beyond column
// XFD letters stays 0, so the whole text goes to the digit parse, fails there and is marked
// malformed.
CellRef ParseRef(std::string_view ref) {
    CellRef out;
    size_t letters = 0;
    out.col = ColumnIndex(ref, &letters);
    if (out.col < 0 && letters > 0) return out;
    auto digits = ref.substr(letters);
    long v = 0;
    if (!digits.empty()) {
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // The end pointer check refuses trailing characters as in "C5x". 1048576 is the last row
        // of a sheet.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || v < 1 || v > 1048576) {
            out.col = -2;  // malformed
            return out;
        }
    }
    out.row = v;
    return out;
}

// Accepts surrounding white space and one leading plus sign. Empty text, infinities and NaN are
// refused, so a true result means a finite v.
bool ParseNumber(std::string_view s, double& v) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    return numtext::ReadFloating(s, v) && std::isfinite(v);
}

// Turns worksheet XML into rows. It holds references to the package, shared strings, limits and
// counter, which must all outlive it.
class SheetReader {
public:
    SheetReader(const Package& pkg, const std::vector<std::string>& shared, const Limits& limits, size_t& cells)
        : pkg_(pkg), shared_(shared), limits_(limits), cells_(cells) {}

    // Appends to sheet.rows in ascending row order; gaps in the numbering stay gaps, so the
    // position in rows is not the row number. On failure the rows read so far remain in sheet and
    // the caller must discard it.
    bool Read(const std::string& data, std::string_view part, Sheet& sheet, std::string& error) {
        pugi::xml_document doc;
        if (!ParseXml(doc, data, pkg_.name(), part, error)) return false;
        auto root = doc.document_element();
        if (Local(root.name()) != "worksheet") {
            error = fmt::format("{}: sheet {} is not a worksheet", pkg_.name(), sheet.name);
            return false;
        }
        auto sheetData = Child(root, "sheetData");
        long prevRow = 0;
        bool ok = true;
        EachChild(sheetData, "row", [&](pugi::xml_node rowNode) {
            if (!ok) return;
            // Rows count against the cell limit as well, otherwise a sheet of countless empty rows
            // would escape it.
            if (++cells_ > limits_.maxCells) {
                error = fmt::format("{}: more than {} cells; refused", pkg_.name(), limits_.maxCells);
                ok = false;
                return;
            }
            Row row;
            long number = 0;
            if (auto r = rowNode.attribute("r")) {
                double v = 0;
                // The number is parsed as a double, so "3.0" is accepted as row 3 while "2.5"
                // fails the floor test. The range test comes before the cast to long.
                if (!ParseNumber(r.value(), v) || v != std::floor(v) || v < 1 || v > 1048576) {
                    error = fmt::format("{}: sheet {}: row reference \"{}\" is not a row number", pkg_.name(),
                                        sheet.name, r.value());
                    ok = false;
                    return;
                }
                number = static_cast<long>(v);
            } else {
                // No r on the row: take it from its first cell, else the next row.
                auto first = Child(rowNode, "c");
                CellRef ref = first ? ParseRef(first.attribute("r").value()) : CellRef{};
                number = ref.row > 0 ? ref.row : prevRow + 1;
            }
            // Strictly ascending numbers rule out duplicates without a lookup. prevRow starts at
            // 0, so row 1 passes.
            if (number <= prevRow) {
                error = fmt::format("{}: sheet {}: row {} repeated or out of order", pkg_.name(), sheet.name, number);
                ok = false;
                return;
            }
            prevRow = number;
            row.number = static_cast<uint32_t>(number);
            long prevCol = -1;
            EachChild(rowNode, "c", [&](pugi::xml_node c) {
                if (!ok) return;
                if (++cells_ > limits_.maxCells) {
                    error = fmt::format("{}: more than {} cells; refused", pkg_.name(), limits_.maxCells);
                    ok = false;
                    return;
                }
                Cell cell;
                // A cell without a reference follows its predecessor: after B comes column 2,
                // which is C. prevCol starts at -1, so a first cell without one lands in column A.
                long col = prevCol + 1;
                if (auto r = c.attribute("r")) {
                    CellRef ref = ParseRef(r.value());
                    if (ref.col < 0) {
                        error = fmt::format("{}: sheet {}, row {}: bad cell reference \"{}\"", pkg_.name(), sheet.name,
                                            number, r.value());
                        ok = false;
                        return;
                    }
                    col = ref.col;
                }
                // Written references are already capped by ColumnIndex; this catches a cell
                // without one that follows column XFD.
                if (col > 16383) {
                    error =
                        fmt::format("{}: sheet {}, row {}: cell past the last column", pkg_.name(), sheet.name, number);
                    ok = false;
                    return;
                }
                // Keeps the ascending column order that Row::At searches by.
                if (col <= prevCol) {
                    error = fmt::format("{}: sheet {}, cell {}{}: repeated or out of order", pkg_.name(), sheet.name,
                                        ColumnName(static_cast<uint32_t>(col)), number);
                    ok = false;
                    return;
                }
                prevCol = col;
                cell.col = static_cast<uint32_t>(col);
                if (!ReadCell(c, cell, error)) {
                    // ReadCell reports just the fault, and the place is put in front here. The new
                    // string is complete before it is assigned, so error can be both argument and
                    // target.
                    error = fmt::format("{}: sheet {}, cell {}{}: {}", pkg_.name(), sheet.name, ColumnName(cell.col),
                                        number, error);
                    ok = false;
                    return;
                }
                row.cells.push_back(std::move(cell));
            });
            // A row that failed midway is not stored.
            if (ok) sheet.rows.push_back(std::move(row));
        });
        return ok;
    }

private:
    // Fills kind, text and number according to the t attribute; col is already set. A cell without
    // a value keeps the defaults of Cell, except for inline strings, which carry their text in an
    // is element.
    bool ReadCell(pugi::xml_node c, Cell& cell, std::string& error) {
        std::string_view t = c.attribute("t").value();
        auto v = Child(c, "v");
        if (t == "inlineStr") {
            auto is = Child(c, "is");
            if (is) {
                cell.kind = CellKind::Text;
                cell.text = StringItem(is);
            } else if (v) {
                // Falls back to the plain value when an inline string cell has no is element.
                cell.kind = CellKind::Text;
                cell.text = DecodeEscapes(Text(v));
            }
        } else if (!v) {
            // a styled cell without value
        } else if (t == "s") {
            double idx = 0;
            std::string vt = Text(v);
            // The index must be a whole number below the count: with 3 strings "2" is good, while
            // "3" and "1.5" are refused. Testing the range as a double keeps the cast below
            // defined.
            if (!ParseNumber(vt, idx) || idx < 0 || idx != std::floor(idx) ||
                idx >= static_cast<double>(shared_.size())) {
                error = fmt::format("shared string {} does not exist", vt);
                return false;
            }
            cell.kind = CellKind::Text;
            cell.text = shared_[static_cast<size_t>(idx)];
        } else if (t == "str" || t == "d") {
            // Formula results and ISO dates stay text; no date is converted here.
            cell.kind = CellKind::Text;
            cell.text = DecodeEscapes(Text(v));
        } else if (t == "b") {
            std::string vt = Text(v);
            if (vt != "0" && vt != "1" && vt != "true" && vt != "false") {
                error = fmt::format("boolean cell holds \"{}\"", vt);
                return false;
            }
            cell.kind = CellKind::Bool;
            cell.number = (vt == "1" || vt == "true") ? 1 : 0;
            // Text is always "0" or "1", so "true" and "1" look the same to a reader of the text.
            cell.text.assign(1, cell.number ? '1' : '0');
        } else if (t == "e") {
            cell.kind = CellKind::Error;
            cell.text = Text(v);
        } else if (t.empty() || t == "n") {
            // A missing t means a number. The text is kept as written beside the parsed value, so
            // its original digits remain available.
            cell.text = Text(v);
            if (!ParseNumber(cell.text, cell.number)) {
                error = fmt::format("number cell holds \"{}\"", cell.text);
                return false;
            }
            cell.kind = CellKind::Number;
        } else {
            error = fmt::format("unknown cell type \"{}\"", t);
            return false;
        }
        // Empty strings count as no value, so that Row::Blank treats a row of them as blank.
        if (cell.kind == CellKind::Text && cell.text.empty()) cell.kind = CellKind::Empty;
        return true;
    }

    const Package& pkg_;
    const std::vector<std::string>& shared_;
    const Limits& limits_;
    // Owned by ReadWorkbook and carried on from sheet to sheet, which makes maxCells a limit for
    // the whole workbook.
    size_t& cells_;
};

}  // namespace

bool ReadWorkbook(std::string_view bytes, std::string_view displayName, Workbook& out, std::string& error,
                  const Limits& limits) {
    // Cleared first, so that every failing return leaves out without sheets, whatever it held
    // before.
    out.sheets.clear();
    if (bytes.size() > limits.maxFileBytes) {
        error =
            fmt::format("{}: {} bytes, above the limit of {}; refused", displayName, bytes.size(), limits.maxFileBytes);
        return false;
    }
    Package pkg(bytes, displayName, limits);
    if (!pkg.Open(error)) return false;

    std::vector<Rel> rootRels;
    if (!ReadRels(pkg, "", rootRels, error, true)) return false;
    std::string bookPart;
    // The workbook part is found through its relationship and not by a fixed path, since its name
    // is up to the producer. The first match is taken.
    for (const auto& r : rootRels)
        if (TypeIs(r, "officeDocument")) {
            bookPart = r.target;
            break;
        }
    if (bookPart.empty()) {
        error = fmt::format("{}: not a workbook (no office document relationship)", displayName);
        return false;
    }
    std::string data;
    if (!pkg.Read(bookPart, data, error)) return false;
    pugi::xml_document book;
    if (!ParseXml(book, data, displayName, bookPart, error)) return false;
    if (Local(book.document_element().name()) != "workbook") {
        error = fmt::format("{}: not a workbook ({} is not a workbook part)", displayName, bookPart);
        return false;
    }
    std::vector<Rel> bookRels;
    // Not required: a workbook part without relationships reads successfully with no sheets,
    // because none of its sheet entries can be followed to a part.
    if (!ReadRels(pkg, bookPart, bookRels, error, false)) return false;

    std::vector<std::string> shared;
    for (const auto& r : bookRels) {
        // Shared strings are optional, and shared stays empty without them; a cell that then
        // refers to one is refused in ReadCell. Order matters, as cells refer to strings by
        // position.
        if (!TypeIs(r, "sharedStrings")) continue;
        std::string sst;
        if (!pkg.Read(r.target, sst, error)) return false;
        pugi::xml_document doc;
        if (!ParseXml(doc, sst, displayName, r.target, error)) return false;
        EachChild(doc.document_element(), "si", [&](pugi::xml_node si) { shared.push_back(StringItem(si)); });
        break;
    }

    size_t cells = 0;
    SheetReader reader(pkg, shared, limits, cells);
    bool ok = true;
    EachChild(Child(book.document_element(), "sheets"), "sheet", [&](pugi::xml_node s) {
        if (!ok) return;
        std::string name = DecodeEscapes(s.attribute("name").value());
        // The sheet has a plain sheetId and a prefixed relationship id; the latter leads to its
        // part.
        std::string id = Attr(s, "id", true).value();
        const Rel* rel = nullptr;
        for (const auto& r : bookRels)
            if (r.id == id) rel = &r;
        if (!rel || !TypeIs(*rel, "worksheet")) return;  // chart and dialog sheets hold no table
        for (const auto& existing : out.sheets)
            if (existing.name == name) {
                error = fmt::format("{}: sheet {} appears twice", displayName, name);
                ok = false;
                return;
            }
        Sheet sheet;
        sheet.name = name;
        std::string xml;
        if (!pkg.Read(rel->target, xml, error) || !reader.Read(xml, rel->target, sheet, error)) {
            ok = false;
            return;
        }
        // Sheets keep the order of the workbook's sheet list, not that of the zip.
        out.sheets.push_back(std::move(sheet));
    });
    // Sheets read before the fault are dropped too, so the caller gets the whole workbook or
    // nothing.
    if (!ok) out.sheets.clear();
    return ok;
}

bool ReadWorkbookFile(const std::filesystem::path& path, Workbook& out, std::string& error, const Limits& limits) {
    // The limit is passed on so that the reader can report an oversized file as TooLarge, which
    // gets its own message.
    auto r = pb::fs::ReadFile(path, limits.maxFileBytes);
    if (r.status == pb::fs::ReadStatus::TooLarge) {
        error = fmt::format("{}: above the limit of {} bytes; refused", path.string(), limits.maxFileBytes);
        return false;
    }
    if (!r.ok()) {
        error = fmt::format("{}: cannot be read{}{}", path.string(), r.error.empty() ? "" : ": ", r.error);
        return false;
    }
    // The package reads straight from r.data, so r has to live until this call returns; the cells
    // in out hold their own strings.
    return ReadWorkbook(r.data, path.string(), out, error, limits);
}

}  // namespace pb::xlsx
