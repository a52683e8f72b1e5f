/*
 * Simulates players level by level with seeded random numbers to show what the amount tables pay.
 * PredictEconomy makes a new Player for each run, adds the time each level costs, credits
 * envelopes through Pair and then asks TryWithdraw for a payout. Each run leaves its figures in
 * vectors, which Quantile turns into medians and percentiles. EconomyReport prints these for each
 * standard style. The tables are only read, so the same seed and tables repeat the same result.
 */
#include "config/Economy.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <fmt/format.h>

namespace pb::config {
namespace {

// One simulated player: balance hB, progress hBFill, and the place in the band, line and step
// tables. It holds the tables by reference, so they must outlive it.
class Player {
public:
    Player(const ConfigTables& t, uint32_t seed) : t_(t), rng_(seed) {}

    float Draw(float a, float b) {
        // An empty or reversed range gives a without using up a random number.
        if (!(a < b)) return a;
        // The distribution leaves out its upper end, so the end is moved up by one float step to
        // let b itself be drawn.
        return std::uniform_real_distribution<float>(a, std::nextafter(b, b + 1))(rng_);
    }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    // The band search stops after one pass, as the game must.
    float RanomHB() {
        int n = static_cast<int>(t_.hbDic.size());
        for (int tries = 0; tries <= n; ++tries) {
            auto it = t_.hbDic.find(band);
            if (it == t_.hbDic.end()) return 0;
            const auto& b = it->second;
            if (b.Min_a <= hB && hB < b.Max_a) return Draw(b.Min_b, b.Max_b);
            if (hB < b.Min_a) return -1;
            // band keeps its place between calls, so the next search starts where this one
            // stopped. After the last band it goes back to 1, which needs the bands keyed 1 to n.
            band = band + 1 > n ? 1 : band + 1;
        }
        return 0;
    }
    // Below 76.66 the amount comes from a fixed range and the band table isn't used. The
    // comparison is in double, so the limit isn't rounded to float.
    float SmallBalance() { return static_cast<double>(hB) < 76.66 ? Draw(0.8f, 1.2f) : RanomHB(); }
    float RandomHbFill() {
        const auto& steps = t_.hbFillDic.at(line);
        int n = static_cast<int>(steps.size());
        // Moves on by at most one step per call, and only once progress is strictly above the next
        // step's mark. Lines and steps must be numbered from 1 without gaps, as at() throws on a
        // missing key.
        if (step < n && hBFill > steps.at(step + 1).progressAlue) ++step;
        const auto& s = steps.at(step);
        // The floor of 0.01 keeps progress rising even where the table allows zero.
        return std::max(Draw(s.min_a, s.max_a), 0.01f);
    }
    void AddHBfill(float g) { hBFill = std::min(hBFill + g, 100.0f); }
    // Credits one envelope: an amount to hB and progress to hBFill. Progress is drawn before the
    // amount from the same generator, so swapping the two changes all seeded results. times scales
    // a single draw; it doesn't draw again.
    void Pair(bool level, float times = 1) {
        float g = RandomHbFill();
        float a = level ? RanomHB() : SmallBalance();
        hB += a * times;
        AddHBfill(g * times);
    }
    // The player withdraws as soon as the current line allows it. Returns the amount paid.
    float TryWithdraw() {
        const auto& row = t_.unlockDic.at(line);
        // Progress is capped at 100 by AddHBfill, so this asks for a full bar, and for a level
        // strictly above the row's condition.
        if (allPaid || hBFill < 100 || levelindex <= row.conditionsLevel) return 0;
        int lines = static_cast<int>(t_.hbFillDic.size());
        step = 1;
        hBFill = 0;
        if (line == lines) allPaid = true;  // the last line stays paid
        line = std::min(line + 1, lines);
        // row was bound before line moved on, so this is the amount of the line just paid. hB is
        // not reduced by a payout.
        return row.fillNum;
    }

    const ConfigTables& t_;
    std::mt19937 rng_;
    float hB = 0, hBFill = 0;
    int band = 1, line = 1, step = 1, levelindex = 1;
    bool allPaid = false;
};

// Interpolates between the two nearest sorted values. For 10, 20, 40 and q = 0.9, pos is 1.8, so
// the result is 20 * 0.2 + 40 * 0.8 = 36. Takes a copy because it sorts; an empty list gives 0.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double pos = q * static_cast<double>(v.size() - 1);
    size_t i = static_cast<size_t>(pos);
    double f = pos - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

}  // namespace

std::vector<PlayStyle> StandardStyles() {
    return {
        {"casual (opens all, doubles half)", 1, 0.5, 0},
        {"opens all, never doubles", 1, 0, 0},
        {"eager (opens and doubles all)", 1, 1, 0},
        {"skips level envelopes", 0, 0, 0},
        {"casual day (with sign-in, on-line, tasks)", 1, 0.5, 0.35},
    };
}

EconomyPrediction PredictEconomy(const ConfigTables& tables, const PlayStyle& style, const TimeModel& time, int runs,
                                 uint32_t seed, double horizonHours) {
    EconomyPrediction out;
    out.style = style.name;
    size_t lines = tables.hbFillDic.size();
    // Without usable tables the prediction carries the style name and zeros.
    if (lines == 0 || tables.hbDic.empty() || tables.unlockDic.size() < lines) return out;
    std::vector<double> firstLevels, firstMinutes, hour1, hour10, balance1, to100;
    std::vector<std::vector<double>> lineLevels(lines);
    int never = 0;
    double horizon = horizonHours * 3600;
    for (int run = 0; run < runs; ++run) {
        // A separate seed for each run makes its outcome depend only on seed and run number.
        // Styles given the same seed start from the same generators.
        Player p(tables, seed + static_cast<uint32_t>(run) * 7919u);
        double seconds = 0, paidHour1 = 0, paidHour10 = 0, balanceAt1 = -1, reached100 = 0;
        int paidLines = 0;
        bool newPlayer = true;
        double extras = 0;
        // The horizon is tested before a level starts, so the last level may end past it.
        for (int passed = 1; seconds < horizon; ++passed) {
            seconds += time.levelSeconds;
            int counter = p.levelindex;
            if (counter % 5 == 0) {
                p.Pair(true, 2);  // the level-up envelope credits twice at once
                seconds += time.panelSeconds;
            } else if (newPlayer) {
                // Level 1 is no multiple of five, so a new player's first envelope comes here and
                // costs no video time.
                p.Pair(true);
                newPlayer = false;
                seconds += time.panelSeconds;
            } else if (p.Chance(style.openShare)) {
                seconds += time.videoSeconds + time.panelSeconds;
                p.Pair(true);
                if (p.Chance(style.doubleShare)) {
                    seconds += time.interstitialSeconds;
                    // Doubling is a second, separate draw, unlike the fifth-level envelope, which
                    // counts one draw twice.
                    p.Pair(true);
                }
            }
            // Carries fractions of an envelope from level to level. At 0.35 per level the third
            // level reaches 1.05, gives one envelope and leaves 0.05.
            for (extras += style.extraPerLevel; extras >= 1; extras -= 1) {
                seconds += time.videoSeconds + time.panelSeconds;
                p.Pair(false);
            }
            // Raised before the withdrawal test, which wants a level strictly above the condition:
            // a condition of 10 can be met as soon as level 10 is passed.
            p.levelindex += 1;
            if (float paid = p.TryWithdraw(); paid > 0) {
                if (paidLines == 0) {
                    firstLevels.push_back(passed);
                    firstMinutes.push_back(seconds / 60);
                }
                // allPaid limits a run to one payout per line, so this index stays in range.
                lineLevels[static_cast<size_t>(paidLines)].push_back(passed);
                ++paidLines;
                if (seconds <= 3600) paidHour1 += paid;
                if (seconds <= 36000) paidHour10 += paid;
            }
            // -1 marks the balance as not taken yet; it is read at the end of the first level that
            // reaches one hour.
            if (balanceAt1 < 0 && seconds >= 3600) balanceAt1 = p.hB;
            if (reached100 == 0 && p.hB >= 100) reached100 = seconds / 3600;
        }
        if (paidLines == 0) ++never;
        hour1.push_back(paidHour1);
        hour10.push_back(paidHour10 / 10);
        balance1.push_back(balanceAt1);
        if (reached100 > 0) to100.push_back(reached100);
    }
    // These percentiles cover only the runs that were paid; neverPaidShare gives the share of the
    // others.
    out.levelsToFirstPayout = {Quantile(firstLevels, 0.1), Quantile(firstLevels, 0.5), Quantile(firstLevels, 0.9)};
    out.minutesToFirstPayout = {Quantile(firstMinutes, 0.1), Quantile(firstMinutes, 0.5), Quantile(firstMinutes, 0.9)};
    // A line gets a median only if at least half the runs reached it, 200 of 400, and 0 otherwise.
    // The median is taken over those runs alone.
    for (auto& l : lineLevels)
        out.levelsToLine.push_back(static_cast<int>(l.size()) * 2 >= runs ? Quantile(l, 0.5) : 0);
    out.yuanPerHourFirstHour = Quantile(hour1, 0.5);
    out.yuanPerHourFirstTenHours = Quantile(hour10, 0.5);
    out.balanceAfterOneHour = Quantile(balance1, 0.5);
    out.hoursToBalance100 = static_cast<int>(to100.size()) * 2 >= runs ? Quantile(to100, 0.5) : 0;
    out.neverPaidShare = static_cast<double>(never) / runs;
    return out;
}

std::string EconomyReport(const ConfigTables& tables, int runs, bool everyLine) {
    std::string s;
    for (const auto& style : StandardStyles()) {
        auto p = PredictEconomy(tables, style, {}, runs);
        s += fmt::format("{}\n", p.style);
        s += fmt::format(
            "  levels to the first payout: median {:.0f} (10% {:.0f}, 90% {:.0f}); minutes: median {:.0f}\n",
            p.levelsToFirstPayout.median, p.levelsToFirstPayout.p10, p.levelsToFirstPayout.p90,
            p.minutesToFirstPayout.median);
        s += "  levels passed when line k pays (median):";
        // The short form prints the first five lines, each fifth one and the last: with 12 lines,
        // 1 to 5, 10 and 12.
        for (size_t k = 0; k < p.levelsToLine.size(); ++k)
            if (everyLine || k < 5 || k % 5 == 4 || k + 1 == p.levelsToLine.size())
                s += p.levelsToLine[k] > 0 ? fmt::format(" {}:{:.0f}", k + 1, p.levelsToLine[k])
                                           : fmt::format(" {}:-", k + 1);
        s += "\n";
        s += fmt::format("  yuan paid per hour: first hour {:.2f}, first ten hours {:.2f}\n", p.yuanPerHourFirstHour,
                         p.yuanPerHourFirstTenHours);
        // The words "beyond 20" match the default horizon of 20 hours used by the call above, so
        // the two must change together.
        s += fmt::format(
            "  balance after one hour: {:.2f} yuan; hours to a balance of 100: {}\n", p.balanceAfterOneHour,
            p.hoursToBalance100 > 0 ? fmt::format("{:.1f}", p.hoursToBalance100) : std::string("beyond 20"));
    }
    return s;
}

}  // namespace pb::config
