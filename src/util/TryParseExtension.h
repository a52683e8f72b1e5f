/*
 * Stateless helpers that turn text into int, float, double or bool, and divide an amount by a
 * ratio to a float with two decimals.
 */
#pragma once
// Reading numbers from texts without failing: unreadable text gives 0 or false.
#include <string>
#include <string_view>

struct TryParseExtension {
    static int TryParseInt(std::string_view s);
    static float TryParseFloat(std::string_view s);
    static double TryParseDouble(std::string_view s);
    static bool TryParseBool(std::string_view s);
    static bool TryParseIntToBool(std::string_view s);
    // Removes every double quote; other characters stay, so the result can still be unreadable.
    static std::string AutoCheckString(std::string s);
    static float GetFloat(float value, int keepN);
    static float GetFloat(std::string_view s);
    static float GetFloat(double md, int ratio);
    static float GetRationValue(int mInt, int ratio);
    // Both ConvertFloat overloads only forward; the type of the first argument decides whether the
    // division runs in float or double.
    static float ConvertFloat(int mint, int ratio) { return GetRationValue(mint, ratio); }
    static float ConvertFloat(double md, int ratio) { return GetFloat(md, ratio); }
    static float IntToFloat(int v) { return static_cast<float>(v); }
};
