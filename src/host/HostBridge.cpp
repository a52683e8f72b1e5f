/*
 * Fills three hooks that let core code reach the ad facade, the WeChat account and the stored
 * tally; the first two look up their singleton at each call, not at installation.
 */
#include "host/HostBridge.h"

#include "core/GameSeams.h"
#include "core/StaticData.h"
#include "host/AdControl.h"
#include "host/UmengUtill.h"
#include "host/WeChatContral.h"

void InstallHostBridge() {
    Seams().umStatistics = [](const std::string& name, const std::string& parameter) {
        AdControl::Instance().UMStatistics(name, parameter);
    };
    Seams().pushCoins = [](int gateLevel, const std::string& key, float progress) {
        WeChatContral::Instance().PushCoins(gateLevel, key, progress);
    };
    StaticData::Instance().analyticsLoader = [] { UmengUtill::ForChu(); };
}
