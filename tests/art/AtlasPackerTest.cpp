/*
 * Tests Pack, which places named rectangles on atlas pages of limited size and number. Random but
 * repeatable sets check the geometry (inside the page, padded, not overlapping) and that input
 * order does not matter. Hand-made sets check the refusals, where the result must name the picture
 * at fault, and the largest size that still fits.
 */
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "AtlasPacker.h"

using namespace pb::art;

namespace {

// The same seed gives the same set on each run with one standard library. Counting from 1000 gives
// unique names of equal length, and the lookup by name in the first test needs them unique.
std::vector<PackItem> RandomItems(int n, int maxSide, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> side(1, maxSide);
    std::vector<PackItem> items;
    for (int i = 0; i < n; ++i) items.push_back({"p" + std::to_string(1000 + i), side(rng), side(rng)});
    return items;
}

// True also when two pictures on a page are closer than pad. With pad 2, a picture at x 2 and 10
// wide ends at 12, so a neighbour beside it at 13 counts as overlapping and one at 14 does not.
bool Overlap(const Placement& a, const Placement& b, int pad) {
    return a.page == b.page && a.x < b.x + b.w + pad && b.x < a.x + a.w + pad && a.y < b.y + b.h + pad &&
           b.y < a.y + a.h + pad;
}

}  // namespace

TEST(AtlasPacker, PlacesEveryPictureInsideItsPageWithoutOverlapOrTouching) {
    // Sides average about 60, so 300 pictures cover roughly 1.1 million pixels against 262,144 on
    // a page. That needs several pages but stays well below 16.
    PackOptions opt{.pageSize = 512, .padding = 2, .maxPages = 16};
    auto items = RandomItems(300, 120, 7);
    auto r = Pack(items, opt);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.placed.size(), items.size());
    EXPECT_GT(r.pages.size(), 1u) << "the fixture should need several pages";
    for (const auto& p : r.placed) {
        // Matched by name, because placements need not come back in input order.
        auto it = std::find_if(items.begin(), items.end(), [&](const PackItem& i) { return i.name == p.name; });
        ASSERT_NE(it, items.end());
        EXPECT_EQ(p.w, it->w);
        EXPECT_EQ(p.h, it->h);
        // Checked with ASSERT because the next line indexes pages with it.
        ASSERT_LT(p.page, static_cast<int>(r.pages.size()));
        const auto& pg = r.pages[p.page];
        EXPECT_LE(pg.w, opt.pageSize);
        EXPECT_LE(pg.h, opt.pageSize);
        EXPECT_GE(p.x, opt.padding) << p.name;
        EXPECT_GE(p.y, opt.padding) << p.name;
        EXPECT_LE(p.x + p.w + opt.padding, pg.w) << p.name;
        EXPECT_LE(p.y + p.h + opt.padding, pg.h) << p.name;
    }
    for (size_t i = 0; i < r.placed.size(); ++i)
        for (size_t j = i + 1; j < r.placed.size(); ++j)
            ASSERT_FALSE(Overlap(r.placed[i], r.placed[j], opt.padding))
                << r.placed[i].name << " / " << r.placed[j].name;
}

TEST(AtlasPacker, TheResultDependsOnlyOnTheSetOfPictures) {
    PackOptions opt{.pageSize = 1024, .padding = 2, .maxPages = 4};
    auto items = RandomItems(120, 200, 11);
    auto a = Pack(items, opt);
    std::shuffle(items.begin(), items.end(), std::mt19937(3));
    auto b = Pack(items, opt);
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_EQ(a.placed.size(), b.placed.size());
    // Compared index by index, so the order of the placements must be the same as well as their
    // positions.
    for (size_t i = 0; i < a.placed.size(); ++i) {
        const auto &p = a.placed[i], &q = b.placed[i];
        EXPECT_EQ(std::tie(p.name, p.page, p.x, p.y, p.w, p.h), std::tie(q.name, q.page, q.x, q.y, q.w, q.h));
    }
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (size_t k = 0; k < a.pages.size(); ++k)
        EXPECT_EQ(std::tie(a.pages[k].w, a.pages[k].h), std::tie(b.pages[k].w, b.pages[k].h));
}

TEST(AtlasPacker, RefusesWhatCannotFitAndNamesThePicture) {
    // The limits in numbers: 256 plus padding of 2 on both sides is 260, over the page's 256. Two
    // 200s side by side need 200 + 200 plus padding, so each takes a page of its own and the third
    // has none left. A width of 0 is refused even though it would fit.
    struct Case {
        const char* what;
        std::vector<PackItem> items;
        PackOptions opt;
        const char* culprit;
    } cases[] = {
        {"wider than a page",
         {{"small", 10, 10}, {"huge", 300, 10}},
         {.pageSize = 256, .padding = 2, .maxPages = 8},
         "huge"},
        {"exactly the page but no room for padding",
         {{"edge", 10, 256}},
         {.pageSize = 256, .padding = 2, .maxPages = 8},
         "edge"},
        {"too many for the pages allowed",
         {{"a", 200, 200}, {"b", 200, 200}, {"c", 200, 200}},
         {.pageSize = 256, .padding = 2, .maxPages = 2},
         "c"},
        {"empty", {{"nothing", 0, 5}}, {.pageSize = 256, .padding = 2, .maxPages = 8}, "nothing"},
    };
    for (const auto& c : cases) {
        auto r = Pack(c.items, c.opt);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.culprit, c.culprit) << c.what;
        EXPECT_NE(r.error.find(c.culprit), std::string::npos) << c.what << ": " << r.error;
    }
    // The largest that fits does fit.
    auto ok = Pack({{"edge", 252, 252}}, {.pageSize = 256, .padding = 2, .maxPages = 1});
    // 252 + 2 + 2 is exactly 256. ASSERT is needed here, since pages may be empty after a failure.
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(ok.pages[0].w, 256);
}
