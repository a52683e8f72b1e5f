// paintbot-tables: the designers' tool for the configuration workbook "配置".
//   check FILE          validate a workbook (or a CSV folder) and print a summary per sheet
//   dump FILE [SHEET]   print sheets as CSV, cell texts as stored
//   export FILE DIR     write one canonical CSV per table
//   build DIR FILE      make the workbook from the CSV folder (checked, then read back)
//   economy FILE        predicted payouts and earnings of the tables
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "WorkbookWriter.h"
#include "config/Csv.h"
#include "config/Economy.h"
#include "config/TableStore.h"
#include "config/Workbook.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

namespace stdfs = std::filesystem;
using namespace pb::config;

namespace {

void PrintErrors(const LoadResult& r) {
    for (const auto& e : r.errors) fmt::print(stderr, "error: {}\n", e.Text());
}

// Chooses the loader by what the path is: a folder is read as CSV files, anything else as a
// workbook. Without validation a workbook is read here and handed to LoadWorkbook with its check
// switched off, because the call to Load has no such switch.
LoadResult LoadAny(TableStore& store, const stdfs::path& from, bool validate = true) {
    if (stdfs::is_directory(from)) return store.LoadCsvFolder(from, validate);
    if (validate) return store.Load(from);
    pb::xlsx::Workbook book;
    std::string error;
    if (!pb::xlsx::ReadWorkbookFile(from, book, error)) {
        std::string prefix = from.string() + ": ";
        // The path is stored in the error entry itself, so a copy at the start of the message is
        // cut off to keep it from appearing twice.
        if (error.starts_with(prefix)) error.erase(0, prefix.size());
        return LoadResult{{{from.string(), {}, 0, {}, error}}};
    }
    return store.LoadWorkbook(book, from.string(), false);
}

// Works in two stages: the tables must load and validate, then IndexTables must accept them.
// Faults from either stage go to stderr with exit code 1, and the summary on stdout appears after
// both have passed.
int Check(const stdfs::path& file) {
    TableStore store;
    auto r = LoadAny(store, file);
    if (!r) {
        PrintErrors(r);
        fmt::print(stderr, "{}: {} fault(s); the game would refuse to start\n", file.string(), r.errors.size());
        return 1;
    }
    ConfigTables tables;
    if (auto ix = IndexTables(store, tables); !ix) {
        PrintErrors(ix);
        return 1;
    }
    fmt::print("{}: ok\n", file.string());
    ForEachTable([&]<class T>() {
        const auto& rows = store.GetList<T>();
        // Printed for a table without rows, where there is no smallest or largest key to
        // dereference.
        std::string keys = "-";
        if (!rows.empty()) {
            // Searches by key rather than taking the first and last row, so the row order does not
            // matter: keys 3, 1, 2 print as 1..3.
            auto [lo, hi] = std::minmax_element(rows.begin(), rows.end(),
                                                [](const T& a, const T& b) { return KeyOf(a) < KeyOf(b); });
            keys = fmt::format("{}..{}", KeyOf(*lo), KeyOf(*hi));
        }
        fmt::print("  {:<18} {:>3} rows  {} {}\n", Schema<T>::sheet, rows.size(), Schema<T>::Columns()[0].name, keys);
    });
    fmt::print("  withdrawal lines {}, bands {}, payouts {:.1f} yuan in all\n", tables.hbFillDic.size(),
               tables.hbDic.size(), [&] {
                   // Adds up fillNum over all entries of unlockDic for the total in this line.
                   double s = 0;
                   for (auto& [k, v] : tables.unlockDic) s += v.fillNum;
                   return s;
               }());
    return 0;
}

// Reads the workbook directly instead of through a TableStore, so sheets are printed without being
// matched to a table or validated. An empty only selects all sheets.
int Dump(const stdfs::path& file, const std::string& only) {
    pb::xlsx::Workbook book;
    std::string error;
    if (!pb::xlsx::ReadWorkbookFile(file, book, error)) {
        fmt::print(stderr, "error: {}\n", error);
        return 1;
    }
    bool found = false;
    for (const auto& s : book.sheets) {
        if (!only.empty() && s.name != only) continue;
        found = true;
        // The heading is left out for a single requested sheet, so that output is plain CSV.
        if (only.empty()) fmt::print("# {}\n", s.name);
        pb::csv::Records recs;
        uint32_t width = 0;
        for (const auto& r : s.rows)
            if (!r.cells.empty()) width = std::max(width, r.cells.back().col + 1);
        for (const auto& r : s.rows) {
            // All records get the sheet's full width; columns without a cell stay empty strings,
            // which keeps the later fields in their places.
            std::vector<std::string> rec(width);
            for (const auto& c : r.cells) rec[c.col] = c.text;
            recs.push_back(std::move(rec));
        }
        fmt::print("{}", pb::csv::Write(recs));
    }
    if (!found) {
        fmt::print(stderr, "error: {}: sheet {} missing\n", file.string(), only);
        return 1;
    }
    return 0;
}

// Loads without validation, so tables whose values check would refuse can still be written out as
// CSV. A load that fails for another reason ends the command before the folder is made.
int Export(const stdfs::path& file, const stdfs::path& dir) {
    TableStore store;
    auto r = LoadAny(store, file, false);
    if (!r) {
        PrintErrors(r);
        return 1;
    }
    if (!pb::fs::EnsureDir(dir)) return 1;
    bool ok = true;
    ForEachTable([&]<class T>() {
        auto path = dir / (std::string(Schema<T>::sheet) + ".csv");
        if (!pb::fs::WriteFileAtomic(path, pb::csv::Write(ToRecords(store.GetSheet<T>())))) {
            fmt::print(stderr, "error: {}: cannot be written\n", path.string());
            // Goes on with the other tables, so one run reports all files that cannot be written.
            ok = false;
        }
    });
    return ok ? 0 : 1;
}

// Goes from CSV folder to store to workbook, then loads the finished workbook into a second store
// and compares the two. Success is printed after the comparison has passed for all tables.
int Build(const stdfs::path& dir, const stdfs::path& file, bool inlineStrings) {
    if (!stdfs::is_directory(dir)) {
        fmt::print(stderr, "error: {}: not a folder\n", dir.string());
        return 1;
    }
    // A misspelt file name would otherwise leave its table missing without saying why.
    std::set<std::string> known;
    ForEachTable([&]<class T>() { known.insert(std::string(Schema<T>::sheet) + ".csv"); });
    for (const auto& e : stdfs::directory_iterator(dir))
        if (e.path().extension() == ".csv" && !known.count(e.path().filename().string())) {
            fmt::print(stderr, "error: {}: not one of the nine tables\n", e.path().string());
            return 1;
        }
    TableStore store;
    if (auto r = store.LoadCsvFolder(dir); !r) {
        PrintErrors(r);
        return 1;
    }
    std::string error;
    if (!pb::tables::WriteWorkbook(store, file, error, {inlineStrings})) {
        fmt::print(stderr, "error: {}\n", error);
        return 1;
    }
    TableStore back;
    // Uses the validating workbook loader, so the new file has to pass the same check as any other
    // workbook.
    if (auto r = back.Load(file); !r) {
        PrintErrors(r);
        return 1;
    }
    bool same = true;
    ForEachTable([&]<class T>() {
        // Compares the tables as CSV records, the form they came from, and names each sheet that
        // differs before giving up.
        if (ToRecords(back.GetSheet<T>()) != ToRecords(store.GetSheet<T>())) {
            fmt::print(stderr, "error: {}: sheet {} reads back different from its CSV\n", file.string(),
                       Schema<T>::sheet);
            same = false;
        }
    });
    if (!same) return 1;
    fmt::print("{}: written from {}\n", file.string(), dir.string());
    return 0;
}

// Needs validated and indexed tables, like Check, since the report is computed from the
// ConfigTables that IndexTables fills.
int Economy(const stdfs::path& file, int runs, bool everyLine) {
    TableStore store;
    if (auto r = LoadAny(store, file); !r) {
        PrintErrors(r);
        return 1;
    }
    ConfigTables tables;
    if (auto r = IndexTables(store, tables); !r) {
        PrintErrors(r);
        return 1;
    }
    fmt::print("{}", EconomyReport(tables, runs, everyLine));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    pb::log::Init({}, false);  // faults are printed here, not logged twice
    CLI::App app{"paintbot-tables: check, dump, export and build the configuration workbook"};
    app.require_subcommand(1);
    // Shared by several subcommands, which is fine because one run accepts exactly one of them.
    std::string file, dir, sheet;
    int runs = 400;
    bool inlineStrings = false;

    auto* check = app.add_subcommand("check", "validate a workbook or a CSV folder and print a summary per sheet");
    check->add_option("FILE", file, "workbook (.xlsx) or CSV folder")->required();
    auto* dump = app.add_subcommand("dump", "print sheets as CSV");
    dump->add_option("FILE", file, "workbook (.xlsx)")->required();
    dump->add_option("SHEET", sheet, "only this sheet");
    auto* exp = app.add_subcommand("export", "write one CSV per table");
    exp->add_option("FILE", file, "workbook (.xlsx)")->required();
    exp->add_option("DIR", dir, "output folder")->required();
    auto* build = app.add_subcommand("build", "write the workbook from a CSV folder");
    build->add_option("DIR", dir, "CSV folder")->required();
    build->add_option("FILE", file, "workbook to write")->required();
    build->add_flag("--inline-strings", inlineStrings, "inline strings instead of a shared-string table");
    auto* econ = app.add_subcommand("economy", "predicted payouts and earnings");
    econ->add_option("FILE", file, "workbook (.xlsx) or CSV folder")->required();
    bool everyLine = false;
    econ->add_flag("--every-line", everyLine, "levels to each withdrawal line, not a sample");
    econ->add_option("--runs", runs, "simulated players per style")->check(CLI::Range(10, 100000));

    // This macro returns from main when parsing fails or help was requested, so the code below
    // sees complete arguments.
    CLI11_PARSE(app, argc, argv);
    if (check->parsed()) return Check(file);
    if (dump->parsed()) return Dump(file, sheet);
    if (exp->parsed()) return Export(file, dir);
    if (build->parsed()) return Build(dir, file, inlineStrings);
    if (econ->parsed()) return Economy(file, runs, everyLine);
    return 1;
}
