#pragma once
// The designers' source form of the tables: UTF-8 CSV, comma separated, fields quoted with '"'
// where they hold a comma, a quote or a line break (RFC 4180). A byte-order mark is skipped.
#include <string>
#include <string_view>
#include <vector>

namespace pb::csv {

using Records = std::vector<std::vector<std::string>>;

// Parses a whole text; false with a message naming the record (1-based) on a broken quote.
bool Parse(std::string_view text, Records& out, std::string& error);

// One field, quoted only when it has to be.
std::string Field(std::string_view s);
// Records joined with "\n", every record ending in a line break.
std::string Write(const Records& records);

}  // namespace pb::csv
