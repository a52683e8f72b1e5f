#pragma once
// Text tests and large numbers written with a letter unit (K, M, A, B, ...).
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

struct StringExtension {
    static bool IsNullOrEmpty(const std::optional<std::string>& s) { return !s || s->empty(); }
    static bool IsNullOrEmpty(std::string_view s) { return s.empty(); }
    static bool IsNullStr(std::string_view s);
    static bool IsEffectStr(std::string_view s);
    static void CheckNullStr(std::string_view s);

    // Thin helpers over a growable text buffer.
    static std::string GetStringBuilder(int capacity);
    static void AddString(std::string& sb, std::string_view s) { sb += s; }
    template <typename... A>
    static void AddStringFormat(std::string& sb, fmt::format_string<A...> f, A&&... a) {
        sb += fmt::format(f, std::forward<A>(a)...);
    }
    static void UpdateString(std::string& sb, std::string_view s) { sb.assign(s); }
    static void ResetString(std::string& sb) { sb.clear(); }

    static std::string GetDoubleStr(double d);
    static std::string GetStringStr(std::string_view s);
    static std::string GetStr(int lenth, double d);
    static std::string GetStr(int lenth, std::string_view s);

    static const std::string& Units();  // "KMABCDEFGHIJLNOPQRSTUVWXYZ"
    static constexpr int UnitEvolve = 3;
    static int UnitExponent(char unit);  // 3 * (n + 1), 0 for an unknown letter
};
