// The installed game: `cmake --install` of this build tree into a temporary prefix, then the
// installed program runs headless and must find the assets under its own prefix, also after the
// prefix has been moved elsewhere.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// code stays -1 when the command could not be started or did not exit normally, for example when a
// signal ended it.
struct Ran {
    int code = -1;
    std::string out;
};

// Within single quotes the shell takes everything literally except the single quote itself. That
// one closes the quotes, is added escaped and opens them again, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command line bounded by `timeout`, standard error folded into the output.
Ran Shell(const std::string& cmd, int seconds) {
    Ran r;
    // The command is parsed by the shell, so a path with a space has to be quoted before it gets
    // here. An overrun ends with the exit code 124 of `timeout`, which a check for 0 catches.
    std::string line = "timeout " + std::to_string(seconds) + " " + cmd + " 2>&1";
    FILE* p = ::popen(line.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    int status = ::pclose(p);
    // pclose gives a wait status, not the exit code: on Linux an exit with 3 arrives as 768 and
    // has to be unpacked.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A file that cannot be opened gives an empty string, so a missing log or dump shows up as a
// failed expectation in the test that reads it.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The tree this test program was built in, when it is the complete debug tree it came from.
bool InstallableTree(std::string& why) {
    if (!PAINTBOT_INSTALL_CHECK) {
        why = "installs are checked in the debug build tree only";
        return false;
    }
    std::error_code ec;
    fs::path tree = fs::weakly_canonical(PAINTBOT_BINARY_DIR, ec);
    // Both paths are resolved the same way, so a symbolic link on the way to the build tree does
    // not make the program look as if it lay outside.
    fs::path self = fs::weakly_canonical(fs::read_symlink("/proc/self/exe", ec), ec);
    auto rel = self.lexically_relative(tree);
    // A program below the tree has a relative path such as tests/x, one outside it a path such as
    // ../other/x, so the first component settles the question.
    if (ec || rel.empty() || *rel.begin() == "..") {
        why = "this test program is not inside its build tree " + tree.string();
        return false;
    }
    // The first file is the script that `cmake --install` runs, the second the game it has to
    // copy.
    if (!fs::exists(tree / "cmake_install.cmake") || !fs::exists(tree / "app/paintbot/paintbot")) {
        why = "the build tree " + tree.string() + " is not built";
        return false;
    }
    return true;
}

// GoogleTest makes a new fixture object for each test, so every test that is not skipped installs
// into its own prefix and may move it without disturbing the others.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // Skipping here, like the failed assertion at the end of SetUp, also keeps the test body
        // from running, so no test works on a prefix that was not filled.
        if (!InstallableTree(why)) GTEST_SKIP() << why;
        prefix_ = tmp_.path() / "prefix";
        auto r = Shell(std::string(PAINTBOT_CMAKE_COMMAND) + " --install " + Quoted(PAINTBOT_BINARY_DIR) +
                           " --prefix " + Quoted(prefix_.string()),
                       180);
        ASSERT_EQ(r.code, 0) << r.out;
    }

    // Runs the installed game headless for a few frames with its own data folder and dump.
    Ran Game(const fs::path& prefix, const std::string& name, int frames = 30) {
        // The name separates the data folder and the dump of two games run in one test. LogOf and
        // DumpOf must be given the same name to find them.
        auto data = tmp_.path() / (name + "-data");
        return Shell(Quoted((prefix / "games/paintbot").string()) + " --headless --frames " + std::to_string(frames) +
                         " --data-dir " + Quoted(data.string()) + " --dump-state " +
                         Quoted((tmp_.path() / (name + ".json")).string()),
                     120);
    }
    std::string LogOf(const std::string& name) { return ReadText(tmp_.path() / (name + "-data") / "paintbot.log"); }
    nlohmann::json DumpOf(const std::string& name) {
        // Broken or missing text gives a discarded value instead of an exception, which the
        // is_object check in the test turns into a failure.
        return nlohmann::json::parse(ReadText(tmp_.path() / (name + ".json")), nullptr, false);
    }

    TempDir tmp_;
    fs::path prefix_;
};

}  // namespace

TEST_F(InstallTest, ThePrefixHoldsTheProgramsAndTheAssetsWithoutTheirSources) {
    for (const char* program : {"paintbot", "paintbot-time-server", "paintbot-levels", "paintbot-tables"})
        EXPECT_TRUE(fs::exists(prefix_ / "games" / program)) << program;
    auto assets = prefix_ / "share/paintbot/assets";
    EXPECT_TRUE(fs::exists(assets / "Level/Level1.json"));
    EXPECT_TRUE(fs::exists(assets / "config/配置.xlsx"));
    EXPECT_FALSE(fs::exists(assets / "config/src")) << "the workbook's CSV sources are not shipped";
}

TEST_F(InstallTest, TheInstalledGameRunsOnTheAssetsOfItsPrefixAlsoWhenMoved) {
    auto r = Game(prefix_, "first");
    ASSERT_EQ(r.code, 0) << r.out;
    // Taken before the move, because the last check needs the old location after prefix_ has
    // ceased to exist.
    auto assets = (prefix_ / "share/paintbot/assets").string();
    EXPECT_NE(LogOf("first").find("assets " + assets), std::string::npos) << LogOf("first");
    auto dump = DumpOf("first");
    ASSERT_TRUE(dump.is_object());
    // 30 is the default frame count of Game, and the data folder is new, so the record must stand
    // at level 1.
    EXPECT_EQ(dump["frames"], 30);
    EXPECT_EQ(dump["logErrors"], 0);
    EXPECT_EQ(dump["record"]["Level"], 1);

    // A relocated install finds the assets beside the program, not where it was installed.
    auto moved = tmp_.path() / "elsewhere";
    fs::rename(prefix_, moved);
    r = Game(moved, "moved");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(LogOf("moved").find("assets " + (moved / "share/paintbot/assets").string()), std::string::npos)
        << LogOf("moved");
    // The old path ends in prefix/share and the new one in elsewhere/share, so the search cannot
    // match the new location by accident.
    EXPECT_EQ(LogOf("moved").find(assets), std::string::npos);
}

TEST_F(InstallTest, VersionAndHelpAnswerWithoutStartingTheGame) {
    auto game = Quoted((prefix_ / "games/paintbot").string());
    auto v = Shell(game + " --version", 30);
    EXPECT_EQ(v.code, 0) << v.out;
    // Shell folds standard error into the output, so the exact match also shows that nothing else
    // was printed.
    EXPECT_EQ(v.out, std::string("paintbot ") + PAINTBOT_VERSION + "\n");
    auto h = Shell(game + " --help", 30);
    EXPECT_EQ(h.code, 0) << h.out;
    for (const char* option : {"--headless", "--data-dir", "--frames", "--version"})
        EXPECT_NE(h.out.find(option), std::string::npos) << option;
    auto bad = Shell(game + " --no-such-option", 30);
    EXPECT_NE(bad.code, 0);
}
