// Red-envelope amounts, withdrawal progress and the level bar.
#include <algorithm>
#include <cmath>

#include "core/Const.h"
#include "core/CoreImports.h"
#include "core/EventSystem.h"
#include "core/GameData.h"
#include "core/StaticData.h"
#include "platform/Log.h"
#include "platform/Random.h"

// Returns a random amount for the band the balance lies in. cashlHbIndex is a cursor into bands
// keyed from 1 and stays in the record between calls. It climbs as the balance passes a band's
// Max_a but does not step back when the balance falls, so a balance below the cursor's own Min_a
// gives -1. With bands 0 to 10 and 10 to 20, cursor 1 and balance 12, the first pass moves the
// cursor to 2 and the second draws from that band.
float GameData::RanomHB() {
    auto& p = PlayerInfo();
    const auto& bands = StaticData::Instance().hbDic;
    const int n = static_cast<int>(bands.size());
    if (n == 0) {
        pb::log::Error("table error: HbConfig has no bands; no red-envelope amount");
        return -1;
    }
    if (p.cashlHbIndex < 1 || p.cashlHbIndex > n) {
        pb::log::Warn("red-envelope band {} is outside 1..{}; starting again from band 1", p.cashlHbIndex, n);
        p.cashlHbIndex = 1;
    }
    // The cursor only moves forward, and at most once over the bands.
    for (int step = 0; step < n; ++step) {
        // The size check above does not prove that the keys run from 1 to n without a gap, so the
        // lookup can still miss.
        auto it = bands.find(p.cashlHbIndex);
        if (it == bands.end()) {
            pb::log::Error("table error: HbConfig has no band {}; no red-envelope amount", p.cashlHbIndex);
            return -1;
        }
        const HbConfig& b = it->second;
        // The upper end is open: a balance equal to Max_a moves on to the next band.
        if (b.Min_a <= p.hB && p.hB < b.Max_a) return pb::random::Range(b.Min_b, b.Max_b);
        if (p.hB >= b.Max_a) {
            // Past the end of the last band the last band keeps paying; wrapping to band 1 would
            // only walk every band again.
            if (p.cashlHbIndex >= n) return pb::random::Range(b.Min_b, b.Max_b);
            p.cashlHbIndex += 1;
            continue;
        }
        // A balance that is not a number fails both tests above and also ends here.
        pb::log::Error("table error: balance {} lies below band {} ({} to {}); no red-envelope amount", p.hB,
                       p.cashlHbIndex, b.Min_a, b.Max_a);
        return -1;
    }
    pb::log::Error("table error: HbConfig bands do not cover the balance {}; no red-envelope amount", p.hB);
    return -1;
}

// While the small rule applies the band cursor stays put, so the first call above the limit may
// walk several bands at once.
float GameData::RandomSmallHB() {
    if (static_cast<double>(PlayerInfo().hB) < kSmallBalanceLimit) return pb::random::Range(0.8f, 1.2f);
    return RanomHB();
}

// Draws a gain from the current step of the current line and leaves hBFill as it is; AddHBfill is
// what adds to the bar. A table error gives 0, while a successful draw gives at least 0.01, so the
// two can be told apart.
float GameData::RandomHbFill() {
    auto& p = PlayerInfo();
    const auto& lines = StaticData::Instance().hbFillDic;
    const int nLines = static_cast<int>(lines.size());
    if (nLines == 0) {
        pb::log::Error("table error: HbFillConfig has no lines; no progress gain");
        return 0;
    }
    if (p.cashFillIndex < 1 || p.cashFillIndex > nLines) {
        pb::log::Warn("withdrawal line {} is outside 1..{}; kept within", p.cashFillIndex, nLines);
        // Clamped rather than restarted, so a player past the end stays on the last line: with 5
        // lines, 9 becomes 5 and 0 becomes 1.
        p.cashFillIndex = std::clamp(p.cashFillIndex, 1, nLines);
    }
    auto line = lines.find(p.cashFillIndex);
    if (line == lines.end() || line->second.empty()) {
        pb::log::Error("table error: HbFillConfig has no line {}; no progress gain", p.cashFillIndex);
        return 0;
    }
    const auto& steps = line->second;
    const int n = static_cast<int>(steps.size());
    if (p.progressIndex < 1 || p.progressIndex > n) {
        pb::log::Warn("progress step {} is outside 1..{} of line {}; kept within", p.progressIndex, n, p.cashFillIndex);
        p.progressIndex = std::clamp(p.progressIndex, 1, n);
    }
    if (p.progressIndex < n) {
        // A step is left once the bar is above the next step's progressAlue. If that is 50, a bar
        // at 50 stays and a bar at 50.5 moves on.
        auto next = steps.find(p.progressIndex + 1);
        if (next == steps.end()) {
            pb::log::Error("table error: line {} of HbFillConfig has no step {}", p.cashFillIndex, p.progressIndex + 1);
            return 0;
        }
        // One step at most per call; the bar as it stood before this gain decides.
        if (p.hBFill > next->second.progressAlue) p.progressIndex += 1;
    }
    auto cur = steps.find(p.progressIndex);
    if (cur == steps.end()) {
        pb::log::Error("table error: line {} of HbFillConfig has no step {}", p.cashFillIndex, p.progressIndex);
        return 0;
    }
    float g = pb::random::Range(cur->second.min_a, cur->second.max_a);
    MarkDirty();
    return std::max(g, 0.01f);
}

// Refusing negative amounts also stops the -1 that RanomHB returns on failure from being taken off
// the balance. Zero is accepted.
void GameData::AddHB(float amount) {
    if (!std::isfinite(amount) || amount < 0) {
        pb::log::Error("table error: red-envelope amount {} not credited", amount);
        return;
    }
    PlayerInfo().hB += amount;
    MarkDirty();
}

void GameData::AddHBfill(float gain) {
    if (!std::isfinite(gain) || gain < 0) {
        pb::log::Error("table error: progress gain {} not credited", gain);
        return;
    }
    auto& p = PlayerInfo();
    p.hBFill += gain;
    // The bar ends at 100 and the excess is dropped: 99.5 plus a gain of 2 gives 100.
    if (p.hBFill >= 100) p.hBFill = 100;
    MarkDirty();
    const auto& unlock = StaticData::Instance().unlockDic;
    if (auto it = unlock.find(p.cashFillIndex); it != unlock.end())
        CoreImports::Get().pushCoins(p.levelindex, it->second.withDrawKey, p.hBFill);
    else pb::log::Error("table error: UnlockLevelConfig has no line {}; progress not reported", p.cashFillIndex);
    EventSystem::Broadcast(Const::UpdateGamePanelBar);
}

// Closes the current withdrawal line and starts the next with an empty bar at step 1. The argument
// only picks the zero-based entry to mark as paid; cashFillIndex counts from 1 and advances
// whatever the argument is.
void GameData::SetCashSuccess(int32_t line) {
    auto& p = PlayerInfo();
    p.progressIndex = 1;
    p.hBFill = 0;
    p.cashFillIndex += 1;
    const int nLines = static_cast<int>(StaticData::Instance().hbFillDic.size());
    if (nLines > 0 && p.cashFillIndex > nLines) p.cashFillIndex = nLines;  // the last line repeats
    if (line >= 0 && line < static_cast<int32_t>(p.isCashSuccess.size()))
        p.isCashSuccess[static_cast<size_t>(line)] = true;
    else pb::log::Error("isCashSuccess has no entry {}; the paid line is not marked", line);
    MarkDirty();
}

// The comparison is exact, so the amount must be the same float as the literal; other values leave
// the three counts alone. A count stops at 0.
void GameData::UseCashNUms(float amount) {
    auto& p = PlayerInfo();
    int32_t* count = nullptr;
    if (amount == 0.3f) count = &p.cash3;
    else if (amount == 0.4f) count = &p.cash4;
    else if (amount == 0.5f) count = &p.cash5;
    if (count && *count > 0) *count -= 1;
    MarkDirty();
}

// Unlike hBFill this bar has no ceiling here; InitPassLevelHB takes it back to 0.
void GameData::HbLevelFill(float v) {
    PlayerInfo().hbLevlFill += v;
    MarkDirty();
}
void GameData::InitPassLevelHB() {
    PlayerInfo().hbLevlFill = 0;
    MarkDirty();
}
