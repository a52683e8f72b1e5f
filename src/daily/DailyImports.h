#pragma once
// What the daily panels need from outside: the rewarded video, analytics, the red-envelope panel,
// the award pop-up and the floating tip. Only the composition root (app) and tests assign these.
// The video and analytics go to the ad layer; the others have safe defaults until app points them
// at their panels, so the daily panels run on their own in tests and tools.
#include <cstdint>
#include <functional>
#include <string>

struct DailyImports {
    // What the award pop-up grants.
    enum class PopAward : int32_t { skipPaper = 0, phonePieces = 1 };

    // AdControl.ShowRwAd(placement, complete, null, null). `complete` runs only once the video
    // has been watched (at once with ads off). Default: the ad layer.
    std::function<void(const std::string& placement, std::function<void()> complete)> showRwAd;
    // AdControl.UMStatistics(name, parameter). Default: the game's analytics send (the ad layer
    // once the host bridge is installed).
    std::function<void(const std::string& name, const std::string& parameter)> umStatistics;
    // HBPanel.ShowPanel(OpenHBPanelType.TwoPanel, kind, source). Default: logged; the amount
    // rules live with that panel, so nothing is granted without it.
    std::function<void(const std::string& kind, const std::string& source)> showTwoPanelHB;
    // HBPanel.ShowPaid(kind, source, hb, hbFill): page two of an envelope already credited.
    // Default: logged.
    std::function<void(const std::string& kind, const std::string& source, float hb, float hbFill)> showPaidHB;
    // The award pop-up for n tickets or fragments already granted. Default: logged.
    std::function<void(PopAward type, int32_t n)> showGrantedPop;
    // PopPanel.ShowPop(type, n): grants n tickets or fragments and shows the gain.
    // Default: granted through the ledger, nothing shown; app points it at the registered pop-up
    // panel.
    std::function<void(PopAward type, int32_t n)> showPop;
    // BattelManger.ShowTip(text). Default: logged.
    std::function<void(const std::string& text)> showTip;

    DailyImports();
    static DailyImports& Get();
    // Back to the defaults.
    static void Reset();
};
