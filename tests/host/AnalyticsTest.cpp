/*
 * Tests the event table and the counting of events. An event reported through AdControl or
 * GameData raises a count in one shared UmengSave, under umengKey without a label and under
 * umengKeyLabel with one, and goes to the host as umengOnEvent. The tally is also written to the
 * save store, so a test imitates a restart by resetting the instance in memory and then loading
 * with InitInfo or ForChu.
 */
#include <algorithm>

#include "HostFixture.h"
#include "host/AdControl.h"
#include "host/AnalyticsEvents.h"
#include "host/UmengUtill.h"
#include "platform/Stores.h"

namespace {
// Gives a reference to the live tally, so a test can set a count as well as read one. Reading a
// missing name with [] adds it as zero, so compare whole maps before reading that way.
UmengSave& Tally() { return UmengUtill::umengSave(); }
AdControl& TalliedAds() { return AdControl::Instance(); }
}  // namespace

// The list as the game's event plan gives it: name, and whether it is sent once.
TEST(AnalyticsEvents, TableIsTheFullListOfEvents) {
    const std::vector<std::pair<std::string, bool>> plan = {
        {"FirstEnterGameLoading", true},
        {"level_start", true},
        {"level_win", true},
        {"refresh", true},
        {"skip", true},
        {"xshd_showu", false},
        {"new_iconp", false},
        {"lottery_iconu", false},
        {"daily_iconu", false},
        {"level_hb_show", true},
        {"level_hb_get", true},
        {"level_hb_click", true},
        {"level_extra_hb_click", true},
        {" level_extra_hb_get", true},
        {"pp_hb_free", false},
        {"pp_hb_video", false},
        {"awaken_hb_showp", true},
        {"awaken_hb_showu", false},
        {"awaken_hb_getu", false},
        {"daily_double_get", true},
        {"zx_double", true},
        {"zp_hb_double", false},
        {"ks_hb_icon", false},
        {"ks_hb_get", false},
        {"pp_hb_showp", true},
        {"pp_hb_showu", false},
        {"fp_hb_show", true},
        {"fp_hb_free", true},
        {"fp_hb_video", true},
        {"xshd_apply", true},
        {"xshd_get", true},
        {"withdraw_showu", false},
        {"withdraw_achieve", true},
        {"withdraw_get", true},
        {"new_achieve", true},
        {"new_get", true},
        {"new_tx", true},
        {"lhq_showu", false},
        {"lhq_video_click", true},
        {"lhq_video_get", true},
        {"lhq_withdraw_achieve", true},
        {"lhq_withdraw_get", true},
        {"daily_arrive", true},
        {"daily_get", true},
        {"zx_ahcieve", true},
        {"zx_get", true},
        {"lottery_sign_arrive", true},
        {"lottery_sign_get", true},
        {"lottery_videou", false},
        {"zp_hb", false},
    };
    std::vector<std::pair<std::string, bool>> code;
    for (const auto& e : kAnalyticsEvents) code.emplace_back(std::string(e.name), e.once);
    // Comparing the vectors whole makes order, spelling, length and the once flag all count: an
    // event added to the table must be added to the plan at the same position.
    EXPECT_EQ(code, plan);
    // The leading space is part of the name and the lookup does not trim, so the same text without
    // it is unknown.
    EXPECT_TRUE(IsAnalyticsEvent(" level_extra_hb_get"));
    EXPECT_FALSE(IsAnalyticsEvent("level_extra_hb_get"));
}

TEST_F(HostTest, EveryEventIsTalliedThenSent) {
    TalliedAds().UMStatistics(umeng::zp_hb);
    // An empty label counts as no label: this raises zp_hb to 2 in umengKey and is sent with the
    // name alone.
    TalliedAds().UMStatistics(umeng::zp_hb, "");
    TalliedAds().UMStatistics(umeng::pp_hb_showu, "12");
    TalliedAds().UMStatistics(umeng::pp_hb_showu, "13");
    TalliedAds().UMStatistics(umeng::pp_hb_showu, "13");
    EXPECT_EQ(Tally().umengKey, (std::map<std::string, int32_t>{{"zp_hb", 2}}));
    EXPECT_EQ(Tally().umengKeyLabel,
              (std::map<std::string, std::map<std::string, int32_t>>{{"pp_hb_showu", {{"12", 1}, {"13", 2}}}}));
    std::vector<pb::HostCall> want = {{"umengOnEvent", {std::string("zp_hb")}},
                                      {"umengOnEvent", {std::string("zp_hb")}},
                                      {"umengOnEvent", {std::string("pp_hb_showu"), std::string("12")}},
                                      {"umengOnEvent", {std::string("pp_hb_showu"), std::string("13")}},
                                      {"umengOnEvent", {std::string("pp_hb_showu"), std::string("13")}}};
    EXPECT_EQ(std::vector<pb::HostCall>(script->Calls().begin(), script->Calls().end()), want);
    TalliedAds().UMStatistics("not_an_event");
    EXPECT_TRUE(pb::log::Contains("not one of the game's events", pb::log::Level::Warn));
}

TEST_F(HostTest, OnceOnlyEventsGoThroughTheLedgerToTheChannel) {
    auto& gd = GameData::Instance();
    gd.SaveMai("level_start", "5");
    // The same name with the same label is dropped, while "6" below is a new label and passes, so
    // four SaveMai calls give three sends.
    gd.SaveMai("level_start", "5");
    gd.SaveMai("level_start", "6");
    gd.SaveMai("FirstEnterGameLoading", "");
    EXPECT_EQ(script->CallsOf("umengOnEvent").size(), 3u);
    EXPECT_EQ(Tally().umengKeyLabel["level_start"], (std::map<std::string, int32_t>{{"5", 1}, {"6", 1}}));
    EXPECT_EQ(Tally().umengKey["FirstEnterGameLoading"], 1);
}

TEST_F(HostTest, TallyIsStoredAfterEachEventAndReadBackAtStart) {
    UseNoHost();
    TalliedAds().UMStatistics(umeng::ks_hb_get);
    TalliedAds().UMStatistics(umeng::daily_get, "3");
    // A copy, because the reset below replaces the instance behind Tally().
    UmengSave before = Tally();
    ASSERT_TRUE(pb::SaveStore::Has(UmengUtill::kStoreId));
    LazyInstance<UmengSave>::ResetForTests();
    // Shows that memory is empty, so the counts compared after InitInfo must have come from the
    // store.
    EXPECT_TRUE(Tally().umengKey.empty());
    StaticData::Instance().InitInfo();  // start-up reads the stored tally
    EXPECT_EQ(Tally(), before);
    TalliedAds().UMStatistics(umeng::ks_hb_get);
    EXPECT_EQ(Tally().umengKey["ks_hb_get"], 2);
}

TEST_F(HostTest, BadStoredTallyKeepsWhatItCanAndTheOriginal) {
    ASSERT_TRUE(pb::SaveStore::Save(
        UmengUtill::kStoreId,
        nlohmann::json::parse(
            R"({"umengKey":{"zp_hb":4,"bad":"x","neg":-1,"big":99999999999},"umengKeyLabel":{"a":{"1":2,"2":null},"b":3}})")));
    UmengUtill::ForChu();
    // Of the four entries just zp_hb is a usable count: "x" is text, -1 is negative and
    // 99999999999 is above the int32_t limit of 2147483647. A bad entry does not cost its
    // neighbours.
    EXPECT_EQ(Tally().umengKey, (std::map<std::string, int32_t>{{"zp_hb", 4}}));
    EXPECT_EQ(Tally().umengKeyLabel, (std::map<std::string, std::map<std::string, int32_t>>{{"a", {{"1", 2}}}}));
    EXPECT_TRUE(pb::log::Contains("umengKey.bad is not a count", pb::log::Level::Error));
    EXPECT_TRUE(pb::log::Contains("umengKeyLabel.b is not an object", pb::log::Level::Error));
    EXPECT_TRUE(
        std::filesystem::exists(dataDir() / "store" / (pb::SaveStore::FileName(UmengUtill::kStoreId) + ".corrupt")));

    for (const char* text : {"[]", "7", R"({"umengKey":[]})"}) {
        // Starts each round from an empty tally, since the one loaded above still holds zp_hb at
        // 4.
        LazyInstance<UmengSave>::ResetForTests();
        ASSERT_TRUE(pb::SaveStore::Save(UmengUtill::kStoreId, nlohmann::json::parse(text)));
        UmengUtill::ForChu();
        EXPECT_TRUE(Tally().umengKey.empty()) << text;
    }
}

TEST_F(HostTest, CountsStopAtTheLargestInt) {
    Tally().umengKey["zp_hb"] = std::numeric_limits<int32_t>::max();
    // A count already at 2147483647 stays there; a plain increment would overflow, which is
    // undefined for a signed int.
    TalliedAds().UMStatistics(umeng::zp_hb);
    EXPECT_EQ(Tally().umengKey["zp_hb"], std::numeric_limits<int32_t>::max());
}
