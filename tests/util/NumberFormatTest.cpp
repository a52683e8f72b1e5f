/*
 * Checks the helpers that turn text into numbers and numbers into text, mostly through tables of
 * inputs and expected results. Two ways of handling bad input are pinned down: the
 * TryParseExtension calls return zero or false, while numtext::ReadFloating reports failure and
 * leaves its output alone. The rest covers rounding, the shortest text of a number, and large
 * amounts written with unit letters. Tests that look at the log clear the captured lines first, so
 * that an older message cannot satisfy them.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "util/NumberText.h"
#include "util/StringExtension.h"
#include "util/TryParseExtension.h"

TEST(TryParse, IntegersAcceptOnlyWholeNumbers) {
    struct Case {
        const char* text;
        int want;
    };
    // Blanks around the number and a single sign are accepted. A fraction is refused, not cut to
    // 12, and 99999999999 does not fit an int. Since failure gives 0, a caller cannot tell bad
    // text from a real "0".
    for (auto c : {Case{"", 0}, Case{"12.5", 0}, Case{"42", 42}, Case{" -7 ", -7}, Case{"abc", 0},
                   Case{"99999999999", 0}, Case{"+3", 3}, Case{"--3", 0}}) {
        EXPECT_EQ(TryParseExtension::TryParseInt(c.text), c.want) << c.text;
    }
}

TEST(TryParse, QuotedFloatIsCorrectedOnRetryAndLogged) {
    pb::log::ClearCaptured();
    // The first attempt fails on the quotes; the extra characters are then removed and the parse
    // is tried again, with a log line for each step. Text that cannot be corrected gives 0.
    EXPECT_FLOAT_EQ(TryParseExtension::TryParseFloat("\"2.5\""), 2.5f);
    EXPECT_TRUE(pb::log::Contains("字符串错误,正在尝试纠正字符串..."));
    EXPECT_TRUE(pb::log::Contains("纠正成功,多余字符:\""));
    EXPECT_EQ(TryParseExtension::TryParseFloat("nope"), 0.f);
    EXPECT_EQ(TryParseExtension::TryParseDouble("1.5e3"), 1500.0);
    EXPECT_EQ(TryParseExtension::TryParseDouble("nan"), 0.0);
}

TEST(TryParse, BoolsAndIntBools) {
    EXPECT_TRUE(TryParseExtension::TryParseBool("TRUE"));
    EXPECT_TRUE(TryParseExtension::TryParseBool("tRuE"));
    EXPECT_FALSE(TryParseExtension::TryParseBool("1"));
    // Here the text is read as an integer and anything but 0 is true. Unreadable text reads as 0
    // and so becomes false.
    EXPECT_TRUE(TryParseExtension::TryParseIntToBool("2"));
    EXPECT_FALSE(TryParseExtension::TryParseIntToBool("0"));
    EXPECT_FALSE(TryParseExtension::TryParseIntToBool("x"));
}

TEST(TryParse, RoundingThroughText) {
    EXPECT_FLOAT_EQ(TryParseExtension::GetFloat(3.14159f, 2), 3.14f);
    EXPECT_FLOAT_EQ(TryParseExtension::GetRationValue(1, 3), 0.33f);
    // The second argument acts as a divisor here, not as a number of digits: 66.667 / 100 rounds
    // to 0.67.
    EXPECT_FLOAT_EQ(TryParseExtension::GetFloat(2.0 / 3.0 * 100, 100), 0.67f);
    EXPECT_FLOAT_EQ(TryParseExtension::GetFloat(1.25f, 1), 1.2f);  // exact binary value is 1.25: ties go even
    EXPECT_EQ(TryParseExtension::GetRationValue(5, 0), 0.f);       // infinite quotient reads back as nothing
}

TEST(NumberText, ShortestFormsSwitchToExponentAtTheUsualPlaces) {
    EXPECT_EQ(numtext::Shortest(999.0), "999");
    EXPECT_EQ(numtext::Shortest(1e15), "1E+15");
    EXPECT_EQ(numtext::Shortest(123456789012345.0), "123456789012345");
    EXPECT_EQ(numtext::Shortest(0.0001), "0.0001");
    EXPECT_EQ(numtext::Shortest(0.00001), "1E-05");
    EXPECT_EQ(numtext::Shortest(1.2345e20), "1.2345E+20");
    EXPECT_EQ(numtext::Shortest(1.4f), "1.4");
    // A float goes over to the exponent form much earlier than a double, which still writes
    // fifteen digits in full.
    EXPECT_EQ(numtext::Shortest(1e7f), "1E+07");
    EXPECT_EQ(numtext::Shortest(-0.5), "-0.5");
}

TEST(NumberText, ReadingRefusesOutOfRangeAndStrayCharacters) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Results too small are refused like those too large: 1e-400 does not quietly become 0.
    // "0e999" is fine because zero stays zero under any exponent, and 4.9e-324 is the smallest
    // double above zero.
    const Case cases[] = {
        {"1.5", true, 1.5},   {"-2e3", true, -2000}, {"0e999", true, 0},  {"4.9e-324", true, 4.9e-324},
        {"1e-400", false, 0}, {"-1e-400", false, 0}, {"1e400", false, 0}, {"+1", false, 0},
        {" 1", false, 0},     {"1,5", false, 0},     {"0x10", false, 0},  {"", false, 0},
    };
    for (const auto& c : cases) {
        // The 7 is a marker: it must still be there after a refused text.
        double v = 7;
        EXPECT_EQ(numtext::ReadFloating(std::string_view(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 7) << c.text;
    }
    float f = 7;
    // 1e39 is above the largest float, about 3.4e38, and is refused, yet an infinity that is
    // spelled out is accepted.
    EXPECT_FALSE(numtext::ReadFloating(std::string_view("1e39"), f));
    EXPECT_TRUE(numtext::ReadFloating(std::string_view("-inf"), f));
    EXPECT_TRUE(std::isinf(f) && f < 0);
}

TEST(LetterUnits, DoubleAndDigitStrings) {
    struct Case {
        double v;
        const char* want;
    };
    // The letters go up by 1000 each: K, M, A (exponent 9), B. B is the last step used, so 1e15 /
    // 1e12 is written as 1000B.
    for (auto c : {Case{999, "999"}, Case{1000, "1K"}, Case{12345, "12.345K"}, Case{1234567, "1.234567M"}, Case{5, "5"},
                   Case{1e15, "1000B"}}) {
        EXPECT_EQ(StringExtension::GetDoubleStr(c.v), c.want) << c.v;
    }
    // Digit strings lose everything below the unit, while the same value as a double keeps its
    // fraction: 12K against 12.345K.
    EXPECT_EQ(StringExtension::GetStringStr("12345"), "12K");
    EXPECT_EQ(StringExtension::GetStringStr("123"), "123");
    EXPECT_EQ(StringExtension::GetStringStr("1234567"), "1M");
    EXPECT_EQ(StringExtension::GetStr(6, 1234567.0), "1.234567M");
    EXPECT_EQ(StringExtension::GetStr(6, "1234567"), "1M");
    EXPECT_EQ(StringExtension::UnitExponent('A'), 9);
}

TEST(TextTests, NullAndControlCharacters) {
    for (const char* s : {"", "\n", "\f", "\r", "\t", "\v"}) EXPECT_TRUE(StringExtension::IsNullStr(s));
    EXPECT_FALSE(StringExtension::IsNullStr("a"));
    // Only a single control character counts as null text; two of them do not.
    EXPECT_FALSE(StringExtension::IsNullStr("\n\n"));
    pb::log::ClearCaptured();
    EXPECT_TRUE(StringExtension::IsEffectStr("\t"));
    EXPECT_TRUE(pb::log::Contains("t"));
    EXPECT_TRUE(StringExtension::IsNullOrEmpty(std::optional<std::string>{}));
}
