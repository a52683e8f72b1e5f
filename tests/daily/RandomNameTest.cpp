/*
 * Verifies the two source texts, the splitter that cuts them into UTF-8 characters, and the names
 * drawn from the resulting pools. Pools are the texts without punctuation, so their sizes and end
 * characters show whether a character was lost or a mark left in. The name draws split each result
 * again and look every part up in the pool it should come from.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "daily/RandomName.h"
#include "platform/Random.h"

namespace {
// A character of the CJK blocks the two texts are written in.
bool IsHan(const std::string& c) {
    if (c.size() != 3) return false;
    // Joins the 4 low bits of the first byte with 6 from each of the others. For "天", bytes E5 A4
    // A9, this gives 0x5929. The masks also remove the sign extension where char is signed.
    unsigned cp = (unsigned(c[0]) & 0x0F) << 12 | (unsigned(c[1]) & 0x3F) << 6 | (unsigned(c[2]) & 0x3F);
    return cp >= 0x4E00 && cp <= 0x9FFF;
}
bool Contains(const std::vector<std::string>& pool, const std::string& c) {
    return std::find(pool.begin(), pool.end(), c) != pool.end();
}
}  // namespace

TEST(RandomNameTexts, LengthsInCharactersAndThePoolsWithoutMarks) {
    struct Case {
        const char* text;
        size_t withMarks, withoutMarks;
        const std::vector<std::string>& pool;
        const char* first;
        const char* last;
    };
    for (const Case& c : {Case{RandomName::mFamilNameData, 700, 568, RandomName::mList_familname(), "赵", "终"},
                          Case{RandomName::Qiangziwen, 1244, 1000, RandomName::mName(), "天", "也"}}) {
        auto chars = RandomName::SplitCharacters(c.text);
        EXPECT_EQ(chars.size(), c.withMarks);
        EXPECT_EQ(chars.back(), "。");
        // The marks make the difference: 700 - 568 = 132 in the first text and 1244 - 1000 = 244
        // in the second.
        ASSERT_EQ(c.pool.size(), c.withoutMarks);
        EXPECT_EQ(c.pool.front(), c.first);
        EXPECT_EQ(c.pool.back(), c.last);
        for (const auto& ch : c.pool) ASSERT_TRUE(IsHan(ch)) << ch;  // no mark, no stray byte
        for (const auto& ch : chars) ASSERT_TRUE(IsHan(ch) || ch == "，" || ch == "。") << ch;
    }
    // Two-character surnames give one entry per character.
    const auto& fam = RandomName::mList_familname();
    // Repeats stay in the pool, so a character found five times is five times as likely to be
    // drawn as one found once.
    EXPECT_EQ(std::count(fam.begin(), fam.end(), "司"), 5);
    // The Thousand Character Text repeats no character but where simplified forms merged two.
    std::set<std::string> distinct(RandomName::mName().begin(), RandomName::mName().end());
    EXPECT_EQ(distinct.size(), 994u);
}

TEST(RandomNameTexts, SplittingKeepsMalformedBytesWithoutReadingPastTheEnd) {
    EXPECT_EQ(RandomName::SplitCharacters("a赵b"), (std::vector<std::string>{"a", "赵", "b"}));
    // The first byte announces three bytes but only two are there, so each is returned as an entry
    // of its own and nothing is dropped.
    EXPECT_EQ(RandomName::SplitCharacters("\xE8\xB5"), (std::vector<std::string>{"\xE8", "\xB5"}));
    // A complete four-byte character stays in one piece.
    EXPECT_EQ(RandomName::SplitCharacters("\xF0\x9F\x98\x80x"), (std::vector<std::string>{"\xF0\x9F\x98\x80", "x"}));
    EXPECT_TRUE(RandomName::SplitCharacters("").empty());
}

TEST(RandomNameDraws, NamesAreASurnameThenGivenCharacters) {
    // A fixed seed makes the draws, and so the count of distinct names at the end, the same from
    // run to run.
    pb::random::Seed(5);
    std::set<std::string> names;
    for (int i = 0; i < 500; ++i) {
        auto two = RandomName::SplitCharacters(RandomName::GetName_2());
        // The argument goes between surname and given character, so the masked form has three
        // characters although only two are drawn.
        auto masked = RandomName::SplitCharacters(RandomName::GetName_2("*"));
        auto three = RandomName::SplitCharacters(RandomName::GetName_3());
        ASSERT_EQ(two.size(), 2u);
        ASSERT_EQ(masked.size(), 3u);
        ASSERT_EQ(three.size(), 3u);
        EXPECT_TRUE(Contains(RandomName::mList_familname(), two[0]));
        EXPECT_TRUE(Contains(RandomName::mName(), two[1]));
        EXPECT_TRUE(Contains(RandomName::mList_familname(), masked[0]));
        EXPECT_EQ(masked[1], "*");
        EXPECT_TRUE(Contains(RandomName::mName(), masked[2]));
        EXPECT_TRUE(Contains(RandomName::mList_familname(), three[0]));
        EXPECT_TRUE(Contains(RandomName::mName(), three[1]) && Contains(RandomName::mName(), three[2]));
        names.insert(masked[0] + masked[2]);
    }
    // 500 names form 124750 pairs, so about 0.2 repeats are expected; a count of 450 or less would
    // point to a poor spread.
    EXPECT_GT(names.size(), 450u);  // uniform over 568 x 1000 pairs: hardly any repeats
}
