// What the game needs of the table values. Each rule here stands for a lookup or a division the
// game makes without checking; a table that breaks one is refused at load with the place named,
// instead of failing later in a panel.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "config/TableStore.h"

namespace pb::config {
namespace {

// KeysRun takes this as an exclusive limit, so day task keys may go up to 19.
constexpr int kDayTaskFlags = 20;     // PlayerInfo.isComplete
constexpr int kNewPeopleFlags = 29;   // PlayerInfo.isNewPeopleComplete
constexpr int kWithdrawFlags = 40;    // PlayerInfo.isCashSuccess
// An exact count, unlike the flag limits above: PinMoneyKey must hold keys 1 to 20, no more and no
// fewer.
constexpr int kPinMoneyRows = 20;     // PlayerInfo.pinMoneyItems
constexpr int kPinMoneySlots = 9;     // slots on the pocket-money panel
constexpr int kOnlineThresholds = 4;  // items on the sign-in panel
constexpr int kDayTaskValueRows = 7;  // dayTaskIndex 1..7
constexpr int kNewPeopleStages = 7;
// Seven stages of four tasks make 28 rows, which just fits the highest key, 28, that
// kNewPeopleFlags allows.
constexpr int kTasksPerStage = 4;

// Gives the rules of one table access to its rows and a way to report a broken rule with file,
// sheet, row and column filled in. It collects errors and never stops the run, so one load can
// show many mistakes.
template <class T>
class Check {
public:
    Check(const TableStore& store, LoadResult& result)
        : sheet_(store.GetSheet<T>()), file_(store.FileOf<T>()), result_(result) {}

    const std::vector<T>& rows() const { return sheet_.elements; }
    int RowOf(size_t i) const { return sheet_.RowOf(i); }

    // Adds nothing once the list holds more than 200 errors. The list is shared by all tables, so
    // a badly broken table can use up the room of those checked after it.
    void At(size_t i, std::string_view column, std::string message) {
        if (result_.errors.size() > 200) return;
        result_.errors.push_back(
            {file_, std::string(Schema<T>::sheet), RowOf(i), std::string(column), std::move(message)});
    }
    // For faults that belong to no single row, such as a missing key; row 0 marks them.
    void Whole(std::string_view column, std::string message) {
        if (result_.errors.size() > 200) return;
        result_.errors.push_back({file_, std::string(Schema<T>::sheet), 0, std::string(column), std::move(message)});
    }

    // Keys read by count must be 1..n, each once. expected > 0 also fixes n.
    // Returns key -> row position.
    std::map<int, size_t> KeysRun(int expected = 0, int below = 0) {
        // Holds the first row of each key from 1 up. Callers that loop over it therefore visit
        // rows in key order, whatever their order in the sheet, and don't see repeated rows or
        // keys below 1.
        std::map<int, size_t> at;
        std::string_view col = Schema<T>::Columns()[0].name;
        for (size_t i = 0; i < rows().size(); ++i) {
            int k = KeyOf(rows()[i]);
            if (k < 1) {
                At(i, col, fmt::format("key {} is below 1", k));
                continue;
            }
            // Reported but still entered in the map, so the row's other columns are checked as
            // well.
            if (below > 0 && k >= below) At(i, col, fmt::format("key {} must be below {}", k, below));
            // emplace keeps the earlier entry, so on a repeat the iterator points at the first
            // row, which the message names.
            auto [it, fresh] = at.emplace(k, i);
            if (!fresh) At(i, col, fmt::format("key {} repeated (first in row {})", k, RowOf(it->second)));
        }
        // Without a fixed count the largest key sets the length: keys 1, 2 and 4 give n = 4 and
        // report 3 as missing. With expected = 4, keys 1, 2 and 5 report 3 and 4 as missing, and 5
        // as past the end.
        int n = expected > 0 ? expected : (at.empty() ? 0 : at.rbegin()->first);
        std::vector<int> missing;
        for (int k = 1; k <= n; ++k)
            if (!at.count(k)) missing.push_back(k);
        if (!missing.empty())
            Whole(col, fmt::format("keys must run 1 to {} without gaps; missing {}", n, fmt::join(missing, ", ")));
        if (expected > 0)
            for (auto& [k, i] : at)
                if (k > expected) At(i, col, fmt::format("key {} is past the last key {}", k, expected));
        return at;
    }

private:
    // Only references are held, so a Check must not outlive the store and the result it was made
    // from.
    const pb::config::Sheet<T>& sheet_;
    const std::string& file_;
    LoadResult& result_;
};

// Counts the ASCII comma only; a full-width comma in the Chinese text doesn't count.
bool OneComma(const std::string& s) { return std::count(s.begin(), s.end(), ',') == 1; }

void CheckOnline(const TableStore& store, LoadResult& r) {
    Check<OnlineConfig> c(store, r);
    auto at = c.KeysRun(kOnlineThresholds);
    // Points to the row with the next lower key, which may sit anywhere in the sheet. Null on the
    // first pass, where there is nothing to compare with.
    const OnlineConfig* prev = nullptr;
    for (auto& [k, i] : at) {
        const auto& row = c.rows()[i];
        if (row.duration <= 0)
            c.At(i, "duration", fmt::format("{} seconds; a threshold must be above 0", row.duration));
        // The panel divides by the step between two thresholds.
        if (prev && row.duration <= prev->duration)
            c.At(i, "duration",
                 fmt::format("{} seconds is not above threshold {} ({} seconds)", row.duration, prev->Id,
                             prev->duration));
        if (row.reward < 0) c.At(i, "reward", "below 0");
        // Set even when this row broke a rule, so the next row is compared with its direct
        // neighbour.
        prev = &row;
    }
}

// Must list the same names as DayTarget, which can't tell an unknown kind from the last one.
const std::set<std::string, std::less<>> kDayTaskKinds = {
    "Sign", "Turn", "Vedio", "PassLevel", "OnLine", "QuickHB", "PassLevelHB", "LevelHb", "Challenge", "GoodChlange"};

int DayTarget(const DayTaskValues& v, std::string_view kind) {
    if (kind == "Sign") return v.Sign;
    if (kind == "Turn") return v.Turn;
    if (kind == "Vedio") return v.Vedio;
    if (kind == "PassLevel") return v.PassLevel;
    if (kind == "OnLine") return v.OnLine;
    if (kind == "QuickHB") return v.QuickHB;
    if (kind == "PassLevelHB") return v.PassLevelHB;
    if (kind == "LevelHb") return v.LevelHb;
    if (kind == "Challenge") return v.Challenge;
    // Reached for GoodChlange but also for any unknown name, so callers pass a fixed name or look
    // the kind up in kDayTaskKinds first.
    return v.GoodChlange;
}

void CheckDayTasks(const TableStore& store, LoadResult& r) {
    Check<DayTaskValues> v(store, r);
    auto vat = v.KeysRun(kDayTaskValueRows);
    // Neighbours in key order are compared by Max_a, which has to rise strictly from row to row.
    const DayTaskValues* prev = nullptr;
    for (auto& [k, i] : vat) {
        const auto& row = v.rows()[i];
        if (row.Min_a > row.Max_a) v.At(i, "Min_a", fmt::format("{} is above Max_a {}", row.Min_a, row.Max_a));
        if (prev && row.Max_a <= prev->Max_a)
            v.At(i, "Max_a", fmt::format("{} is not above the limit of row {} ({})", row.Max_a, prev->Id, prev->Max_a));
        // The panel shows progress / target as a fraction.
        for (auto col : {"Sign", "Vedio", "PassLevel", "OnLine", "QuickHB", "PassLevelHB", "LevelHb", "Turn"})
            if (DayTarget(row, col) < 1)
                v.At(i, col, fmt::format("target {}; must be at least 1", DayTarget(row, col)));
        prev = &row;
    }
    // Null when key 1 is missing. That gap is already reported by KeysRun, and the TargetNum
    // comparison below is then skipped.
    const DayTaskValues* first = vat.count(1) ? &v.rows()[vat[1]] : nullptr;

    Check<DayTaskConfig> c(store, r);
    auto at = c.KeysRun(0, kDayTaskFlags);
    // With 12 rows, keys 1 to 10 are listed and 11 and 12 are not. With two rows or fewer this is
    // 0 or below, so no row gets the text and target checks.
    int listed = static_cast<int>(at.size()) - 2;  // the last two rows are never listed
    for (auto& [k, i] : at) {
        const auto& row = c.rows()[i];
        if (!kDayTaskKinds.count(row.AwardType))
            c.At(i, "AwardType", fmt::format("unknown task kind \"{}\"", row.AwardType));
        if (row.AwardNum < 0) c.At(i, "AwardNum", "below 0");
        // Rows past the listed ones still need a known kind and a reward that isn't negative,
        // which is why those checks stand above this line.
        if (k > listed) continue;
        if (!OneComma(row.Describe))
            c.At(i, "Describe", fmt::format("\"{}\" needs exactly one comma where the target goes", row.Describe));
        // The text shows TargetNum while progress is measured against values row 1.
        if (first && kDayTaskKinds.count(row.AwardType) && row.TargetNum != DayTarget(*first, row.AwardType))
            c.At(i, "TargetNum",
                 fmt::format("{} differs from the {} target {} of DayTaskValues row 1", row.TargetNum, row.AwardType,
                             DayTarget(*first, row.AwardType)));
    }
}

const std::set<std::string, std::less<>> kNewPeopleKinds = {"Turn", "OnLineTime", "Vedio", "Passlevel"};

// The stage rules together fix the size of this table: each of the 7 stages needs exactly 4 tasks,
// so a table that passes has keys 1 to 28.
void CheckNewPeople(const TableStore& store, LoadResult& r) {
    Check<NewPeopleConfig> c(store, r);
    auto at = c.KeysRun(0, kNewPeopleFlags);
    std::map<int, int> perStage;
    std::map<int, float> moneyByStage;
    for (auto& [k, i] : at) {
        const auto& row = c.rows()[i];
        // The range test comes first, so a row with a bad stage isn't counted for any stage; the
        // stage it was meant for may then also be reported as short.
        if (row.Days < 1 || row.Days > kNewPeopleStages) {
            c.At(i, "Days", fmt::format("stage {} is not 1 to {}", row.Days, kNewPeopleStages));
        } else if (++perStage[row.Days] > kTasksPerStage) {
            c.At(i, "Days", fmt::format("stage {} has more than {} tasks", row.Days, kTasksPerStage));
        }
        // A bad stage gets an entry here too, but the sums below read stages 1 to 7 only.
        moneyByStage[row.Days] += row.AwardMoneyNum;
        if (!kNewPeopleKinds.count(row.AwardType))
            c.At(i, "AwardType", fmt::format("unknown task kind \"{}\"", row.AwardType));
        if (!OneComma(row.Describe))
            c.At(i, "Describe", fmt::format("\"{}\" needs exactly one comma where the target goes", row.Describe));
        if (row.TargetNum < 1) c.At(i, "TargetNum", fmt::format("target {}; must be at least 1", row.TargetNum));
        if (row.AwardMoneyNum < 0) c.At(i, "AwardMoneyNum", "below 0");
    }
    // perStage[d] creates a 0 for a stage without rows, so such a stage is reported with 0 tasks.
    for (int d = 1; d <= kNewPeopleStages; ++d)
        if (perStage[d] < kTasksPerStage)
            c.Whole("Days", fmt::format("stage {} has {} tasks; every stage needs {}", d, perStage[d], kTasksPerStage));
    // Withdrawals of 0.3, 0.5 and 0.8 open at 8, 16 and 28 claims and need a balance above their amount.
    const std::pair<int, float> tiers[] = {{2, 0.3f}, {4, 0.5f}, {7, 0.8f}};
    // The sum and the stage carry over between tiers: the first adds stages 1 and 2, the second 3
    // and 4, the third 5 to 7. Each tier is thus compared with all money paid up to its last
    // stage.
    float sum = 0;
    int stage = 0;
    for (auto [stages, amount] : tiers) {
        for (; stage < stages; ++stage) sum += moneyByStage[stage + 1];
        // A sum equal to the amount is refused as well. Written as a negated > so that a NaN sum
        // also fails.
        if (!(sum > amount))
            c.Whole("AwardMoneyNum", fmt::format("stages 1 to {} pay {} yuan in all; the {} yuan withdrawal needs more",
                                                 stages, FloatText(sum), FloatText(amount)));
    }
}

// Bands are walked in key order and must form one chain from 0 upward, such as 0 to 10, then 10 to
// 20. Nothing fixes where the last one ends.
void CheckBands(const TableStore& store, LoadResult& r) {
    Check<HbConfig> c(store, r);
    auto at = c.KeysRun();
    if (at.empty()) c.Whole("Id", "no bands; at least one is needed");
    const HbConfig* prev = nullptr;
    for (auto& [k, i] : at) {
        const auto& row = c.rows()[i];
        if (!prev && row.Min_a != 0.0f)
            c.At(i, "Min_a",
                 fmt::format("band {} starts at {}; the first band must start at 0", k, FloatText(row.Min_a)));
        // Exact float comparison is intended: the two cells must hold the same number, so 9.99
        // followed by 10 counts as a gap.
        if (prev && row.Min_a != prev->Max_a)
            c.At(i, "Min_a",
                 fmt::format("band {} starts at {} but band {} ends at {}; bands must join without gaps", k,
                             FloatText(row.Min_a), prev->Id, FloatText(prev->Max_a)));
        // Strictly above, so an empty band is refused; the negated form also catches NaN.
        if (!(row.Max_a > row.Min_a))
            c.At(i, "Max_a", fmt::format("{} is not above Min_a {}", FloatText(row.Max_a), FloatText(row.Min_a)));
        if (row.Min_b < 0) c.At(i, "Min_b", "below 0");
        if (row.Min_b > row.Max_b)
            c.At(i, "Min_b", fmt::format("{} is above Max_b {}", FloatText(row.Min_b), FloatText(row.Max_b)));
        prev = &row;
    }
}

// Returns the line numbers.
std::set<int> CheckProgressSteps(const TableStore& store, LoadResult& r) {
    Check<HbFillConfig> c(store, r);
    // Line number, then step number, then row position. Both levels are sorted, so the first and
    // last entries give the lowest and highest numbers.
    std::map<int, std::map<int, size_t>> lines;
    for (size_t i = 0; i < c.rows().size(); ++i) {
        const auto& row = c.rows()[i];
        if (row.linesId < 1 || row.linesId >= kWithdrawFlags) {
            c.At(i, "linesId", fmt::format("line {} is not 1 to {}", row.linesId, kWithdrawFlags - 1));
            // Leaving the row out keeps a wild line number from stretching the gap search below;
            // last is at most 39.
            continue;
        }
        // A repeated step keeps its first row, and the rising-progress test below sees only that
        // one.
        auto [it, fresh] = lines[row.linesId].emplace(row.levels, i);
        if (!fresh)
            c.At(i, "levels",
                 fmt::format("step {} of line {} repeated (first in row {})", row.levels, row.linesId,
                             c.RowOf(it->second)));
        if (row.min_a < 0) c.At(i, "min_a", "below 0");
        if (row.min_a > row.max_a)
            c.At(i, "min_a", fmt::format("{} is above max_a {}", FloatText(row.min_a), FloatText(row.max_a)));
        if (row.progressAlue < 0 || row.progressAlue >= 100)
            c.At(i, "progressAlue", fmt::format("{} is not 0 to below 100", FloatText(row.progressAlue)));
    }
    std::set<int> ids;
    int last = lines.empty() ? 0 : lines.rbegin()->first;
    for (int l = 1; l <= last; ++l)
        if (!lines.count(l))
            c.Whole("linesId", fmt::format("line {} missing; lines must run 1 to {} without gaps", l, last));
    if (lines.empty()) c.Whole("linesId", "no withdrawal lines; at least one is needed");
    for (auto& [line, steps] : lines) {
        ids.insert(line);
        // A line gets its entry only when a step is added to it, so steps is never empty here or
        // at begin() below.
        int n = steps.rbegin()->first;
        for (int s = 1; s <= n; ++s)
            if (!steps.count(s))
                c.Whole("levels",
                        fmt::format("line {} lacks step {}; steps must run 1 to {} without gaps", line, s, n));
        // The gap loop starts at 1 and can't notice a step 0 or a negative one, so the lowest step
        // is tested separately.
        if (steps.begin()->first < 1) c.At(steps.begin()->second, "levels", "steps start at 1");
        const HbFillConfig* prev = nullptr;
        for (auto& [s, i] : steps) {
            const auto& row = c.rows()[i];
            // Compares steps in numeric order. Equal progress is refused too, as two steps would
            // then begin at the same point.
            if (prev && !(row.progressAlue > prev->progressAlue))
                c.At(i, "progressAlue",
                     fmt::format("{} is not above step {} ({}); steps must begin at rising progress",
                                 FloatText(row.progressAlue), prev->levels, FloatText(prev->progressAlue)));
            prev = &row;
        }
    }
    return ids;
}

// Matches lines against HbFillConfig both ways: a row here needs progress steps there, and each
// line in lineIds needs a row here. lineIds comes from CheckProgressSteps, which has to run first.
void CheckLines(const TableStore& store, const std::set<int>& lineIds, LoadResult& r) {
    Check<UnlockLevelConfig> c(store, r);
    std::map<int, size_t> at;
    for (size_t i = 0; i < c.rows().size(); ++i) {
        const auto& row = c.rows()[i];
        if (row.linesId < 1 || row.linesId >= kWithdrawFlags)
            c.At(i, "linesId", fmt::format("line {} is not 1 to {}", row.linesId, kWithdrawFlags - 1));
        // Unlike in CheckProgressSteps, a row with a line outside the range goes on to the
        // remaining checks, so one row can produce several errors.
        auto [it, fresh] = at.emplace(row.linesId, i);
        if (!fresh)
            c.At(i, "linesId", fmt::format("line {} repeated (first in row {})", row.linesId, c.RowOf(it->second)));
        if (!lineIds.count(row.linesId))
            c.At(i, "linesId", fmt::format("line {} has no progress steps in HbFillConfig", row.linesId));
        // The withdrawal panel has exactly these three amounts, each with its own count.
        if (row.fillNum != 0.3f && row.fillNum != 0.4f && row.fillNum != 0.5f)
            c.At(i, "fillNum", fmt::format("{} yuan; a line pays 0.3, 0.4 or 0.5", FloatText(row.fillNum)));
        if (row.conditionsLevel < 0) c.At(i, "conditionsLevel", "below 0");
        if (row.withDrawKey.empty()) c.At(i, "withDrawKey", "empty; the payout needs a key");
    }
    for (int l : lineIds)
        if (!at.count(l)) c.Whole("linesId", fmt::format("HbFillConfig line {} has no row here", l));
}

// The union of [min(a,b), max(a,b)) over the ranges must cover [0, 100): where it does not, the
// bar gets no gain and stops for good.
std::optional<float> UncoveredProgress(const PinMoneyKey& k) {
    // Ranges with fewer than four numbers, or whose larger gain isn't above 0, are left out,
    // because they can't move the bar.
    std::vector<std::pair<float, float>> spans;
    for (const auto* info : {&k.SchduleInfo1, &k.SchduleInfo2, &k.SchduleInfo3, &k.SchduleInfo4})
        if (info->size() >= 4 && std::max((*info)[2], (*info)[3]) > 0)
            spans.emplace_back(std::min((*info)[0], (*info)[1]), std::max((*info)[0], (*info)[1]));
    // Sorted by start, so one pass is enough to find the first gap.
    std::sort(spans.begin(), spans.end());
    // Everything from 0 up to reach is covered so far. With ranges 0 to 40 and 60 to 100, reach is
    // 40 when the second starts at 60, so 40 is returned as the point where the bar stops.
    float reach = 0;
    for (auto [a, b] : spans) {
        if (a > reach) return reach;
        // The max matters for nested ranges: after 0 to 80, a range 10 to 30 must not pull reach
        // back to 30.
        reach = std::max(reach, b);
    }
    // Catches ranges that end early, and a row with no usable range at all, which returns 0.
    if (reach < 100) return reach;
    return std::nullopt;
}

void CheckPinMoney(const TableStore& store, LoadResult& r) {
    Check<PinMoneyKey> c(store, r);
    auto at = c.KeysRun(kPinMoneyRows);
    // Row positions per slot, added in rising ID order because the map from KeysRun is sorted. The
    // last-row rule at the end depends on that order.
    std::map<int, std::vector<size_t>> bySlot;
    for (auto& [k, i] : at) {
        const auto& row = c.rows()[i];
        if (row.CashType < 1 || row.CashType > kPinMoneySlots)
            c.At(i, "CashType", fmt::format("slot {} is not 1 to {}", row.CashType, kPinMoneySlots));
        else bySlot[row.CashType].push_back(i);
        if (!(row.Withdraw > 0)) c.At(i, "Withdraw", fmt::format("{} yuan; must be above 0", FloatText(row.Withdraw)));
        // Only the value 1 counts as withdrawable; any other number is treated like 0 here and
        // below.
        if (row.IsTrueWithdraw == 1 && row.Key.empty()) c.At(i, "Key", "empty; the payout needs a key");
        const std::pair<const std::vector<float>*, std::string_view> infos[] = {{&row.SchduleInfo1, "SchduleInfo1"},
                                                                                {&row.SchduleInfo2, "SchduleInfo2"},
                                                                                {&row.SchduleInfo3, "SchduleInfo3"},
                                                                                {&row.SchduleInfo4, "SchduleInfo4"}};
        // Reports each list on its own, also for rows that can't be withdrawn. A short list is
        // caught first, so reading entries 2 and 3 stays within bounds.
        for (auto [info, col] : infos) {
            if (info->size() < 4) {
                c.At(
                    i, col,
                    fmt::format("{} numbers; a gain range needs four (from, to, least gain, most gain)", info->size()));
            } else if ((*info)[2] < 0 || (*info)[3] < 0) {
                c.At(i, col, "a gain below 0");
            }
        }
        // Full coverage from 0 to 100 is asked only of rows that can be paid out. The error is
        // placed on SchduleInfo1, though the gap may come from any of the four lists.
        if (row.IsTrueWithdraw == 1)
            if (auto gap = UncoveredProgress(row))
                c.At(i, "SchduleInfo1",
                     fmt::format("no gain range covers progress {}; the bar would stop there", FloatText(*gap)));
    }
    for (int s = 1; s <= kPinMoneySlots; ++s) {
        auto it = bySlot.find(s);
        if (it == bySlot.end()) {
            c.Whole("CashType", fmt::format("slot {} has no row; every slot needs one", s));
            // Without a row there is no last row to test, and back() on a missing entry would be
            // invalid.
            continue;
        }
        // Paid rows are skipped; a slot whose rows can all be paid would be left empty.
        size_t last = it->second.back();
        // The last row is the one with the highest ID, not the lowest in the sheet. If slot 2 has
        // IDs 3 and 12, ID 12 must have IsTrueWithdraw other than 1.
        if (c.rows()[last].IsTrueWithdraw == 1)
            c.At(last, "IsTrueWithdraw",
                 fmt::format("the last row of slot {} must not be withdrawable (set it to 0) so the slot always has an "
                             "unpaid row",
                             s));
    }
}

void CheckPinMoneyConfig(const TableStore& store, LoadResult& r) {
    Check<PinMoneyConfig> c(store, r);
    // The pair has to be unique, while QuotaId or levels alone may repeat: (2, 5) and (2, 6) are
    // fine, a second (2, 5) is reported. The id column isn't checked here.
    std::map<std::pair<int, int>, size_t> seen;
    for (size_t i = 0; i < c.rows().size(); ++i) {
        const auto& row = c.rows()[i];
        auto [it, fresh] = seen.emplace(std::pair{row.QuotaId, row.levels}, i);
        if (!fresh)
            c.At(i, "levels",
                 fmt::format("levels {} of QuotaId {} repeated (first in row {})", row.levels, row.QuotaId,
                             c.RowOf(it->second)));
        if (row.min_a > row.max_a)
            c.At(i, "min_a", fmt::format("{} is above max_a {}", FloatText(row.min_a), FloatText(row.max_a)));
    }
}

}  // namespace

// Runs each check even when earlier ones found errors, and reports only by appending to
// result.errors. CheckProgressSteps must stay ahead of CheckLines, which needs its line numbers;
// otherwise the order only decides which errors come first and fit under the limit.
void ValidateTables(const TableStore& store, LoadResult& result) {
    CheckDayTasks(store, result);
    CheckBands(store, result);
    auto lines = CheckProgressSteps(store, result);
    CheckNewPeople(store, result);
    CheckOnline(store, result);
    CheckPinMoneyConfig(store, result);
    CheckPinMoney(store, result);
    CheckLines(store, lines, result);
}

}  // namespace pb::config
