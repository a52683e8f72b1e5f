/*
 * Reads CSV text into records of strings and writes records back out. Parse goes through the bytes
 * once with a single state, inside or outside quotes, and moves each finished field into the
 * current record and each finished record into the output. Write builds its lines from Field,
 * which adds the quotes and doubled quotes that Parse takes off again.
 */
#include "config/Csv.h"

#include <fmt/format.h>

namespace pb::csv {

// On failure, out keeps the records finished before the broken one. error is written only on
// failure.
bool Parse(std::string_view text, Records& out, std::string& error) {
    out.clear();
    // Left in, the mark would become part of the first field, and a quote after it would count as
    // a quote inside an unquoted field.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;     // inside quotes
    bool wasQuoted = false;  // this field began with a quote
    bool any = false;        // the record has content
    size_t i = 0;
    auto endField = [&] {
        record.push_back(std::move(field));
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        out.push_back(std::move(record));
        record.clear();
        any = false;
    };
    while (i < text.size()) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one quote and keeps the field open: "a""b" reads as
                // a"b.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    i += 2;
                    continue;
                }
                quoted = false;
                ++i;
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    error = fmt::format("record {}: text after a closing quote", out.size() + 1);
                    return false;
                }
                continue;
            }
            field += c;
            ++i;
            continue;
        }
        if (c == '"') {
            if (!field.empty() || wasQuoted) {
                error = fmt::format("record {}: quote inside an unquoted field", out.size() + 1);
                return false;
            }
            quoted = wasQuoted = any = true;
            ++i;
        } else if (c == ',') {
            endField();
            any = true;
            ++i;
        } else if (c == '\r' || c == '\n') {
            // A blank line also ends a record, one holding a single empty field, so the numbers in
            // messages count it.
            endRecord();
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        } else {
            field += c;
            any = true;
            ++i;
        }
    }
    if (quoted) {
        error = fmt::format("record {}: quote not closed", out.size() + 1);
        return false;
    }
    // Keeps a last record that has no line break after it; text that ends in a break adds no extra
    // record.
    if (any || !field.empty() || !record.empty()) endRecord();
    return true;
}

std::string Field(std::string_view s) {
    bool need =
        s.find_first_of(",\"\r\n") != std::string_view::npos || (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!need) return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string Write(const Records& records) {
    std::string out;
    for (const auto& r : records) {
        for (size_t i = 0; i < r.size(); ++i) {
            if (i) out += ',';
            out += Field(r[i]);
        }
        out += '\n';
    }
    return out;
}

}  // namespace pb::csv
