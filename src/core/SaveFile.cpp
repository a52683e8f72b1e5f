/*
 * Turns the player record into JSON text and back, with both directions driven by
 * PlayerInfo::ForEachField. Write streams the fields through Writer, which picks the text form by
 * the field's type. Parse refuses text that is blank, too deeply nested or not a JSON object, then
 * reads field by field, so one bad value costs that value and not the whole record. Problems are
 * collected in the result for the caller. Repair is a separate step that Parse does not call, and
 * it brings a few values back into their range. The fuzz entry at the end checks that accepted
 * text survives a write and a second read.
 */
#include "core/SaveFile.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace savefile {
namespace {

using nlohmann::json;

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t len;
    uint32_t cp;
    // The lead byte gives the length and the first payload bits; every following byte adds six
    // more. E2 82 AC starts with 2, becomes 82 and ends as 20AC, all in hex.
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else return 0;
    // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
    // inside the string.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Over-long forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Appends one JSON object to a string it does not own, so that string must outlive it. The order
// is Key, then one Value, for each field, and Close at the end. Key writes the opening brace the
// first time and a comma after that, and remembers the name for the log lines in Value.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void Key(const char* name) {
        key_ = name;
        out_ += first_ ? "{\"" : ",\"";
        first_ = false;
        out_ += name;
        out_ += "\":";
    }
    void Close() { out_ += first_ ? "{}" : "}"; }

    void Value(int32_t v) { out_ += fmt::format_int(v).str(); }
    void Value(bool v) { out_ += v ? "true" : "false"; }
    void Value(float v) {
        // JSON has no form for infinity or not-a-number; FloatText turns both into 0.0.
        if (!std::isfinite(v)) pb::log::Error("player record field {} holds {}; written as 0", key_, v);
        out_ += FloatText(v);
    }
    void Value(const std::string& s) {
        out_ += '"';
        bool replaced = false;
        for (size_t i = 0; i < s.size();) {
            size_t n = Utf8SequenceLength(s, i);
            if (n == 0) {
                out_ += "\xEF\xBF\xBD";  // U+FFFD keeps the file readable JSON
                replaced = true;
                // Only one byte is skipped, so valid text right after a bad byte is kept; two bad
                // bytes in a row give two replacement characters.
                ++i;
                continue;
            }
            // Longer sequences are already checked and are copied as they stand, so only
            // single-byte characters reach the escapes below.
            if (n > 1) {
                out_.append(s, i, n);
                i += n;
                continue;
            }
            char c = s[i++];
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                case '\b': out_ += "\\b"; break;
                case '\f': out_ += "\\f"; break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20)
                        out_ += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                    else out_ += c;
            }
        }
        out_ += '"';
        if (replaced) pb::log::Warn("player record field {} held bytes that are not UTF-8; written as U+FFFD", key_);
    }
    void Value(const pb::DateTime& d) {
        out_ += '"';
        out_ += d.ToInvariantString();
        out_ += '"';
    }
    // The three keys must match those Read accepts for a slot, since it reports any other key as
    // an error.
    void Value(const PinMoneyItem& item) {
        out_ += "{\"isGet\":";
        Value(item.isGet);
        out_ += ",\"fill\":";
        Value(item.fill);
        out_ += ",\"level\":";
        Value(item.level);
        out_ += '}';
    }
    template <typename T, size_t N>
    void Value(const std::array<T, N>& a) {
        out_ += '[';
        for (size_t i = 0; i < N; ++i) {
            if (i) out_ += ',';
            Value(a[i]);
        }
        out_ += ']';
    }
    void Value(const std::vector<std::string>& v) {
        out_ += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out_ += ',';
            Value(v[i]);
        }
        out_ += ']';
    }

private:
    std::string& out_;
    const char* key_ = "";
    bool first_ = true;
};

// --- reading: each returns false with the reason when the value cannot be used ---

bool Read(const json& j, int32_t& out, std::string& why) {
    // The JSON library stores parsed non-negative integers as unsigned, so this branch handles the
    // negative ones and the next branch the rest.
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        int64_t v = j.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            why = fmt::format("{} is out of the whole-number range", v);
            return false;
        }
        out = static_cast<int32_t>(v);
        return true;
    }
    if (j.is_number_unsigned()) {
        uint64_t v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            why = fmt::format("{} is out of the whole-number range", v);
            return false;
        }
        out = static_cast<int32_t>(v);
        return true;
    }
    if (j.is_number_float()) {
        // Other writers may put 3.0 or 1e2 for a whole number.
        double d = j.get<double>();
        // The range is tested before the cast, because converting an out-of-range double to an
        // integer is undefined. 1e2 gives 100, while 3.5 is refused.
        if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int32_t>::min() ||
            d > std::numeric_limits<int32_t>::max()) {
            why = fmt::format("{} is not a whole number in range", d);
            return false;
        }
        out = static_cast<int32_t>(d);
        return true;
    }
    why = fmt::format("expected a whole number, found {}", j.type_name());
    return false;
}

bool Read(const json& j, float& out, std::string& why) {
    if (!j.is_number()) {
        why = fmt::format("expected a number, found {}", j.type_name());
        return false;
    }
    // Up to half a step past the largest float the value still rounds to it (15 digits of
    // the largest float are written just above it).
    constexpr double kFloatLimit = 3.4028235677973366e38;
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= kFloatLimit) {
        why = fmt::format("{} is out of the float range", d);
        return false;
    }
    const float fmax = std::numeric_limits<float>::max();
    // FloatText writes the largest float as 3.40282346638529E+38, slightly above its true value;
    // the clamp brings that text back to exactly the largest float.
    out = d > kFloatMax ? fmax : d < -kFloatMax ? -fmax : static_cast<float>(d);
    return true;
}

bool Read(const json& j, bool& out, std::string& why) {
    if (!j.is_boolean()) {
        why = fmt::format("expected true or false, found {}", j.type_name());
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool Read(const json& j, std::string& out, std::string& why) {
    if (!j.is_string()) {
        why = fmt::format("expected a text, found {}", j.type_name());
        return false;
    }
    out = j.get<std::string>();
    return true;
}

bool Read(const json& j, pb::DateTime& out, std::string& why) {
    if (!j.is_string()) {
        why = fmt::format("expected a date text, found {}", j.type_name());
        return false;
    }
    auto d = pb::DateTime::Parse(j.get_ref<const std::string&>());
    if (!d) {
        why = fmt::format("\"{}\" is not a date", j.get_ref<const std::string&>());
        return false;
    }
    out = *d;
    return true;
}

// Reads the three keys independently: a bad one adds its reason to why and the others are still
// stored. A false result therefore does not mean that out is unchanged.
bool Read(const json& j, PinMoneyItem& out, std::string& why) {
    if (!j.is_object()) {
        why = fmt::format("expected an object, found {}", j.type_name());
        return false;
    }
    bool ok = true;
    auto one = [&](const char* key, auto& field) {
        auto it = j.find(key);
        // An absent or null key leaves the default in place and is no error.
        if (it == j.end() || it->is_null()) return;
        std::string w;
        if (!Read(*it, field, w)) {
            why += (why.empty() ? "" : "; ") + std::string(key) + " " + w;
            ok = false;
        }
    };
    one("isGet", out.isGet);
    one("fill", out.fill);
    one("level", out.level);
    for (const auto& item : j.items()) {
        if (item.key() == "isGet" || item.key() == "fill" || item.key() == "level") continue;
        why += (why.empty() ? "" : "; ") + fmt::format("unknown key \"{}\"", item.key());
        ok = false;
    }
    return ok;
}

template <typename T, size_t N>
bool Read(const json& j, std::array<T, N>& out, std::string& why) {
    // As with a slot, good elements are kept even when the result is false. A list shorter than N
    // leaves the remaining entries at their defaults without an error, and a null element does the
    // same for its own place.
    if (!j.is_array()) {
        why = fmt::format("expected a list, found {}", j.type_name());
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < N && i < j.size(); ++i) {
        if (j[i].is_null()) continue;
        std::string w;
        if (!Read(j[i], out[i], w)) {
            why += fmt::format("{}element {} {}", why.empty() ? "" : "; ", i, w);
            ok = false;
        }
    }
    if (j.size() > N) {
        why += fmt::format("{}{} elements, only {} kept", why.empty() ? "" : "; ", j.size(), N);
        ok = false;
    }
    return ok;
}

bool Read(const json& j, std::vector<std::string>& out, std::string& why) {
    if (!j.is_array()) {
        why = fmt::format("expected a list, found {}", j.type_name());
        return false;
    }
    bool ok = true;
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        // A bad entry is left out and later ones move up, whereas the fixed arrays keep their
        // positions because there the index carries meaning.
        if (!j[i].is_string()) {
            why += fmt::format("{}element {} is {}, skipped", why.empty() ? "" : "; ", i, j[i].type_name());
            ok = false;
            continue;
        }
        out.push_back(j[i].get<std::string>());
    }
    return ok;
}

// Built once, on first use, from a throwaway record. The set does not change afterwards, so Parse
// may hold a pointer into one of its names.
const std::set<std::string, std::less<>>& FieldNames() {
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> s;
        PlayerInfo dummy;
        PlayerInfo::ForEachField(dummy, [&](const char* name, auto&) { s.insert(name); });
        return s;
    }();
    return names;
}

// Deepest nesting of arrays and objects, counted without parsing (strings skipped).
int NestingDepth(std::string_view s, int stopAt) {
    // Parse runs this before json::parse, so text nested too deep is refused without building a
    // tree. Surplus closing brackets can take depth below 0; such text is left for the parser to
    // reject.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > stopAt) return deepest;
        } else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

}  // namespace

// Formats the float after widening it to double, so 0.1f gives 0.100000001490116. Fifteen digits
// are more than a float needs to come back unchanged. Infinity and not-a-number give 0.0.
std::string FloatText(float v) {
    double d = v;
    if (!std::isfinite(d)) return "0.0";
    // 15 significant digits, then the shortest of fixed or exponent form as the invariant
    // general format chooses it: fixed for exponents -5 < e < 15.
    std::string sci = fmt::format("{:.14e}", d);
    // The sign is taken from the text and not from a comparison, so negative zero keeps it and
    // gives -0.0.
    bool neg = sci[0] == '-';
    size_t epos = sci.find('e');
    std::string digits;
    for (size_t i = neg ? 1 : 0; i < epos; ++i)
        if (sci[i] != '.') digits += sci[i];
    int exp = std::atoi(sci.c_str() + epos + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") exp = 0;
    std::string out = neg ? "-" : "";
    if (exp > -5 && exp < 15) {
        // exp + 1 digits stand before the point. 1234.5 has digits 12345 and exp 3, so it splits
        // after four; 100 has the single digit 1 and exp 2, so two zeros are added.
        if (exp >= 0) {
            size_t intDigits = static_cast<size_t>(exp) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits);
                out += '.';
                out += digits.substr(intDigits);
            }
        } else {
            // 0.0625 has digits 625 and exp -2, so one zero follows the point before the digits.
            out += "0.";
            out.append(static_cast<size_t>(-exp - 1), '0');
            out += digits;
        }
    } else {
        // Exponent form has at least two exponent digits, as in 7.62939453125E-06.
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += fmt::format("E{}{:02}", exp < 0 ? '-' : '+', std::abs(exp));
    }
    // A whole value still gets a decimal part, so 5 is written as 5.0 and reads as a float in the
    // file.
    if (out.find('.') == std::string::npos && out.find('E') == std::string::npos) out += ".0";
    return out;
}

std::string Write(const PlayerInfo& info) {
    std::string out;
    // Only a size estimate to save reallocations; longer text still fits.
    out.reserve(4096 + info.maiDian.size() * 32);
    Writer w(out);
    PlayerInfo::ForEachField(info, [&](const char* name, const auto& field) {
        w.Key(name);
        w.Value(field);
    });
    w.Close();
    return out;
}

// Status Ok means the text was a readable object, not that every value was good: the caller must
// also look at fieldErrors, unknownKeys and recovered. With any other status the record is still
// the default one.
ParseResult Parse(std::string_view text) {
    ParseResult r;
    // The parser gets the text without a leading byte order mark, which also lets a file holding
    // nothing but the mark count as Empty.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        r.status = ParseStatus::Empty;
        return r;
    }
    if (int depth = NestingDepth(text, kMaxDepth); depth > kMaxDepth) {
        r.status = ParseStatus::Malformed;
        r.error = fmt::format("nested more than {} deep", kMaxDepth);
        return r;
    }
    json j;
    try {
        j = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        r.status = ParseStatus::Malformed;
        r.error = e.what();
        return r;
    }
    // A bare null is valid JSON but holds no record, so it counts as Empty like blank text.
    if (j.is_null()) {
        r.status = ParseStatus::Empty;
        return r;
    }
    if (!j.is_object()) {
        r.status = ParseStatus::Malformed;
        r.error = fmt::format("expected a JSON object, found {}", j.type_name());
        return r;
    }
    PlayerInfo::ForEachField(r.record, [&](const char* name, auto& field) {
        auto it = j.find(name);
        // A missing key is not reported; the field keeps the default of PlayerInfo, which for most
        // numbers is 0 and not the start value from NewRecord.
        if (it == j.end() || it->is_null()) return;
        std::string why;
        if (!Read(*it, field, why)) r.fieldErrors.push_back(fmt::format("{}: {}", name, why));
    });
    const auto& names = FieldNames();
    for (const auto& item : j.items())
        if (!names.count(item.key())) r.unknownKeys.push_back(item.key());
    // Tries to rescue fields whose key was damaged by a single bit. The letters B and C differ in
    // one bit, so the key hC is read as hB if the file has no hB. A rescued key stays listed in
    // unknownKeys as well.
    for (const auto& key : r.unknownKeys) {
        // The fields the file lacks whose names are one flipped bit away from this key.
        const char* match = nullptr;
        int matches = 0;
        for (const auto& name : names) {
            if (name.size() != key.size() || j.contains(name)) continue;
            int bits = 0;
            for (size_t i = 0; i < key.size() && bits < 2; ++i)
                bits += std::popcount(static_cast<unsigned char>(key[i] ^ name[i]));
            if (bits == 1) {
                match = name.c_str();
                ++matches;
            }
        }
        // With several candidates the key is left alone. cash7 is one bit away from both cash3 and
        // cash5, so it is used only if exactly one of them is absent from the file.
        if (matches != 1) continue;
        const json& value = j[key];
        // The field's type is known only inside ForEachField, so the list is walked again to find
        // the matched name.
        PlayerInfo::ForEachField(r.record, [&](const char* name, auto& field) {
            if (std::string_view(name) != match || value.is_null()) return;
            std::string why;
            if (Read(value, field, why)) r.recovered.push_back(fmt::format("\"{}\" read as {}", key, name));
            else r.fieldErrors.push_back(fmt::format("{} (as \"{}\"): {}", name, key, why));
        });
    }
    r.status = ParseStatus::Ok;
    return r;
}

// Changes the record in place and returns one line of text for each change, so an empty list means
// nothing was touched. A bar of 140 becomes 100 and a balance of -3 becomes 0.
std::vector<std::string> Repair(PlayerInfo& p) {
    std::vector<std::string> out;
    if (p.hB < 0) {
        out.push_back(fmt::format("hB: {} is below 0; set to 0", FloatText(p.hB)));
        p.hB = 0;
    }
    if (p.hBFill < 0 || p.hBFill > 100) {
        float to = p.hBFill < 0 ? 0.f : 100.f;
        out.push_back(fmt::format("hBFill: {} is outside 0 to 100; set to {}", FloatText(p.hBFill), FloatText(to)));
        p.hBFill = to;
    }
    // A file lacking these keys leaves them at 0, the default of a record being read, and this
    // raises them to the first level.
    for (auto [name, value] : {std::pair<const char*, int32_t*>{"Level", &p.Level}, {"levelindex", &p.levelindex}}) {
        if (*value >= 1) continue;
        out.push_back(fmt::format("{}: {} is below 1; set to 1", name, *value));
        *value = 1;
    }
    return out;
}

}  // namespace savefile

// Refused input is a normal outcome and returns 0. The abort is what signals a failure to the
// fuzzer: the written text must parse with no field errors or unknown keys and give an equal
// record.
int FuzzSaveFile(const uint8_t* data, size_t size) {
    if (size > savefile::kMaxBytes) return 0;
    auto r = savefile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (r.status != savefile::ParseStatus::Ok) return 0;
    // Whatever was accepted must survive a write and a read unchanged.
    std::string text = savefile::Write(r.record);
    auto back = savefile::Parse(text);
    if (back.status != savefile::ParseStatus::Ok || !back.fieldErrors.empty() || !back.unknownKeys.empty() ||
        !(back.record == r.record))
        std::abort();
    return 0;
}
