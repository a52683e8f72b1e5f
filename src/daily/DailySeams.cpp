/*
 * Builds a DailySeams table of default calls and keeps one live copy, created at the first Daily()
 * and replaced whole by ResetDailySeams(). It is a separate object from the DailyImports table, so
 * assigning a hook in one leaves the other as it was.
 */
#include "daily/DailySeams.h"

#include "core/GameData.h"
#include "core/CoreApi.h"
#include "host/AdControl.h"
#include "platform/Log.h"

namespace {
DailySeams MakeDefaults() {
    DailySeams s;
    s.showRwAd = [](const std::string& placement, std::function<void()> complete) {
        AdControl::Instance().ShowRwAd(placement, std::move(complete));
    };
    s.umStatistics = [](const std::string& name, const std::string& parameter) {
        // CoreImports is read at each call, so a sender assigned later is picked up; with none,
        // the event is dropped.
        if (CoreImports::Get().umStatistics) CoreImports::Get().umStatistics(name, parameter);
    };
    s.showTwoPanelHB = [](const std::string& kind, const std::string& source) {
        pb::log::Warn("no red-envelope panel yet; the {} red envelope is not shown", source);
    };
    s.showPaidHB = [](const std::string&, const std::string& source, float hb, float) {
        pb::log::Warn("no red-envelope panel yet; the {} red envelope of {:.2f} yuan is credited but not shown", source, hb);
    };
    s.showGrantedPop = [](DailySeams::PopAward type, int32_t n) {
        pb::log::Info("no award pop-up yet; {} {} granted", n, type == DailySeams::PopAward::skipPaper ? "tickets" : "fragments");
    };
    s.showPop = [](DailySeams::PopAward type, int32_t n) {
        if (type == DailySeams::PopAward::skipPaper)
            GameData::Instance().AddSkipPaper(n);
        else
            GameData::Instance().AddPhonePieceis(n);
    };
    s.showTip = [](const std::string& text) { pb::log::Info("tip: {}", text); };
    return s;
}
}  // namespace

DailySeams& Daily() {
    static DailySeams seams = MakeDefaults();
    return seams;
}

// Assigns into the same static object, so references taken from Daily() stay valid and see the
// defaults.
void ResetDailySeams() { Daily() = MakeDefaults(); }
