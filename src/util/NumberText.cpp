#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

namespace numtext {
namespace {

// digits: the significant digits without point; exp10: position of the point after the
// first digit (value = 0.d1d2... * 10^(exp10+1)).
template <typename T>
std::string Format(T v, int maxFixedDigits) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    bool neg = sci[0] == '-';
    if (neg) sci.erase(0, 1);
    auto e = sci.find('e');
    std::string mant = sci.substr(0, e);
    int exp = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    int digPos = exp + 1;  // digits before the point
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
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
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
