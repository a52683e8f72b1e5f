/*
 * Pins down the text form of the player record from both sides. Write must produce one exact text,
 * with fixed key order, number form and date form, while Parse accepts other layouts of the same
 * data. Parse reports at two levels: a status for the text as a whole, and fieldErrors and
 * unknownKeys for single entries inside a text that is otherwise usable. Tests build a record or a
 * text, pass it through one or both functions and compare whole records, so a change to an
 * unrelated field shows up too.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/SaveFile.h"
#include "platform/Log.h"

namespace {

// Gives the JSON text of a list holding v n times; n = 0 gives "[]". v goes in as it is, so it
// must already be valid JSON: Rep("false", 3) is [false,false,false].
std::string Rep(const std::string& v, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + v;
    return s + "]";
}

// The file of a new record, key by key in the record's order.
std::string NewRecordGolden(const std::string& money) {
    // The order matters, because the joined text is compared as a whole. Only dayRandomMoney is
    // passed in, as the test chooses it; the two dates near the top follow kNow, with timeLastSign
    // one day before it. A field added to the record needs its line here at the same position, and
    // the count below raised.
    const std::vector<std::string> parts = {
        "\"Level\":1",
        "\"levelindex\":1",
        "\"PlayerID\":0",
        "\"FileVersion\":1.39999997615814",
        "\"ResurgenceTime\":\"\"",
        "\"RegisterTime\":\"03/07/2021 12:00:00\"",
        "\"isResumeGame\":true",
        "\"isFirstGame\":true",
        "\"timeNum\":0",
        "\"initDownTime\":30",
        "\"indexSign\":0",
        "\"timeLastSign\":\"03/06/2021 12:00:00\"",
        "\"isDaySign\":true",
        "\"imageIndex\":[0,0,0,0]",
        "\"androidID\":\"\"",
        "\"isPlayYY\":true",
        "\"isPlayYX\":true",
        "\"isShock\":true",
        "\"maiDian\":[]",
        "\"skipPaper\":0",
        "\"turnNum\":10",
        "\"canSign\":true",
        "\"phonePieces\":0",
        "\"SignDay\":0",
        "\"isZeroRest\":false",
        "\"isTwelveRest\":false",
        "\"isEighteenRest\":false",
        "\"onLineTime\":0.0",
        "\"getOL\":0",
        "\"vedioNum\":0",
        "\"signNum\":0",
        "\"turnTableNum\":0",
        "\"passLevelNum\":0",
        "\"onLineNum\":0",
        "\"QuickHBNum\":0",
        "\"PassLevelHB\":0",
        "\"LevelHb\":0",
        "\"challengeNum\":0",
        "\"goodChallengeNum\":0",
        "\"UseDayTaskNums\":0",
        "\"isComplete\":" + Rep("false", 20),
        "\"dayTaskNums\":0",
        "\"isGetCashNum\":" + Rep("false", 10),
        "\"dayCashMoney\":0.0",
        "\"dayTaskIndex\":1",
        "\"newpassLevelNums\":0",
        "\"newPeoplevedios\":0",
        "\"newPeopleOnline\":0",
        "\"newpeopleTurns\":0",
        "\"newPeopleDayFills\":0",
        "\"isNewPeopleComplete\":" + Rep("false", 29),
        "\"days\":1",
        "\"dayTaskComplete\":" + Rep("false", 4),
        "\"cashMoney\":0.0",
        "\"isCashSuc\":" + Rep("false", 3),
        "\"dayVedio\":0",
        "\"daySign\":0",
        "\"yingcangTask\":0",
        "\"cashDayVedio\":0",
        "\"cashDaySign\":0",
        "\"cashYingcangTask\":0",
        "\"isIceTime\":false",
        "\"GetIcePanel\":0",
        "\"iceBagClickIndex\":0",
        "\"iceBagTotleIndex\":7",
        "\"isShowIceTimeFill\":false",
        "\"getQuickHBTimes\":0",
        "\"targetTimes\":4",
        "\"isGetXianshi\":false",
        "\"isYuyueXianshi\":false",
        "\"yuYueTime\":\"01/01/0001 00:00:00\"",
        "\"initBags\":0",
        "\"isClickInit\":" + Rep("false", 11),
        "\"isClickNum\":" + Rep("0.0", 11),
        "\"isGetPinMoney\":" + Rep("false", 10),
        "\"pinMoneyItems\":" + Rep("{\"isGet\":false,\"fill\":0.0,\"level\":1}", 20),
        "\"pinVedioNum\":200",
        "\"dayRandomMoney\":" + money,
        "\"hB\":0.0",
        "\"hBFill\":0.0",
        "\"cashFillIndex\":1",
        "\"progressIndex\":1",
        "\"isCashSuccess\":" + Rep("false", 40),
        "\"cash3\":10",
        "\"cash4\":10",
        "\"cash5\":10",
        "\"cashlHbIndex\":1",
        "\"hbLevlFill\":0.0",
        "\"showSplash\":false",
        "\"isLoginWeiChat\":false",
        "\"isNewPeople\":true",
        "\"weXingLogin\":false"};
    EXPECT_EQ(parts.size(), 92u);  // the golden itself must hold every key once
    std::string s = "{";
    // The comma goes before each part but the first, so none trails at the end.
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + parts[i];
    return s + "}";
}

// The golden spells this moment out as 03/07/2021 12:00:00, so the two must be changed together.
const pb::DateTime kNow = pb::DateTime::Make(2021, 3, 7, 12, 0, 0);

}  // namespace

TEST(SaveFile, NewRecordTextIsExactlyTheGolden) {
    // The extra 250 milliseconds must vanish, since the written dates stop at whole seconds.
    auto rec = PlayerInfo::NewRecord(kNow.AddMilliseconds(250), 97);
    EXPECT_EQ(savefile::Write(rec), NewRecordGolden("97.0"));
}

TEST(SaveFile, FloatsAreWrittenWithFifteenDigitsInTheInvariantForm) {
    struct Case {
        float v;
        const char* text;
    };
    // The float is widened to double and given 15 significant digits, which is why 1.4f shows its
    // rounding as 1.39999997615814. Whole numbers keep ".0". The exponent form begins below
    // 0.0001, which 0.0001f is once widened, and at 1e16: 0.001f and 1e15f are still written
    // plainly. The last two values are the largest finite float and the smallest positive one.
    for (auto c :
         {Case{1.4f, "1.39999997615814"}, Case{0.f, "0.0"}, Case{-0.f, "-0.0"}, Case{97.f, "97.0"},
          Case{100.f, "100.0"}, Case{12.34f, "12.3400001525879"}, Case{0.01f, "0.00999999977648258"},
          Case{0.0001f, "9.99999974737875E-05"}, Case{0.001f, "0.00100000004749745"}, Case{1e15f, "999999986991104.0"},
          Case{1e16f, "1.00000002725642E+16"}, Case{123456789.f, "123456792.0"}, Case{-2.5f, "-2.5"},
          Case{3.4028235e38f, "3.40282346638529E+38"}, Case{1e-45f, "1.40129846432482E-45"}}) {
        EXPECT_EQ(savefile::FloatText(c.v), c.text) << c.v;
        // Doubled braces are literal braces in a fmt pattern, so the text parsed is
        // {"hB":1.39999997615814} for the first case.
        auto back = savefile::Parse(fmt::format("{{\"hB\":{}}}", c.text));
        ASSERT_EQ(back.status, savefile::ParseStatus::Ok) << c.text;
        EXPECT_EQ(back.record.hB, c.v) << c.text;  // narrowing gives the stored value exactly
    }
}

TEST(SaveFile, RoundTripKeepsEveryValue) {
    auto rec = PlayerInfo::NewRecord(kNow, 55);
    rec.ResurgenceTime = "2021_3_7";
    // Covers what a JSON string must escape, plus text beyond ASCII. The NUL is appended as a
    // character because a literal converted to std::string would end at it.
    rec.androidID = std::string("q\"uo\\te\n\t\x01 and 中文 and a NUL ") + '\0' + "!";
    rec.maiDian = {"level_start1", "xshd_apply1元", " level_extra_hb_get3"};
    rec.imageIndex = {16, 17, 18, 19};
    // The last entry is set in this and the following arrays, so a list written or read one entry
    // short would make the records differ.
    rec.isComplete[19] = true;
    rec.isCashSuccess[39] = true;
    rec.isClickNum[10] = 1.23f;
    rec.pinMoneyItems[19] = {true, 33.3f, 4};
    rec.hB = 76.66f;
    rec.hBFill = 99.99f;
    rec.yuYueTime = pb::DateTime::Make(9999, 12, 31, 23, 59, 59);
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value
    // cannot be written as one negated int literal.
    rec.Level = -2147483647 - 1;
    rec.skipPaper = 2147483647;
    std::string text = savefile::Write(rec);
    // The file text is a single line even though androidID holds a line break, which must come out
    // escaped.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto back = savefile::Parse(text);
    ASSERT_EQ(back.status, savefile::ParseStatus::Ok);
    EXPECT_TRUE(back.fieldErrors.empty());
    EXPECT_EQ(back.record, rec);
}

TEST(SaveFile, AnotherProgramsLayoutLoadsTheSame) {
    auto rec = PlayerInfo::NewRecord(kNow, 120);
    rec.Level = 3;
    rec.hB = 1.4f;
    rec.skipPaper = 100;
    rec.isComplete[1] = true;
    rec.maiDian = {"a"};
    // Keys reversed, white space everywhere, numbers in other forms, a BOM and CRLF line ends.
    std::string other =
        "\xEF\xBB\xBF{\r\n  \"weXingLogin\" : false,\r\n  \"hB\": 1.4,\n  \"skipPaper\": 1e2,\n"
        "  \"Level\": 3.0,\n  \"isComplete\": [ false , true ],\n  \"maiDian\": [\"a\"],\n"
        "  \"pinMoneyItems\": [{\"level\": 1, \"fill\": 0, \"isGet\": false}],\n"
        "  \"FileVersion\": 1.4, \"dayRandomMoney\": 120, \"RegisterTime\": \"2021-03-07T12:00:00\"\n}\r\n";
    auto parsed = savefile::Parse(other);
    ASSERT_EQ(parsed.status, savefile::ParseStatus::Ok) << parsed.error;
    EXPECT_TRUE(parsed.fieldErrors.empty());
    const auto& r = parsed.record;
    EXPECT_EQ(r.Level, 3);
    // An integer field takes any number form with a whole value: 1e2 is 100 and 3.0 is 3. A
    // fraction such as 2.5 is an error, as a later test shows.
    EXPECT_EQ(r.skipPaper, 100);
    EXPECT_EQ(r.hB, 1.4f);
    // The short form 1.4 narrows to the same float as the long text Write produces, so both pass
    // as the current version.
    EXPECT_EQ(r.FileVersion, PlayerInfo::kFileVersion);
    EXPECT_EQ(r.dayRandomMoney, 120.f);
    EXPECT_TRUE(r.isComplete[1]);
    // The list in the text has two entries; the remaining places of the array stay false.
    EXPECT_FALSE(r.isComplete[2]);
    EXPECT_EQ(r.maiDian, std::vector<std::string>{"a"});
    // The ISO form of the date is read as well as the month-first form that Write uses.
    EXPECT_EQ(r.RegisterTime, kNow);
    // Keys the file lacks stay as a record from the reader starts: 0, false, empty.
    EXPECT_EQ(r.turnNum, 0);
    EXPECT_FALSE(r.isNewPeople);
    EXPECT_EQ(r.pinMoneyItems[5].level, 1);  // a pocket-money item makes itself with level 1
}

TEST(SaveFile, TextsThatAreNoRecord) {
    using S = savefile::ParseStatus;
    struct Case {
        std::string name, text;
        S want;
    };
    std::string deep(100, '[');
    // A text with no content, including a bare null, is Empty; anything that breaks off, is not
    // JSON or has no object at the top is Malformed. 1e400 does not fit a double and spoils the
    // whole text, unlike 1e39 in the next test. The NUL case passes its length explicitly, because
    // the literal would otherwise end at the first NUL.
    const std::vector<Case> cases = {
        {"empty", "", S::Empty},
        {"blanks", " \r\n\t", S::Empty},
        {"null", "null", S::Empty},
        {"truncated", R"({"Level":3,"levelindex":)", S::Malformed},
        {"not JSON", "this is no save", S::Malformed},
        {"top-level list", "[1,2]", S::Malformed},
        {"top-level number", "5", S::Malformed},
        {"NUL bytes", std::string("{\"Level\":1\0\0}", 14), S::Malformed},
        {"bytes not UTF-8", "{\"androidID\":\"\xff\xfe\"}", S::Malformed},
        {"deep nesting", "{\"a\":" + deep, S::Malformed},
        {"float overflow", R"({"hB":1e400})", S::Malformed},
        {"trailing garbage", R"({"Level":1} x)", S::Malformed},
    };
    for (const auto& c : cases) {
        auto r = savefile::Parse(c.text);
        EXPECT_EQ(r.status, c.want) << c.name;
        if (c.want == S::Malformed) {
            EXPECT_FALSE(r.error.empty()) << c.name;
        }
    }
}

TEST(SaveFile, ValuesOfTheWrongKindLeaveTheirFieldAtZeroAndAreNamed) {
    struct Case {
        const char* json;
        const char* key;
    };
    // The numbers for Level fail in different ways: a fraction, values beyond 32 bits on either
    // side, one beyond signed 64 bits and one far beyond any integer. 1e39 is a valid double but
    // too large for a float, so only hB is refused. 02/30/2021 has the right form but is no date.
    for (auto c : {Case{R"("Level":"three")", "Level"}, Case{R"("Level":2.5)", "Level"},
                   Case{R"("Level":99999999999)", "Level"}, Case{R"("Level":-99999999999)", "Level"},
                   Case{R"("Level":18446744073709551615)", "Level"}, Case{R"("Level":1e300)", "Level"},
                   Case{R"("hB":"1.5")", "hB"}, Case{R"("hB":1e39)", "hB"}, Case{R"("isShock":1)", "isShock"},
                   Case{R"("androidID":5)", "androidID"}, Case{R"("RegisterTime":"yesterday")", "RegisterTime"},
                   Case{R"("RegisterTime":"02/30/2021 00:00:00")", "RegisterTime"},
                   Case{R"("imageIndex":{"a":1})", "imageIndex"}, Case{R"("maiDian":"level_start1")", "maiDian"},
                   Case{R"("pinMoneyItems":[5])", "pinMoneyItems"}}) {
        auto r = savefile::Parse(std::string("{\"skipPaper\":4,") + c.json + "}");
        ASSERT_EQ(r.status, savefile::ParseStatus::Ok) << c.json;
        ASSERT_EQ(r.fieldErrors.size(), 1u) << c.json;
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the key and a colon.
        EXPECT_EQ(r.fieldErrors[0].rfind(std::string(c.key) + ":", 0), 0u) << r.fieldErrors[0];
        EXPECT_EQ(r.record.skipPaper, 4) << c.json;  // the rest of the record is kept
        // Comparing with a default record that has only skipPaper set proves both halves at once:
        // the bad field kept its default and no other field was touched.
        PlayerInfo fresh;
        fresh.skipPaper = 4;
        EXPECT_EQ(r.record, fresh) << c.json;
    }
}

TEST(SaveFile, ListsKeepWhatFitsAndReportTheRest) {
    auto r = savefile::Parse(
        R"({"isCashSuc":[true,"x",true,true,true],"maiDian":["a",1,"b"],"pinMoneyItems":[{"level":"9","fill":2}],"extra":1})");
    ASSERT_EQ(r.status, savefile::ParseStatus::Ok);
    // As many errors as there are damaged keys, although isCashSuc has both a wrong value and two
    // entries too many. The unknown key is not among them; it is listed separately.
    EXPECT_EQ(r.fieldErrors.size(), 3u);
    // In a fixed array a bad entry keeps its place as false, so later entries do not shift. In the
    // free list below it is dropped and "b" moves up.
    EXPECT_EQ(r.record.isCashSuc, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(r.record.maiDian, (std::vector<std::string>{"a", "b"}));
    // The quoted "9" is refused and the item keeps its own default of 1, while fill from the same
    // item is still read.
    EXPECT_EQ(r.record.pinMoneyItems[0].level, 1);
    EXPECT_EQ(r.record.pinMoneyItems[0].fill, 2.f);
    EXPECT_EQ(r.unknownKeys, std::vector<std::string>{"extra"});
}

TEST(SaveFile, TextThatIsNotUtf8IsWrittenAsReadableJson) {
    // This test has no fixture, and a line captured earlier could otherwise satisfy the log check
    // at the end.
    pb::log::ClearCaptured();
    PlayerInfo rec;
    rec.androidID = "id\xff\xc0\x80z";
    auto back = savefile::Parse(savefile::Write(rec));
    ASSERT_EQ(back.status, savefile::ParseStatus::Ok);
    // Each of the three stray bytes becomes one replacement character, U+FFFD, so the written file
    // can be read back; the log names the field concerned.
    EXPECT_EQ(back.record.androidID, "id\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
    EXPECT_TRUE(pb::log::Contains("androidID"));
}

TEST(SaveFile, FuzzEntryAcceptsAnyBytes) {
    // The inputs are an empty text, an empty object, an escaped NUL, raw bytes and a list with a
    // null item. The raw bytes carry an explicit length because the first of them is NUL.
    // Returning 0 is all that is asked: no input may crash or throw.
    for (std::string s : {std::string(), std::string("{}"), std::string("{\"Level\":1e2,\"maiDian\":[\"\\u0000\"]}"),
                          std::string("\x00\xff{", 3), std::string("{\"pinMoneyItems\":[{},{},null]}")}) {
        EXPECT_EQ(FuzzSaveFile(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0);
    }
}
