// The crash suite: a save-heavy run of the game's code is killed with SIGKILL at random moments
// and restarted on the same data folder. After every kill the player record, every store record
// and the settings must parse and hold the state of the last completed save or of the save that
// was under way, never a torn, empty or mixed file; and the next start must read exactly that.
//
// PAINTBOT_CRASH_KILLS (default 24), PAINTBOT_CRASH_SEED and PAINTBOT_CRASH_REPORT (a Markdown
// summary is written there) let scripts/crash-suite.sh run the long form with the same code.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/SaveFile.h"
#include "host/UmengUtill.h"
#include "host/WeChatContral.h"
#include "platform/FileIO.h"
#include "platform/Stores.h"
#include "proof/ChildRun.h"
#include "proof/CrashProtocol.h"
#include "support/TempDir.h"
#include "time/CountDown.h"
#include "time/ReckonTime.h"
#include "time/SignIn.h"

namespace {

namespace fs = std::filesystem;
using crashproto::Seqs;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// An unset or empty variable gives the default, so an exported but empty PAINTBOT_CRASH_KILLS
// still means 24 kills. Text without a leading number reads as 0 through strtol.
long EnvLong(const char* name, long def) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : def;
}

// What the child has said so far: the last completed step and the record texts it may have left.
struct Ledger {
    // Carried across runs. The child of a new run is started with --next completed + 1, so the
    // first step it plans must be this number plus one.
    long completed = 0;
    std::vector<std::string> completedPlans;  // the record as the completed step wrote it
    // Several texts can gather here. A run killed inside step 5 leaves its text, and the next run
    // plans step 5 again with another seed and so possibly other amounts. If that run dies before
    // its flush, the disk still holds the older text, so both must stay valid until a SAVED clears
    // the list.
    std::vector<std::string> nextPlans;       // the record as a step under way would write it

    // Feeds one run's lines; false with the reason when the child broke its own order.
    bool Feed(const std::vector<std::string>& lines, std::string& why) {
        // Local to one run, so a SAVED line counts only when the same run planned that step; a
        // plan left by an earlier killed run does not vouch for it.
        std::map<long, std::string> plansOfRun;
        for (const auto& l : lines) {
            if (l.rfind("CRASH ", 0) != 0) continue;
            if (l.rfind("CRASH FAILED", 0) == 0) {
                why = l;
                return false;
            }
            if (l.rfind("CRASH PLAN ", 0) == 0) {
                char* end = nullptr;
                // In "CRASH PLAN 7 {...}" the number starts at offset 11 and strtol leaves end on
                // the space after the 7. The rest of the line is the record's text, which Inspect
                // compares with the file byte for byte.
                long n = std::strtol(l.c_str() + 11, &end, 10);
                std::string text = end && *end == ' ' ? std::string(end + 1) : std::string();
                // completed moves only on SAVED, so a run can be one step ahead at most: with
                // completed at 6, PLAN 7 is taken, while PLAN 8 before SAVED 7 is refused.
                if (n != completed + 1) {
                    // The line carries the whole record, so the message keeps just its beginning.
                    why = "a step planned out of order: " + l.substr(0, 40);
                    return false;
                }
                nextPlans.push_back(text);
                plansOfRun[n] = text;
            } else if (l.rfind("CRASH SAVED ", 0) == 0) {
                long n = std::strtol(l.c_str() + 12, nullptr, 10);
                if (n != completed + 1 || !plansOfRun.count(n)) {
                    why = "a save reported out of order: " + l;
                    return false;
                }
                // From here on this step's text is the only valid one for the record. Older plans
                // are dropped, because finding one of them on disk would now mean that a completed
                // save was lost.
                completed = n;
                completedPlans = {plansOfRun[n]};
                nextPlans.clear();
            }
        }
        return true;
    }
    // With completed at 6, a 6 is fine and a 5 is a lost save. A 7 is accepted once PLAN 7 was
    // seen, because the child prints the plan before it writes any file and may die after the last
    // write but before SAVED 7.
    bool Allowed(long v) const { return v == completed || (v == completed + 1 && !nextPlans.empty()); }
};

// Ties a store's id, which names its file, to a reader that gets the step back out of the JSON. A
// reader returns 0 for a well-formed record that carries no step yet, so a first start is told
// apart from a damaged file.
struct StoreFile {
    const char* id;
    long (*seq)(const json&);  // -1 when the record does not have the expected shape
};

// Only a JSON integer counts: 7 gives 7, while 7.0 or "7" gives -1 like a damaged record.
long Int(const json& j) { return j.is_number_integer() ? j.get<long>() : -1; }

// The order must match the slots array in Inspect, which pairs the two by index. A row moved here
// alone would put its step into another store's field.
const StoreFile kStores[] = {
    {UmengUtill::kStoreId,
     [](const json& j) -> long {
         if (!j.is_object() || !j.contains("umengKey") || !j["umengKey"].is_object()) return -1;
         return j["umengKey"].contains(crashproto::kUmengKey) ? Int(j["umengKey"][crashproto::kUmengKey]) : 0;
     }},
    {ReckonTime::DataKey,
     [](const json& j) -> long { return j.is_object() && j.contains("Seconds") ? Int(j["Seconds"]) : -1; }},
    {CountDownMgr::mLocalKey,
     [](const json& j) -> long {
         // The child sets the AttackFull entry, which is read here under the key "0". An object
         // without that key is a whole record that no step has touched yet.
         if (!j.is_object()) return -1;
         if (!j.contains("0")) return 0;
         return j["0"].is_object() && j["0"].contains("AllSeconds") ? Int(j["0"]["AllSeconds"]) : -1;
     }},
    {"DGZ_IIRJAHG_POWG_SigninInfo",
     [](const json& j) -> long {
         if (!j.is_object() || !j.contains("IsSetedStartTime") || !j["IsSetedStartTime"].is_boolean()) return -1;
         // The flag decides first: while it is false, StartTime is not looked at and the step is
         // 0. With it set, step 31 is stored as 1 February 2000, and SigninSeq takes 1 January off
         // again to get 31.
         if (!j["IsSetedStartTime"].get<bool>()) return 0;
         auto t = j.contains("StartTime") && j["StartTime"].is_string()
                      ? pb::DateTime::Parse(j["StartTime"].get<std::string>())
                      : std::nullopt;
         return t ? crashproto::SigninSeq(true, *t) : -1;
     }},
    {WeChatContral::kStoreId,
     [](const json& j) -> long {
         // A name such as "player12" gives 12. A string without that prefix gives 0 and not -1, so
         // it passes as a record without a step.
         return j.is_object() && j.contains("name") && j["name"].is_string()
                    ? crashproto::WechatSeq(j["name"].get<std::string>())
                    : -1;
     }},
};

// A file that is missing or does not parse keeps its 0 in found.
struct Inspection {
    Seqs found;
    std::vector<std::string> problems;
    // Counted but not listed as a problem, since a kill in the middle of a write may leave such a
    // file behind.
    int tmpFiles = 0;
};

// Reads every file the run writes, as the disk holds it after the kill.
Inspection Inspect(const fs::path& dir, const Ledger& ledger) {
    Inspection r;
    auto problem = [&](const std::string& p) { r.problems.push_back(p); };
    // Before the first completed step a missing file is normal, as the kill may have come before
    // it was ever written. Afterwards it is a problem, because a step writes every one of these
    // files before it reports SAVED.
    bool nothingYet = ledger.completed == 0;

    // The player record: one line of JSON, exactly as the completed or the running step wrote it.
    auto rec = pb::fs::ReadFile(dir / "persistentInfo.json");
    if (rec.status == pb::fs::ReadStatus::Missing) {
        if (!nothingYet) problem("persistentInfo.json is missing");
    } else if (!rec.ok()) {
        problem("persistentInfo.json cannot be read: " + rec.error);
    } else if (rec.data.empty() || rec.data.back() != '\n' || rec.data.find('\n') != rec.data.size() - 1) {
        // One search covers several faults: the first newline must also be the last byte, so an
        // empty file, a cut tail and two texts run together all end up here.
        problem("persistentInfo.json is not one whole line (" + std::to_string(rec.data.size()) + " bytes)");
    } else {
        // The PLAN line carries the text without the file's final newline, so it has to come off
        // before the two can be equal.
        std::string text = rec.data.substr(0, rec.data.size() - 1);
        auto parsed = savefile::Parse(text);
        if (parsed.status != savefile::ParseStatus::Ok || !parsed.fieldErrors.empty()) {
            problem("persistentInfo.json does not parse: " + parsed.error);
        } else {
            // Noted even when the text turns out to be unknown below, so that the next start is
            // compared with what the disk really holds.
            r.found.record = parsed.record.timeNum;
            // The step number alone would not do: a record mixed from two steps could carry a
            // valid timeNum beside the other step's amounts. The whole text has to match one of
            // the plans.
            bool known = false;
            for (const auto* list : {&ledger.completedPlans, &ledger.nextPlans})
                for (const auto& p : *list) known = known || p == text;
            // Once a step is completed this exception is closed, and a record back at step 0 is
            // reported as unknown.
            if (nothingYet && parsed.record.timeNum == 0) known = true;  // the fresh record of the first start
            if (!known)
                problem("persistentInfo.json holds step " + std::to_string(parsed.record.timeNum) +
                        " but not as that step wrote it (last completed " + std::to_string(ledger.completed) + ")");
        }
    }

    long* slots[] = {&r.found.umeng, &r.found.reckon, &r.found.countdown, &r.found.signin, &r.found.wechat};
    for (size_t i = 0; i < std::size(kStores); ++i) {
        auto path = dir / "store" / pb::SaveStore::FileName(kStores[i].id);
        auto f = pb::fs::ReadFile(path);
        std::string name = "store/" + path.filename().string();
        if (f.status == pb::fs::ReadStatus::Missing) {
            if (!nothingYet) problem(name + " is missing");
            continue;
        }
        if (!f.ok() || f.data.empty()) {
            problem(name + " is empty or unreadable");
            continue;
        }
        // Parsing without exceptions turns broken text into a discarded value, which becomes -1 on
        // the next line. A torn file and a whole JSON document of the wrong shape are thus
        // reported alike.
        auto j = json::parse(f.data, nullptr, false);
        long v = j.is_discarded() ? -1 : kStores[i].seq(j);
        if (v < 0) {
            problem(name + " does not parse as its record (" + std::to_string(f.data.size()) + " bytes)");
            continue;
        }
        *slots[i] = v;
        if (!ledger.Allowed(v))
            problem(name + " holds step " + std::to_string(v) + ", last completed " + std::to_string(ledger.completed));
    }

    auto st = pb::fs::ReadFile(dir / "settings.json");
    if (st.status == pb::fs::ReadStatus::Missing) {
        if (!nothingYet) problem("settings.json is missing");
    } else {
        // An empty file needs no branch of its own: empty text is not JSON, so the value is
        // discarded and v stays -1.
        auto j = json::parse(st.data, nullptr, false);
        long v = -1;
        if (!j.is_discarded() && j.is_object()) {
            v = 0;
            if (j.contains(crashproto::kSettingsKey)) {
                const auto& e = j[crashproto::kSettingsKey];
                // The integer sits in the entry's "i" member. A key that is there without it is a
                // damaged entry and gives -1, while a missing key leaves the 0 of a run that has
                // saved no step.
                v = e.is_object() && e.contains("i") ? Int(e["i"]) : -1;
            }
        }
        if (v < 0) problem("settings.json does not parse (" + std::to_string(st.data.size()) + " bytes)");
        else {
            r.found.settings = v;
            if (!ledger.Allowed(v))
                problem("settings.json holds step " + std::to_string(v) + ", last completed " +
                        std::to_string(ledger.completed));
        }
    }

    // The constructor and increment both take the error code, so a failing walk ends instead of
    // throwing out of the test.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string n = it->path().filename().string();
        // A kill must not lead to a file under one of these names, so the run fails on finding one
        // even when every current file parses.
        if (n.find(".corrupt") != std::string::npos || n.rfind("persistentInfo.json.v", 0) == 0)
            problem("a file was kept aside: " + n);
        if (n.find(".tmp") != std::string::npos) ++r.tmpFiles;
    }
    return r;
}

// Gives nothing when the child died before it had loaded its files, or when the line does not
// yield all seven numbers.
std::optional<Seqs> LoadedLine(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        if (l.rfind("CRASH LOADED ", 0) == 0) return Seqs::FromText(l.substr(13));
    return std::nullopt;
}

// Where in its life the child was when it died.
std::string Phase(const std::vector<std::string>& lines) {
    bool loaded = false;
    long planned = 0, saved = 0;
    for (const auto& l : lines) {
        if (l.rfind("CRASH LOADED", 0) == 0) loaded = true;
        if (l.rfind("CRASH PLAN ", 0) == 0) planned = std::strtol(l.c_str() + 11, nullptr, 10);
        if (l.rfind("CRASH SAVED ", 0) == 0) saved = std::strtol(l.c_str() + 12, nullptr, 10);
    }
    if (!loaded) return "start-up";
    if (planned == 0) return "loaded, no step begun";
    // PLAN 8 after SAVED 7 is inside a step's saves; PLAN 7 with SAVED 7 is between steps. Without
    // any SAVED line, saved is 0, so a run's first planned step counts as inside.
    return planned > saved ? "inside a step's saves" : "between steps";
}

}  // namespace

// A round starts the child on the shared folder, kills it, feeds its lines to the ledger and then
// inspects the disk, in that order, because the lines decide which steps are acceptable. What was
// found is kept for the next round, whose LOADED line must equal it. A last run without a kill
// shows that the folder still works.
TEST(CrashSuite, KillsAtRandomMomentsNeverLeaveATornOrLostFile) {
    const long kills = EnvLong("PAINTBOT_CRASH_KILLS", 24);
    const long seed = EnvLong("PAINTBOT_CRASH_SEED", 20260301);
    const char* report = std::getenv("PAINTBOT_CRASH_REPORT");
    testing_support::TempDir dir;
    const std::string child = PAINTBOT_CRASH_CHILD_EXE;
    // Kept beside the data folder, not in it, so that the walk in Inspect does not come across it.
    const std::string errFile = (dir.path().parent_path() / (dir.path().filename().string() + ".stderr")).string();
    // The seed fixes the waits that are drawn, not the point the child has reached when a wait
    // ends; that depends on the machine's speed.
    std::mt19937_64 rng(static_cast<uint64_t>(seed));
    std::uniform_int_distribution<int> mode(0, 4), fromSpawn(0, 400), afterLoad(0, 150);

    Ledger ledger;
    std::optional<Seqs> onDisk;  // what the last inspection found, which the next start must read
    std::map<std::string, int> phases;
    std::vector<std::string> failures;
    int maxTmp = 0, loadChecks = 0;
    long maxSteps = 0;
    auto t0 = Clock::now();

    auto checkLoaded = [&](const std::vector<std::string>& lines, long run) {
        auto loaded = LoadedLine(lines);
        // A kill during start-up leaves no LOADED line, and the first run has no earlier
        // inspection to match. Neither counts as a check, and the test later asks for at least
        // one.
        if (!loaded || !onDisk) return;
        ++loadChecks;
        if (!(*loaded == *onDisk))
            failures.push_back("run " + std::to_string(run) + " read " + loaded->Text() + " but the disk held " +
                               onDisk->Text());
    };

    // The count is looked at between rounds, so one bad round can push it past 5 before the loop
    // ends.
    for (long k = 0; k < kills && failures.size() < 5; ++k) {
        proof::ChildRun c;
        // The numbering comes from the ledger, not from the disk: a step that reached the disk but
        // was killed before its SAVED line is done again under the same number.
        ASSERT_TRUE(c.Start({child, "--data-dir", dir.path().string(), "--next", std::to_string(ledger.completed + 1),
                             "--seed", std::to_string(seed + k)},
                            errFile));
        // One draw in five kills 0 to 400 ms after the spawn. The others wait for the LOADED line
        // and then up to 150 ms more, which puts them past start-up.
        if (mode(rng) == 0) {
            // Anywhere from the first instruction on, start-up included.
            c.ReadUntil(c.StartedAt() + std::chrono::milliseconds(fromSpawn(rng)));
        } else {
            if (!c.ReadUntil(Clock::now() + std::chrono::seconds(30), "CRASH LOADED")) {
                c.KillAndDrain();
                // The loop ends here without inspecting the folder; the last run below still
                // follows.
                failures.push_back("run " + std::to_string(k) + " did not start within 30 s");
                break;
            }
            c.ReadUntil(Clock::now() + std::chrono::milliseconds(afterLoad(rng)));
        }
        // Lines written just before death may still sit in the pipe. A PLAN or SAVED missed there
        // would make a valid file look wrong.
        c.KillAndDrain();
        // Must come before onDisk is replaced below: this start read what the previous round's
        // inspection found.
        checkLoaded(c.Lines(), k);
        long before = ledger.completed;
        std::string why;
        if (!ledger.Feed(c.Lines(), why)) failures.push_back("run " + std::to_string(k) + ": " + why);
        maxSteps = std::max(maxSteps, ledger.completed - before);
        phases[Phase(c.Lines())]++;
        auto in = Inspect(dir.path(), ledger);
        for (const auto& p : in.problems) failures.push_back("after kill " + std::to_string(k) + ": " + p);
        maxTmp = std::max(maxTmp, in.tmpFiles);
        onDisk = in.found;
    }
    // Each start removes what earlier killed runs left, so only the last kill's unfinished
    // writes (one per file a step writes) can be there at once.
    EXPECT_LE(maxTmp, 8) << "unfinished writes pile up across restarts";

    // A last run ends normally and must read what the kills left.
    proof::ChildRun last;
    ASSERT_TRUE(last.Start(
        {child, "--data-dir", dir.path().string(), "--next", std::to_string(ledger.completed + 1), "--steps", "2"},
        errFile));
    // With --steps 2 the child returns 0 by itself after its second SAVED line, while its FAILED
    // exits return another code.
    auto code = last.WaitExit(std::chrono::seconds(60));
    EXPECT_EQ(code, std::optional<int>(0));
    checkLoaded(last.Lines(), kills);
    std::string why;
    if (!ledger.Feed(last.Lines(), why)) failures.push_back("last run: " + why);
    // After a clean end no plan is open, so Inspect accepts the last completed step and nothing
    // newer.
    auto in = Inspect(dir.path(), ledger);
    for (const auto& p : in.problems) failures.push_back("after the last run: " + p);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

    // ADD_FAILURE does not leave the test, so the report and the printed summary still come out
    // when there are problems.
    for (const auto& f : failures) ADD_FAILURE() << f;
    EXPECT_GE(loadChecks, 1);
    EXPECT_GT(ledger.completed, 0) << "no step was ever completed; the kills came too early to test anything";

    if (report) {
        std::ofstream md(report);
        md << "| kills | seed | steps completed | checks of the next start | problems | most stray temporary files | "
              "time |\n"
           << "|---|---|---|---|---|---|---|\n"
           << "| " << kills << " | " << seed << " | " << ledger.completed << " | " << loadChecks << " | "
           << failures.size() << " | " << maxTmp << " | " << fmt::format("{:.1f} s", seconds) << " |\n\n"
           << "Where the kills landed:\n\n";
        for (const auto& [p, n] : phases) md << "- " << p << ": " << n << "\n";
        for (const auto& f : failures) md << "- problem: " << f << "\n";
    }
    std::printf(
        "crash suite: %ld kills, %ld steps completed, %d start checks, %zu problems, %d stray temporary files at most, "
        "%.1f s\n",
        kills, ledger.completed, loadChecks, failures.size(), maxTmp, seconds);
    for (const auto& [p, n] : phases) std::printf("  %s: %d\n", p.c_str(), n);
}
