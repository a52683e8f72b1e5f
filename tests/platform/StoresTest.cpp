/*
 * Checks what reaches the disk and comes back: JSON records in SaveStore, typed values in
 * Settings, atomic writes, the log file, and lookups of resources that do not exist. WriteRaw
 * plants broken files behind the stores' backs and ReadRaw looks at the bytes they leave. Captured
 * log messages are cleared before they are checked or counted, so earlier messages cannot satisfy
 * a test.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/Stores.h"
#include "support/GameFixture.h"

using testing_support::GameFixture;

namespace {
// Binary mode keeps the bytes as given, zeros included. The stream is a temporary, so the file is
// closed and complete when the function returns.
void WriteRaw(const std::filesystem::path& p, const std::string& s) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}
// Drops the read status; a test that cares about it calls ReadFile itself, as the size limit check
// does.
std::string ReadRaw(const std::filesystem::path& p) { return pb::fs::ReadFile(p).data; }
}  // namespace

class StoresTest : public GameFixture {};

TEST_F(StoresTest, SaveStoreRoundTripsWholeObjectsUnderSafeNames) {
    nlohmann::json v = {{"days", 3}, {"list", {1, 2, 3}}};
    ASSERT_TRUE(pb::SaveStore::Save("UmengSave.dat", v));
    ASSERT_TRUE(pb::SaveStore::Save("../../etc/evil", v));  // identifiers never leave the store folder
    EXPECT_EQ(pb::SaveStore::Load("UmengSave.dat").value(), v);
    // FileName gives the name Save really used, so the record is found inside the store folder
    // despite the slashes in its identifier.
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "store" / pb::SaveStore::FileName("../../etc/evil")));
    EXPECT_EQ(pb::SaveStore::FileName("../../etc/evil").find('/'), std::string::npos);
    EXPECT_FALSE(pb::SaveStore::Load("absent").has_value());
}

TEST_F(StoresTest, UnreadableRecordsAreKeptAsideAndReadAsAbsent) {
    // Malformed text, three zero bytes and an empty file. The explicit length 3 is needed because
    // a plain C string would end at the first zero.
    for (const std::string& bad : std::vector<std::string>{"{not json", std::string("\0\0\0", 3), ""}) {
        // The same name each round, so the second and third kept copies must find a name beside
        // the earlier ones.
        auto path = dataDir() / "store" / pb::SaveStore::FileName("GAME_WEIXINDATA");
        WriteRaw(path, bad);
        pb::log::ClearCaptured();
        EXPECT_FALSE(pb::SaveStore::Load("GAME_WEIXINDATA").has_value());
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(pb::log::Contains("kept aside"));
    }
    // Three bad files, three kept copies: nothing is overwritten.
    int kept = 0;
    for (auto& e : std::filesystem::directory_iterator(dataDir() / "store"))
        if (e.path().string().find(".corrupt") != std::string::npos) ++kept;
    EXPECT_EQ(kept, 3);
}

TEST_F(StoresTest, SettingsKeepTheirKindsAndWriteOncePerSave) {
    pb::Settings::SetInt("CurrentLevel", 7);
    pb::Settings::SetFloat("vol", 0.5f);
    pb::Settings::SetString("EXTENSION_TIME_a", "01/02/2026 10:00:00");
    // Taken after the three setters, so the difference counts what the two Save calls write.
    auto before = pb::fs::WriteCount();
    pb::Settings::Save();
    pb::Settings::Save();  // nothing changed: no second write
    EXPECT_EQ(pb::fs::WriteCount(), before + 1);
    // Drops the values in memory; the reads below therefore prove what the file holds.
    pb::Settings::Reset();  // as a new run would
    EXPECT_EQ(pb::Settings::GetInt("CurrentLevel"), 7);
    EXPECT_FLOAT_EQ(pb::Settings::GetFloat("vol"), 0.5f);
    EXPECT_EQ(pb::Settings::GetString("EXTENSION_TIME_a"), "01/02/2026 10:00:00");
    EXPECT_EQ(pb::Settings::GetInt("vol", -1), -1);  // another kind reads as the default
    pb::Settings::DeleteKey("vol");
    EXPECT_FALSE(pb::Settings::HasKey("vol"));
}

TEST_F(StoresTest, CorruptSettingsAreKeptAsideAndStartEmpty) {
    WriteRaw(dataDir() / "settings.json", "[1,2");
    pb::Settings::Reset();
    // The unfinished array cannot be parsed, so the caller's default 3 comes back, while the
    // original bytes survive under the .corrupt name.
    EXPECT_EQ(pb::Settings::GetInt("CurrentLevel", 3), 3);
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "settings.json.corrupt"));
    EXPECT_EQ(ReadRaw(dataDir() / "settings.json.corrupt"), "[1,2");
}

TEST_F(StoresTest, AtomicWriteLeavesNoTemporaryAndReplacesWhole) {
    auto p = dataDir() / "x.json";
    ASSERT_TRUE(pb::fs::WriteFileAtomic(p, "first"));
    ASSERT_TRUE(pb::fs::WriteFileAtomic(p, "second"));
    EXPECT_EQ(ReadRaw(p), "second");
    for (auto& e : std::filesystem::directory_iterator(dataDir()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    // /proc takes no new folders, so the write has to fail, and it reports that by returning
    // false.
    EXPECT_FALSE(pb::fs::WriteFileAtomic("/proc/forbidden/x", "y"));
    // The file holds the six bytes of "second", over the limit of 3; the status tells this apart
    // from a missing file.
    auto big = pb::fs::ReadFile(p, 3);
    EXPECT_EQ(big.status, pb::fs::ReadStatus::TooLarge);
}

TEST_F(StoresTest, MissingResourcesAreLoggedAndEmpty) {
    pb::log::ClearCaptured();
    EXPECT_EQ(pb::Resources::Instantiate("Perfabs/Player/Robot9"), nullptr);
    EXPECT_FALSE(pb::Resources::LoadSprite("Materias/TilePics/none").valid());
    EXPECT_FALSE(pb::Resources::LoadText("Level/Nope").has_value());
    EXPECT_FALSE(pb::Resources::LoadText("../../etc/passwd").has_value());
    // One error for each of the four failed lookups above, including the path that climbs out of
    // the resource folder.
    EXPECT_EQ(pb::log::ErrorCount(), 4);
    // A template is a function that builds the object under the parent it is handed.
    pb::Resources::RegisterTemplate(
        "Prefabs/Box", [](pb::Transform* parent) { return pb::Engine::Get().CreateObject("Box", parent); });
    auto* root = engine().CreateObject("root");
    auto* box = pb::Resources::Instantiate("Prefabs/Box", &root->transform());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->transform().parent(), &root->transform());
}

// Someone following the log file sees ordinary lines too, not only after a warning forces them out.
TEST_F(StoresTest, TheLogFileGetsOrdinaryLinesWithoutWaitingForAWarning) {
    auto file = dataDir() / "follow.log";
    pb::log::Init(file.string(), false);
    pb::log::Info("the first ordinary line");
    // Read before the log is pointed elsewhere, so the line must already have been flushed.
    EXPECT_NE(ReadRaw(file).find("the first ordinary line"), std::string::npos);
    pb::log::Init({}, false);
}
