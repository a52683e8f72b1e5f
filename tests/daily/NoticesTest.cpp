/*
 * Checks the generated notices: the scrolling list, the marquee, and the random ids and avatars
 * behind such displays. Two helpers take the texts apart again, so that tests can count amounts
 * over thousands of draws and compare the shares. RollInfo and PaomaDeng are made without a parent
 * and given a frame before their children or text are read. Positions in the texts are byte
 * offsets, while names are compared by character.
 */
#include <map>
#include <set>

#include "DailyFixture.h"
#include "daily/RandomName.h"
#include "daily/RollInfo.h"
#include "platform/Random.h"
#include "platform/Resources.h"

namespace {
const std::set<std::string> kAmounts{"0.3", "0.4", "0.5", "20", "50", "100"};
const std::string kWithdrew = "成功提现", kYuan = "元", kCongrats = "恭喜ID:";

// "{name}成功提现{amount}元" split into name and amount; false when it has another shape.
bool SplitNotice(const std::string& s, std::string& name, std::string& amount) {
    auto at = s.find(kWithdrew);
    // The size test has to come before compare: for a shorter text the unsigned subtraction would
    // wrap round to a huge offset.
    if (at == std::string::npos || s.size() < kYuan.size() ||
        s.compare(s.size() - kYuan.size(), kYuan.size(), kYuan) != 0)
        return false;
    name = s.substr(0, at);
    // The length is what remains after the name and both fixed parts. For "赵*天成功提现20元" in UTF-8
    // that is 24 - 3 - 7 - 12 = 2 bytes, starting at byte 19.
    amount = s.substr(at + kWithdrew.size(), s.size() - kYuan.size() - at - kWithdrew.size());
    return true;
}

// The (ID, amount) pairs of a marquee text.
std::vector<std::pair<int, int>> MarqueeNotices(const std::string& s) {
    std::vector<std::pair<int, int>> out;
    // Expects complete notices: the text between the fixed parts goes straight to stoi, which
    // throws when it finds no number.
    for (size_t at = s.find(kCongrats); at != std::string::npos; at = s.find(kCongrats, at + 1)) {
        size_t id0 = at + kCongrats.size(), w = s.find(kWithdrew, id0);
        size_t m0 = w + kWithdrew.size(), y = s.find(kYuan, m0);
        out.push_back({std::stoi(s.substr(id0, w - id0)), std::stoi(s.substr(m0, y - m0))});
    }
    return out;
}
}  // namespace

TEST_F(DailyTest, RollInfoNoticeTextAndItsAmounts) {
    auto* roll = RollInfo::Make(nullptr, 3);
    std::map<std::string, int> counts;
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        std::string text = roll->Notice(), who, amount;
        ASSERT_TRUE(SplitNotice(text, who, amount)) << text;
        // Split by character because the byte length differs: a surname, a star and one given
        // character take 7 bytes.
        auto name = RandomName::SplitCharacters(who);
        ASSERT_EQ(name.size(), 3u);
        EXPECT_EQ(name[1], "*");
        ASSERT_TRUE(kAmounts.count(amount)) << text;
        ++counts[amount];
    }
    EXPECT_NEAR(counts["0.3"] / double(n), 0.60, 0.03);
    // Five amounts at 0.08 share the 0.40 left by "0.3", so the six shares add up to 1.
    for (const char* a : {"0.4", "0.5", "20", "50", "100"}) EXPECT_NEAR(counts[a] / double(n), 0.08, 0.015) << a;
}

TEST_F(DailyTest, RollInfoHighlightsTheThirdLineFromTheBottomAndScrollsUp) {
    auto* roll = RollInfo::Make(nullptr, 7, 40.f);
    auto& t = roll->transform();
    // A copy of the order at the start, needed because the children are reordered as lines wrap
    // round.
    std::vector<pb::Transform*> start(t.children().begin(), t.children().end());
    Frames(1);
    auto text = [](pb::Transform* l) { return l->gameObject()->GetComponent<pb::Text>(); };
    auto highlighted = [&](pb::Transform* l) { return text(l)->color == roll->ShowColor && l->localScale().x == 1.f; };
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(text(start[i])->text.empty());
        // The highlight belongs to a place, not to a line: index 4 of 7 is third from the bottom,
        // and the lines pass through it.
        EXPECT_EQ(highlighted(start[i]), i == 4) << i;  // the fifth line
        if (i != 4) {
            EXPECT_EQ(text(start[i])->color, roll->DefaultColor);
        }
    }
    const std::string oldTop = text(start[0])->text;

    Seconds(1.5f + 0.6f);  // one step and its move
    // Everything moved up one place; the old top line wrapped round to the bottom.
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(t.GetChild(i - 1), start[i]);
        EXPECT_FLOAT_EQ(start[i]->localPosition().y, 120.f - 40.f * float(i - 1));
        EXPECT_EQ(highlighted(start[i]), i == 5) << i;  // the line that was sixth
    }
    EXPECT_EQ(t.GetChild(6), start[0]);
    EXPECT_FLOAT_EQ(start[0]->localPosition().y, -120.f);
    EXPECT_FLOAT_EQ(start[0]->gameObject()->GetComponent<pb::CanvasGroup>()->alpha(), 1.f);
    // The wrapped line gets a new notice, so the list does not simply repeat itself.
    EXPECT_NE(text(start[0])->text, oldTop);

    // This reaches 3.6 s. The second step came at 3.0 s and its move is over, which brings the
    // line first at index 6 to the highlighted place.
    Seconds(1.5f);
    EXPECT_TRUE(highlighted(start[6]));
    EXPECT_FALSE(highlighted(start[5]));
}

TEST_F(DailyTest, PaomaDengMarqueeTextAndAmountsFromTheFirstElevenEntries) {
    // The spacing is part of the expected text and is uneven: the gap before the last notice is
    // one space longer, and the text ends with a space.
    EXPECT_EQ(PaomaDeng::Compose({1000000, 2, 3, 4, 8999999}, {100, 150, 200, 100, 150}),
              "恭喜ID:1000000成功提现100元      恭喜ID:2成功提现150元      恭喜ID:3成功提现200元      "
              "恭喜ID:4成功提现100元       恭喜ID:8999999成功提现150元 ");
    auto* marquee = PaomaDeng::Make(nullptr);
    Frames(1);
    ASSERT_NE(marquee->paoma, nullptr);
    // A value found nowhere else: if it were drawn, amounts would hold a fourth key and the size
    // check below would fail.
    marquee->lis[11] = 777;  // the twelfth entry is never drawn
    std::map<int, int> amounts;
    const int runs = 4000;
    for (int r = 0; r < runs; ++r) {
        marquee->Paoma();
        auto notices = MarqueeNotices(marquee->paoma->text);
        ASSERT_EQ(notices.size(), 5u);
        for (auto [id, amount] : notices) {
            ASSERT_TRUE(id >= 1000000 && id <= 8999999) << id;
            ++amounts[amount];
        }
    }
    EXPECT_EQ(amounts.size(), 3u);
    const double n = runs * 5;
    // Among the eleven entries drawn from, 100 stands seven times, 150 three times and 200 once.
    EXPECT_NEAR(amounts[100] / n, 7 / 11.0, 0.02);
    EXPECT_NEAR(amounts[150] / n, 3 / 11.0, 0.02);
    EXPECT_NEAR(amounts[200] / n, 1 / 11.0, 0.015);
}

TEST_F(DailyTest, RandomIdsAndAvatars) {
    for (int i = 0; i < 200; ++i) {
        auto id = Random_ID::GetRandomID(6, "");
        ASSERT_EQ(id.size(), 6u);
        ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
        // The second argument is a value that must not come back. One digit leaves ten choices, so
        // 200 tries would almost surely hit "5" if it were not excluded.
        ASSERT_NE(Random_ID::GetRandomID(1, "5"), "5");
    }
    EXPECT_EQ(Random_ID::GetRandomID(0, ""), "");  // nothing to draw: no endless redraw

    // Registered first, so that the loads below find their pictures and the final check for zero
    // logged errors can hold.
    for (int i = 1; i <= 20; ++i) pb::Resources::RegisterSprite(RandomAvatar::PathOf(i));
    std::set<int> ids;
    for (int i = 0; i < 2000; ++i) ids.insert(RandomAvatar::GetAvatarID());
    // With 2000 draws over 20 ids a gap is practically impossible, so this shows that both 1 and
    // 20 can be drawn and nothing outside them.
    EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(RandomAvatar::GetAvatarOnID(3).path, "Avatar/3");
    EXPECT_TRUE(RandomAvatar::Cache().empty());  // loading does not cache
    RandomAvatar::AddToCache(3, pb::Sprite{"Avatar/cached"});
    // The cached path differs from the registered one, which shows that the cache is asked before
    // the resources.
    EXPECT_EQ(RandomAvatar::GetAvatarOnID(3).path, "Avatar/cached");
    auto other = RandomAvatar::GetAvatarOnID(99);  // no such picture: a random one
    EXPECT_TRUE(other.valid());
    EXPECT_EQ(pb::log::ErrorCount(), 0);
}
