#pragma once
// Shortest round-trip number texts in the form the game's data and displays use
// ("1E+15", "0.0001", "1E-05", "12.345"), and strict number reading.
#include <optional>
#include <string>
#include <string_view>

namespace numtext {

// Shortest text that reads back to the same double; exponent form from 1E+15 and below 1E-04.
std::string Shortest(double v);
// The same for a float, whose exponent form starts at 1E+07.
std::string Shortest(float v);

// Whole-text readers: surrounding blanks allowed, nothing else; point as decimal separator.
std::optional<int> ReadInt(std::string_view s);
std::optional<long long> ReadInt64(std::string_view s);
std::optional<double> ReadDouble(std::string_view s);
std::optional<float> ReadFloat(std::string_view s);

std::string_view Trim(std::string_view s);

// The whole text as a decimal floating-point number, exactly as written ("1.5", "-2e3", "inf"): no
// blanks, no '+', and false when the value is out of the type's range. On false v is unchanged.
template <typename T>
bool ReadFloating(std::string_view s, T& v);
extern template bool ReadFloating(std::string_view, double&);
extern template bool ReadFloating(std::string_view, float&);

}  // namespace numtext
