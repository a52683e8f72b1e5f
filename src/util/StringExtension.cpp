/*
 * Shortens large numbers to a text with one letter unit, and recognises texts that are empty or a
 * single control character. A number goes through three steps: its length or exponent is measured,
 * UnitLength picks how many places to drop, and GetStr joins the shortened number to the letter
 * from UnitOf. A number that gets no unit comes back as its plain text.
 */
#include "util/StringExtension.h"

#include <cmath>
#include <map>

#include "platform/Log.h"
#include "util/NumberText.h"

namespace {
// The result doubles as the test: nullptr means an ordinary text, which includes a single space.
const char* ControlName(std::string_view s) {
    if (s.empty()) return "null";
    if (s.size() != 1) return nullptr;
    switch (s[0]) {
        case '\n': return "n";
        case '\f': return "f";
        case '\r': return "r";
        case '\t': return "t";
        case '\v': return "v";
        default: return nullptr;
    }
}

// Built once from Units(), three places per letter: K is 3, M is 6, A is 9.
const std::map<char, int>& UnitMap() {
    static const std::map<char, int> m = [] {
        std::map<char, int> r;
        const std::string& u = StringExtension::Units();
        for (size_t i = 0; i < u.size(); ++i) r[u[i]] = 3 * static_cast<int>(i + 1);
        return r;
    }();
    return m;
}

// Lowers lenth by one, then on to a multiple of 3; nothing when it would drop below floor first.
// (Lowering at least once keeps 999 as it is and puts 1000 at 1K.)
std::optional<int> UnitLength(int lenth, int floor) {
    // Worked through: 7 digits stop at 6 (M), 6 digits go 5, 4, 3 and stop at 3 (K), and 3 digits
    // fall below a floor of 1 and give nothing.
    do {
        --lenth;
        if (lenth < floor) return std::nullopt;
    } while (lenth % 3 != 0);
    if (lenth < 3) return std::nullopt;
    return lenth;
}

// Inverse of UnitExponent: 3 gives index 0 (K), 6 gives index 1 (M). Past the last letter the
// result is empty, which callers take as "leave the number plain".
std::string UnitOf(int lenth) {
    const std::string& u = StringExtension::Units();
    int n = lenth / 3 - 1;
    if (n < 0 || n >= static_cast<int>(u.size())) return {};
    return std::string(1, u[static_cast<size_t>(n)]);
}
}  // namespace

const std::string& StringExtension::Units() {
    static const std::string u = "KMABCDEFGHIJLNOPQRSTUVWXYZ";
    return u;
}

int StringExtension::UnitExponent(char unit) {
    auto it = UnitMap().find(unit);
    return it == UnitMap().end() ? 0 : it->second;
}

bool StringExtension::IsNullStr(std::string_view s) { return ControlName(s) != nullptr; }

bool StringExtension::IsEffectStr(std::string_view s) {
    CheckNullStr(s);
    return IsNullStr(s);
}

void StringExtension::CheckNullStr(std::string_view s) {
    if (const char* n = ControlName(s)) pb::log::Info("字符串为空: {}", n);
}

std::string StringExtension::GetStringBuilder(int capacity) {
    std::string s;
    if (capacity > 0) s.reserve(static_cast<size_t>(capacity));
    return s;
}

// Divides, so the dropped places stay as decimals: 1234567 with lenth 6 gives "1.234567M".
std::string StringExtension::GetStr(int lenth, double d) {
    return numtext::Shortest(d / std::pow(10.0, lenth)) + UnitOf(lenth);
}

// Cuts the last lenth characters without rounding: "1234567" with lenth 6 gives "1M".
std::string StringExtension::GetStr(int lenth, std::string_view s) {
    if (lenth < 0 || static_cast<size_t>(lenth) > s.size()) return std::string(s);
    return std::string(s.substr(0, s.size() - static_cast<size_t>(lenth))) + UnitOf(lenth);
}

std::string StringExtension::GetDoubleStr(double d) {
    std::string t = numtext::Shortest(d);
    auto plus = t.find('+');
    std::optional<int> lenth;
    // A '+' appears only in the exponent form of Shortest, where the text length says nothing
    // about the size.
    if (plus != std::string::npos) {
        lenth = UnitLength(numtext::ReadInt(t.substr(plus + 1)).value_or(0), 2);
    } else {
        lenth = UnitLength(static_cast<int>(t.size()), 1);
    }
    if (!lenth || UnitOf(*lenth).empty()) return t;
    return GetStr(*lenth, d);
}

std::string StringExtension::GetStringStr(std::string_view s) {
    if (s.size() <= 3) return std::string(s);
    auto lenth = UnitLength(static_cast<int>(s.size()), 1);
    if (!lenth || UnitOf(*lenth).empty()) return std::string(s);
    return GetStr(*lenth, s);
}
