/*
 * Ties each row struct to its sheet name and to a list of columns, each a name with a pointer to
 * the member it fills. Generic code asks Schema<T> for the columns of one table, or uses
 * ForEachTable to visit the tables in the order of AllTables. A new table needs a row struct, a
 * Schema specialization and an entry in AllTables. The first column of each list must be an int,
 * because KeyOf reads it as the row's key.
 */
#pragma once
// Column lists of the nine tables: sheet name, column names in sheet order, and the row field
// each column fills. The loader, the validator, the CSV tools and the workbook writer all walk
// these lists, so a column is named in one place only.
#include <array>
#include <span>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "config/ConfigRows.h"

namespace pb::config {

// One column of table T. The variant's active alternative tells the reader which type to parse, so
// a field of another type needs a new alternative here and a case wherever the variant is visited.
template <class T>
struct Column {
    std::string_view name;
    std::variant<int T::*, float T::*, std::string T::*, std::vector<float> T::*> member;
};

// Declared without a body, so using a type that has no specialization fails to compile.
template <class T>
struct Schema;

// Turns the field into both the column name and the member pointer, so the two can't drift apart:
// PB_COL(HbConfig, Min_a) gives the name "Min_a" and &HbConfig::Min_a.
#define PB_COL(T, f) \
    Column<T> { #f, &T::f }

template <>
struct Schema<DayTaskConfig> {
    static constexpr std::string_view sheet = "DayTaskConfig";
    static std::span<const Column<DayTaskConfig>> Columns() {
        // Built on the first call and kept for the whole run, which is why returning a span over
        // it is valid. The array size must match the entries: too many won't compile, but too few
        // leave trailing columns with an empty name and a null member pointer.
        static const std::array<Column<DayTaskConfig>, 5> c{
            PB_COL(DayTaskConfig, Id), PB_COL(DayTaskConfig, AwardType), PB_COL(DayTaskConfig, Describe),
            PB_COL(DayTaskConfig, TargetNum), PB_COL(DayTaskConfig, AwardNum)};
        return c;
    }
};

template <>
struct Schema<DayTaskValues> {
    static constexpr std::string_view sheet = "DayTaskValues";
    static std::span<const Column<DayTaskValues>> Columns() {
        static const std::array<Column<DayTaskValues>, 13> c{
            PB_COL(DayTaskValues, Id),         PB_COL(DayTaskValues, Min_a),   PB_COL(DayTaskValues, Max_a),
            PB_COL(DayTaskValues, Sign),       PB_COL(DayTaskValues, Vedio),   PB_COL(DayTaskValues, PassLevel),
            PB_COL(DayTaskValues, OnLine),     PB_COL(DayTaskValues, QuickHB), PB_COL(DayTaskValues, PassLevelHB),
            PB_COL(DayTaskValues, LevelHb),    PB_COL(DayTaskValues, Turn),    PB_COL(DayTaskValues, Challenge),
            PB_COL(DayTaskValues, GoodChlange)};
        return c;
    }
};

template <>
struct Schema<HbConfig> {
    static constexpr std::string_view sheet = "HbConfig";
    static std::span<const Column<HbConfig>> Columns() {
        static const std::array<Column<HbConfig>, 5> c{PB_COL(HbConfig, Id), PB_COL(HbConfig, Min_a),
                                                       PB_COL(HbConfig, Max_a), PB_COL(HbConfig, Min_b),
                                                       PB_COL(HbConfig, Max_b)};
        return c;
    }
};

template <>
struct Schema<HbFillConfig> {
    static constexpr std::string_view sheet = "HbFillConfig";
    static std::span<const Column<HbFillConfig>> Columns() {
        // The key is id, the first column. The validator groups these rows by linesId and levels
        // instead.
        static const std::array<Column<HbFillConfig>, 8> c{
            PB_COL(HbFillConfig, id),           PB_COL(HbFillConfig, linesId), PB_COL(HbFillConfig, levels),
            PB_COL(HbFillConfig, progressAlue), PB_COL(HbFillConfig, min_a),   PB_COL(HbFillConfig, max_a),
            PB_COL(HbFillConfig, min_b),        PB_COL(HbFillConfig, max_b)};
        return c;
    }
};

template <>
struct Schema<NewPeopleConfig> {
    static constexpr std::string_view sheet = "NewPeopleConfig";
    static std::span<const Column<NewPeopleConfig>> Columns() {
        static const std::array<Column<NewPeopleConfig>, 7> c{
            PB_COL(NewPeopleConfig, Id),           PB_COL(NewPeopleConfig, Days),
            PB_COL(NewPeopleConfig, AwardType),    PB_COL(NewPeopleConfig, Describe),
            PB_COL(NewPeopleConfig, TargetNum),    PB_COL(NewPeopleConfig, AwardNum),
            PB_COL(NewPeopleConfig, AwardMoneyNum)};
        return c;
    }
};

template <>
struct Schema<OnlineConfig> {
    static constexpr std::string_view sheet = "OnlineConfig";
    static std::span<const Column<OnlineConfig>> Columns() {
        static const std::array<Column<OnlineConfig>, 4> c{PB_COL(OnlineConfig, Id), PB_COL(OnlineConfig, duration),
                                                           PB_COL(OnlineConfig, reward),
                                                           PB_COL(OnlineConfig, videoReward)};
        return c;
    }
};

template <>
struct Schema<PinMoneyConfig> {
    static constexpr std::string_view sheet = "PinMoneyConfig";
    static std::span<const Column<PinMoneyConfig>> Columns() {
        static const std::array<Column<PinMoneyConfig>, 8> c{
            PB_COL(PinMoneyConfig, id),     PB_COL(PinMoneyConfig, CashMoney),    PB_COL(PinMoneyConfig, QuotaId),
            PB_COL(PinMoneyConfig, levels), PB_COL(PinMoneyConfig, progressAlue), PB_COL(PinMoneyConfig, min_a),
            PB_COL(PinMoneyConfig, max_a),  PB_COL(PinMoneyConfig, withDrawKey)};
        return c;
    }
};

template <>
struct Schema<PinMoneyKey> {
    static constexpr std::string_view sheet = "PinMoneyKey";
    static std::span<const Column<PinMoneyKey>> Columns() {
        // The only table with list columns; the last four entries select the vector<float>
        // alternative of Column::member.
        static const std::array<Column<PinMoneyKey>, 9> c{
            PB_COL(PinMoneyKey, ID),           PB_COL(PinMoneyKey, CashType),
            PB_COL(PinMoneyKey, Withdraw),     PB_COL(PinMoneyKey, IsTrueWithdraw),
            PB_COL(PinMoneyKey, Key),          PB_COL(PinMoneyKey, SchduleInfo1),
            PB_COL(PinMoneyKey, SchduleInfo2), PB_COL(PinMoneyKey, SchduleInfo3),
            PB_COL(PinMoneyKey, SchduleInfo4)};
        return c;
    }
};

template <>
struct Schema<UnlockLevelConfig> {
    static constexpr std::string_view sheet = "UnlockLevelConfig";
    static std::span<const Column<UnlockLevelConfig>> Columns() {
        // This table has no id column, so linesId comes first and acts as the key.
        static const std::array<Column<UnlockLevelConfig>, 7> c{
            PB_COL(UnlockLevelConfig, linesId),         PB_COL(UnlockLevelConfig, fillNum),
            PB_COL(UnlockLevelConfig, conditionsLevel), PB_COL(UnlockLevelConfig, isUnlock),
            PB_COL(UnlockLevelConfig, describe_b),      PB_COL(UnlockLevelConfig, isTrue),
            PB_COL(UnlockLevelConfig, withDrawKey)};
        return c;
    }
};

#undef PB_COL

// The nine tables in workbook order (the order of the sheets in "配置").
using AllTables = std::tuple<DayTaskConfig, DayTaskValues, HbConfig, HbFillConfig, NewPeopleConfig, OnlineConfig,
                             PinMoneyConfig, PinMoneyKey, UnlockLevelConfig>;
// Follows from the tuple, so adding a table to AllTables also widens the ForEachTable walk.
inline constexpr size_t kTableCount = std::tuple_size_v<AllTables>;

// Finds the position of T in a tuple at compile time.
template <class T, class Tuple>
struct IndexOf;
template <class T, class... Ts>
struct IndexOf<T, std::tuple<Ts...>> {
    static constexpr size_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        // Stops at the first match, so HbConfig gives 2 in AllTables.
        for (size_t i = 0; i < sizeof...(Ts); ++i)
            if (same[i]) return i;
        // A type that isn't in the tuple gets the tuple's size, one past the last valid index, and
        // not a compile error.
        return sizeof...(Ts);
    }();
};
template <class T>
inline constexpr size_t kTableIndex = IndexOf<T, AllTables>::value;

// Calls f.template operator()<T>() for each table in workbook order.
template <class F>
void ForEachTable(F&& f) {
    // The comma fold runs the calls strictly left to right, which is what guarantees workbook
    // order. The callable needs a templated operator() that takes no arguments, such as a lambda
    // written []<class T>() { ... }.
    [&]<size_t... I>(std::index_sequence<I...>) { (f.template operator()<std::tuple_element_t<I, AllTables>>(), ...); }
    (std::make_index_sequence<kTableCount>{});
}

// The key of a row: its first column.
template <class T>
int KeyOf(const T& row) {
    // std::get throws bad_variant_access if the first column is not an int member, so keep an int
    // column at the front of each Schema list.
    return row.*std::get<int T::*>(Schema<T>::Columns()[0].member);
}

}  // namespace pb::config
