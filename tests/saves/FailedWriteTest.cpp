// A write that the disk refuses (full, or past the process's file-size limit) is a failed write:
// the process goes on, the file as it was stays, the change stays unsaved and is tried again a
// little later, and the log says so without a line per try.
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/CoreFixture.h"
#include "core/SaveFile.h"
#include "platform/Paths.h"
#include "platform/Stores.h"

namespace {
int ErrorLines() {
    int n = 0;
    for (const auto& l : pb::log::Captured()) n += l.level >= pb::log::Level::Error;
    return n;
}
}  // namespace

// The game itself under `ulimit -f`: the record (about 11 kB) no longer fits in a file.
TEST_F(CoreTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
    Start();
    GameData::Instance().AddSkipPaper(3);
    ASSERT_TRUE(GameData::Instance().Flush());
    const std::string before = ReadSave();
    ASSERT_GT(before.size(), 1024u);
    const std::string log = (dir_.path() / "game.log").string();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit small{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);  // as a process started from a shell has it
        std::string data = dir_.path().string();
        ::execl(PAINTBOT_GAME_EXE, PAINTBOT_GAME_EXE, "--headless", "--frames", "300", "--data-dir", data.c_str(),
                "--log", log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadSave(), before) << "the file as it was stays";
    std::string text = pb::fs::ReadFile(log).data;
    EXPECT_NE(text.find("File too large"), std::string::npos) << text;
    // Retried once a second for five seconds and at quit: a few lines, not one per try.
    size_t lines = 0;
    for (size_t at = text.find("persistentInfo.json: File too large"); at != std::string::npos;
         at = text.find("persistentInfo.json: File too large", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 3u);
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file left";
}

TEST_F(CoreTest, AFullDiskOrSizeLimitKeepsTheFileAndRetriesLater) {
    for (int err : {ENOSPC, EFBIG}) {
        SCOPED_TRACE(std::strerror(err));
        SetUp();
        pb::paths::SetDataDir(dir_.path());
        auto& p = Start();
        ASSERT_TRUE(GameData::Instance().Flush());
        auto& sd = StaticData::Instance();
        const std::string before = ReadSave();
        pb::SaveStore::Save("UmengSave.dat", {{"umengKey", {{"a", 1}}}});

        pb::fs::FailWritesForTests(err, 1000000);
        GameData::Instance().AddHB(1.5f);
        pb::SaveStore::SaveLater("UmengSave.dat", {{"umengKey", {{"a", 2}}}});
        // Frames of 1/60 s for three seconds while the disk refuses everything.
        double t = 100;
        pb::log::ClearCaptured();
        int tries = 0;
        for (int f = 0; f < 180; ++f, t += 1.0 / 60) {
            auto w = pb::fs::WriteCount();
            sd.FlushDue(t);
            pb::SaveStore::FlushPending(t);
            tries += pb::fs::WriteCount() == w;
        }
        EXPECT_EQ(ReadSave(), before) << "the file as it was stays";
        EXPECT_EQ(pb::SaveStore::Load("UmengSave.dat").value()["umengKey"]["a"], 2) << "the store's value waits";
        EXPECT_TRUE(sd.Dirty());
        EXPECT_TRUE(pb::SaveStore::HasPending());
        EXPECT_LE(ErrorLines(), 6) << "two files failing for three seconds";
        EXPECT_GE(ErrorLines(), 2) << "each file's failure is logged";
        EXPECT_TRUE(pb::log::Contains(std::strerror(err), pb::log::Level::Error));
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file left";

        // Space again: the next try, a second after the last, writes both.
        pb::fs::FailWritesForTests(0, 0);
        sd.FlushDue(t);
        pb::SaveStore::FlushPending(t);
        t += 1.0;
        EXPECT_TRUE(sd.FlushDue(t));
        pb::SaveStore::FlushPending(t);
        EXPECT_FALSE(sd.Dirty());
        EXPECT_FALSE(pb::SaveStore::HasPending());
        EXPECT_EQ(savefile::Parse(ReadSave()).record.hB, p.hB);
        auto disk = nlohmann::json::parse(pb::fs::ReadFile(dir_.path() / "store" / "UmengSave.dat.json").data);
        EXPECT_EQ(disk["umengKey"]["a"], 2);
        EXPECT_TRUE(pb::log::Contains("written again after"));
        pb::SaveStore::ResetPending();
    }
}
