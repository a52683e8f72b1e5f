#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fast_float/fast_float.h>
#include <type_traits>

#include <fmt/format.h>

namespace numtext {

template <typename T>
bool ReadFloating(std::string_view s, T& v) {
    const char* end = s.data() + s.size();
    T read{};
    auto r = fast_float::from_chars(s.data(), end, read);
    if (r.ec != std::errc() || r.ptr != end) return false;
    // Out of range is refused, as the standard reader does: an overflow (inf from digits, not from
    // the word) and an underflow (zero from digits that are not all zero).
    if (std::isinf(read)) {
        for (char c : s)
            if (c >= '0' && c <= '9') return false;
    } else if (read == 0) {
        for (char c : s) {
            if (c == 'e' || c == 'E') break;
            if (c >= '1' && c <= '9') return false;
        }
    }
    v = read;
    return true;
}
template bool ReadFloating(std::string_view, double&);
template bool ReadFloating(std::string_view, float&);

namespace {

// digits: the significant digits without point; exp10: position of the point after the
// first digit (value = 0.d1d2... * 10^(exp10+1)).
template <typename T>
std::string Format(T v, int maxFixedDigits) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    // fmt's "{}" is the shortest text that reads back to v, in fixed or exponent form; only its
    // significant digits and the place of the point are taken from it.
    std::string text = fmt::format("{}", v);
    bool neg = text[0] == '-';
    if (neg) text.erase(0, 1);
    auto e = text.find_first_of("eE");
    int exp10 = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    std::string mant = text.substr(0, e);
    auto point = mant.find('.');
    int digPos = static_cast<int>(point == std::string::npos ? mant.size() : point) + exp10;  // digits before the point
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    size_t lead = 0;
    while (lead + 1 < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    digPos -= static_cast<int>(lead);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exp = digPos - 1;
    std::string out = neg ? "-" : "";
    if (digPos > maxFixedDigits || digPos < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += fmt::format("E{}{:02}", exp < 0 ? '-' : '+', std::abs(exp));
        return out;
    }
    if (digPos <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-digPos), '0');
        out += digits;
    } else if (static_cast<size_t>(digPos) >= digits.size()) {
        out += digits;
        out.append(static_cast<size_t>(digPos) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(digPos));
        out += '.';
        out += digits.substr(static_cast<size_t>(digPos));
    }
    return out;
}

template <typename T>
std::optional<T> ReadNum(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    T v{};
    if constexpr (std::is_floating_point_v<T>) {
        if (!ReadFloating(s, v)) return std::nullopt;
    } else {
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    }
    return v;
}
}  // namespace

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string Shortest(double v) { return Format(v, 15); }
std::string Shortest(float v) { return Format(v, 7); }

std::optional<int> ReadInt(std::string_view s) { return ReadNum<int>(s); }
std::optional<long long> ReadInt64(std::string_view s) { return ReadNum<long long>(s); }
std::optional<double> ReadDouble(std::string_view s) {
    auto v = ReadNum<double>(s);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}
std::optional<float> ReadFloat(std::string_view s) {
    auto v = ReadNum<float>(s);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

}  // namespace numtext
