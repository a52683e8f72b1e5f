/*
 * Gives the panels one shared table of replaceable calls, filled with defaults as it is
 * constructed, so a call through a hook works before anything is assigned. Video requests go to
 * AdControl and analytics through CoreImports; the other defaults log, except showPop, which
 * grants the items itself.
 */
#include "daily/DailyImports.h"

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"

DailyImports::DailyImports() {
    DailyImports& s = *this;
    s.showRwAd = [](const std::string& placement, std::function<void()> complete) {
        AdControl::Instance().ShowRwAd(placement, std::move(complete));
    };
    s.umStatistics = [](const std::string& name, const std::string& parameter) {
        if (CoreImports::Get().umStatistics) CoreImports::Get().umStatistics(name, parameter);
    };
    s.showTwoPanelHB = [](const std::string& kind, const std::string& source) {
        pb::log::Warn("no red-envelope panel yet; the {} red envelope is not shown", source);
    };
    s.showPaidHB = [](const std::string&, const std::string& source, float hb, float) {
        pb::log::Warn("no red-envelope panel yet; the {} red envelope of {:.2f} yuan is credited but not shown", source,
                      hb);
    };
    s.showGrantedPop = [](DailyImports::PopAward type, int32_t n) {
        pb::log::Info("no award pop-up yet; {} {} granted", n,
                      type == DailyImports::PopAward::skipPaper ? "tickets" : "fragments");
    };
    s.showPop = [](DailyImports::PopAward type, int32_t n) {
        // Adds to the ledger here, while showGrantedPop only logs; a caller that has already
        // granted must use that one, or the amount counts twice.
        if (type == DailyImports::PopAward::skipPaper) GameData::Instance().AddSkipPaper(n);
        else GameData::Instance().AddPhonePieceis(n);
    };
    s.showTip = [](const std::string& text) { pb::log::Info("tip: {}", text); };
}

DailyImports& DailyImports::Get() {
    static DailyImports imports;
    return imports;
}

void DailyImports::Reset() { Get() = DailyImports{}; }
