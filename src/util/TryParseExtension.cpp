/*
 * Reads numbers and flags from text with a default in place of an error, and rounds quotients to
 * two decimals. Reading rests on the strict numtext readers, and the rounding helpers also go
 * through text: they format the value and read it back.
 */
#include "util/TryParseExtension.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/Log.h"
#include "util/NumberText.h"

int TryParseExtension::TryParseInt(std::string_view s) { return numtext::ReadInt(s).value_or(0); }

// The strict read comes first; only when it fails are double quotes removed and the read repeated,
// so "\"1.5\"" gives 1.5.
float TryParseExtension::TryParseFloat(std::string_view s) {
    if (auto v = numtext::ReadFloat(s)) return *v;
    return numtext::ReadFloat(AutoCheckString(std::string(s))).value_or(0.f);
}

double TryParseExtension::TryParseDouble(std::string_view s) { return numtext::ReadDouble(s).value_or(0.0); }

bool TryParseExtension::TryParseBool(std::string_view s) {
    auto t = numtext::Trim(s);
    std::string l(t);
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return l == "true";
}

// Unreadable text counts as false, the same as "0"; any other whole number, negative ones
// included, is true.
bool TryParseExtension::TryParseIntToBool(std::string_view s) {
    auto v = numtext::ReadInt(s);
    return v && *v != 0;
}

std::string TryParseExtension::AutoCheckString(std::string s) {
    pb::log::Debug("字符串错误,正在尝试纠正字符串...");
    if (s.find('"') != std::string::npos) {
        s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
        pb::log::Info("纠正成功,多余字符:\"");
    }
    return s;
}

float TryParseExtension::GetFloat(float value, int keepN) {
    // Keeps the precision in a range the formatter accepts; a negative keepN counts as 0.
    keepN = std::clamp(keepN, 0, 30);
    std::string t = fmt::format("{:.{}f}", static_cast<double>(value), keepN);
    return numtext::ReadFloat(t).value_or(0.f);
}

float TryParseExtension::GetFloat(std::string_view s) { return numtext::ReadFloat(s).value_or(0.f); }

// 1234 with ratio 1000 gives 1.234, then 1.23. A ratio of 0 gives infinity or NaN, which ReadFloat
// refuses, so the result is 0.
float TryParseExtension::GetFloat(double md, int ratio) {
    double q = md / ratio;
    float f = numtext::ReadFloat(numtext::Shortest(q)).value_or(0.f);
    return GetFloat(f, 2);
}

float TryParseExtension::GetRationValue(int mInt, int ratio) {
    float q = static_cast<float>(mInt) / static_cast<float>(ratio);
    float f = numtext::ReadFloat(numtext::Shortest(q)).value_or(0.f);
    return GetFloat(f, 2);
}
