#pragma once
// A model of the red-envelope economy: plays many players through the amount rules (bands,
// progress steps, withdrawal lines) level by level and reports what the tables make of them:
// levels to the first payout, yuan paid per hour of play, the balance after an hour. The
// designers' figures in docs/ECONOMY.md come from here, and a test holds the shipped tables to them.
#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigRows.h"

namespace pb::config {

struct PlayStyle {
    std::string name;
    double openShare = 1;      // ordinary level envelopes opened through their video
    double doubleShare = 0.5;  // opened envelopes also doubled
    double extraPerLevel = 0;  // envelopes from sign-in, on-line time and tasks, per level passed
};

struct TimeModel {
    double levelSeconds = 40;         // playing one room
    double videoSeconds = 30;         // one rewarded video
    double interstitialSeconds = 10;  // the level envelope's double
    double panelSeconds = 5;          // reading one envelope
};

struct Percentiles {
    double p10 = 0, median = 0, p90 = 0;
};

struct EconomyPrediction {
    std::string style;
    Percentiles levelsToFirstPayout;  // levels passed when line 1 pays
    Percentiles minutesToFirstPayout;
    std::vector<double> levelsToLine;  // median levels passed when line k (1-based: index k-1) pays
    double yuanPerHourFirstHour = 0;   // payouts, median
    double yuanPerHourFirstTenHours = 0;
    double balanceAfterOneHour = 0;  // the red-envelope balance hB, median
    double hoursToBalance100 = 0;    // median; 0 when not reached in the horizon
    double neverPaidShare = 0;       // runs that reached no payout in the horizon
};

// The standard play styles the design is written against.
std::vector<PlayStyle> StandardStyles();

EconomyPrediction PredictEconomy(const ConfigTables& tables, const PlayStyle& style, const TimeModel& time = {},
                                 int runs = 400, uint32_t seed = 7, double horizonHours = 20);

// A text table of the predictions for every standard style.
std::string EconomyReport(const ConfigTables& tables, int runs = 400, bool everyLine = false);

}  // namespace pb::config
