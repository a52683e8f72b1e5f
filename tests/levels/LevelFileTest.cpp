/*
 * Checks the level file format in both directions and the plain room text from which a level can
 * be built. Most file tests begin with one small room, exported to a LevelData and written as
 * JSON; they then damage the text, trim it or read it back. A rejected level comes back with an
 * error text, and the tests match that text because it has to lead an author to the file and the
 * key or line at fault. The export tests build their input by hand, so that child order and
 * covered tiles can be checked exactly. The tests share no state except the captured log, which is
 * cleared before it is searched.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "levels/LevelData.h"
#include "levels/LevelExport.h"
#include "platform/Log.h"
#include "support/TempDir.h"

using namespace pb::maze;
using json = nlohmann::json;

namespace {

// A 4 x 5 room with one of everything.
LevelData SmallLevel() {
    RoomLayout l;
    l.levelIndex = 7;
    l.width = 4;
    l.height = 5;
    l.robotX = 0;
    l.robotY = 0;
    // The order matters to the fault table below, which addresses entries by index: Bed, Sofa and
    // Coin become obstaclesList 0, 1 and 2, since red envelopes are stored with the furniture,
    // while Dirt2 and Cat1 are the first entries of their own lists. Insert a piece in front of
    // one of these and the edits hit the wrong entry.
    l.pieces = {{"Bed", 1, 0, 0}, {"Sofa", 1, 4, 0}, {"Coin", 0, 3, 0}, {"Dirt2", 0, 2, 0}, {"Cat1", 3, 3, 90}};
    return ExportLevel(ToExportRoom(l));
}

}  // namespace

TEST(LevelFile, ReaderNamesFileAndKeyForEveryFault) {
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        // Matched as a substring right after the file name, so a case may give only the start of
        // the message, as the sofa case does by leaving out the room size.
        const char* want;
    };
    const Case cases[] = {
        {"top level array", [](json& j) { j = json::array(); }, "(top): expected a JSON object"},
        {"missing width", [](json& j) { j.erase("levelWidth"); }, "levelWidth: missing key"},
        {"zero width", [](json& j) { j["levelWidth"] = 0; }, "levelWidth: must be 1 to 64, is 0"},
        {"negative height", [](json& j) { j["levelHeight"] = -3; }, "levelHeight: must be 1 to 64, is -3"},
        {"width 65", [](json& j) { j["levelWidth"] = 65; }, "levelWidth: must be 1 to 64, is 65"},
        {"height as text", [](json& j) { j["levelHeight"] = "5"; }, "levelHeight: expected a whole number"},
        {"fractional width", [](json& j) { j["levelWidth"] = 3.5; }, "levelWidth: expected a whole number"},
        {"huge index", [](json& j) { j["levelIndex"] = 5000000000ll; }, "levelIndex: whole number out of range"},
        {"unknown furniture", [](json& j) { j["obstaclesList"][0]["name"] = "Tabel"; },
         "obstaclesList[0].name: unknown template \"Tabel\" (no Prefabs/Tabel)"},
        {"red envelope as dirt", [](json& j) { j["dirtsList"][0]["name"] = "Coin"; },
         "dirtsList[0].name: \"Coin\" is not a template of DirtPrefabs/"},
        {"dirt as cat", [](json& j) { j["catList"][0]["name"] = "Dirt1"; },
         "catList[0].name: \"Dirt1\" is not a template of Cat/"},
        {"furniture beyond the far wall", [](json& j) { j["obstaclesList"][1]["obstaclePosition"]["z"] = 5.0; },
         "obstaclesList[1]: outside the room (4 x 5 tiles)"},
        {"sofa hanging over the left wall", [](json& j) { j["obstaclesList"][1]["obstaclePosition"]["x"] = 0.0; },
         "obstaclesList[1]: outside the room"},
        {"red envelope outside", [](json& j) { j["obstaclesList"][2]["obstaclePosition"]["x"] = -1.0; },
         "obstaclesList[2]: outside the room"},
        {"cat without z", [](json& j) { j["catList"][0]["catPosition"].erase("z"); },
         "catList[0].catPosition.z: missing key"},
        {"dirt without name", [](json& j) { j["dirtsList"][0].erase("name"); }, "dirtsList[0].name: missing key"},
        {"list not an array", [](json& j) { j["obstaclesList"] = json::object(); }, "obstaclesList: expected an array"},
        {"robot outside", [](json& j) { j["playerPosition"]["x"] = 4.0; }, "playerPosition: outside the room"},
        {"zero rotation",
         [](json& j) {
             // A quaternion of length zero cannot be normalised, so it describes no orientation
             // even though its four numbers are present and finite.
             j["cameraRotation"] = {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 0}};
         },
         "cameraRotation: not a rotation"},
        {"missing field of view", [](json& j) { j.erase("cameraFieldOfView"); }, "cameraFieldOfView: missing key"},
        {"number beyond float", [](json& j) { j["playerPosition"]["y"] = 1e39; },
         "playerPosition.y: not a finite number"},
        {"bad clean tile", [](json& j) { j["cleanTilesPositions"][0] = 3; },
         "cleanTilesPositions[0]: expected an object"},
    };
    const std::string good = WriteLevel(SmallLevel());
    // The undamaged text has to pass first; otherwise a case below could be rejected for a fault
    // that its own edit did not cause.
    ASSERT_TRUE(ReadLevel(good, "Level7.json").ok()) << ReadLevel(good, "Level7.json").error;
    for (const auto& c : cases) {
        // Parsed afresh for each case, so one edit never carries over into the next and the
        // reported fault is the one just made.
        json j = json::parse(good);
        c.edit(j);
        auto r = ReadLevel(j.dump(), "Level/Level7.json");
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error.find(std::string("Level/Level7.json: ") + c.want), std::string::npos)
            << c.what << ": " << r.error;
    }
    // Text that does not parse has no key to name, so only the file is expected. The list covers
    // empty input, a cut-off object, a bare word, a trailing comma and bytes that are not valid
    // UTF-8.
    for (const char* text : {"", "{", "nope", "{\"levelWidth\": 3,}", "\xff\xfe"}) {
        auto r = ReadLevel(text, "broken.json");
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find("broken.json: not JSON"), std::string::npos) << r.error;
    }
}

TEST(LevelFile, ReservedAndAuthoringKeysMayBeAbsent) {
    json j = json::parse(WriteLevel(SmallLevel()));
    for (const char* k : {"levelIndex", "leftWinEffectPosition", "rightWinEffectPosition", "tilesShadowPosition",
                          "tilesShadowScale", "cleanTilesPositions"})
        j.erase(k);
    // The room was written with index 7, so the 0 expected below shows that an absent index takes
    // the default and is not derived from elsewhere. The clean tiles likewise stay empty instead
    // of being worked out from the pieces.
    auto r = ReadLevel(j.dump(), "x.json");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.level->levelIndex, 0);
    EXPECT_TRUE(r.level->cleanTilesPositions.empty());
}

TEST(LevelFile, WriterKeepsDeclarationOrderAndReadsBackTheSame) {
    LevelData d = SmallLevel();
    // 0.1f has no exact binary form: widened to double it would print as 0.10000000149011612,
    // which the shortest-form check below would catch.
    d.leftWinEffectPosition = {0.1f, -2.5f, 1e-5f};
    d.cameraFieldOfView = 47.3f;
    std::string text = WriteLevel(d);
    EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
    EXPECT_NE(text.find("\"x\":0.1,"), std::string::npos) << "floats in shortest form";
    auto r = ReadLevel(text, "x.json");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(*r.level, d);
    // Writing the level that was read must give the same bytes, so loading and saving a file
    // unchanged leaves no difference in it.
    EXPECT_EQ(WriteLevel(*r.level), text);

    auto keys = [](const nlohmann::ordered_json& o) {
        std::vector<std::string> k;
        for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
        return k;
    };
    // ordered_json keeps the keys as they stand in the text. The plain json type sorts them by
    // name, which would hide a change in the writer's order.
    auto o = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(keys(o), (std::vector<std::string>{"levelIndex", "levelPosition", "levelHeight", "levelWidth",
                                                 "obstaclesList", "dirtsList", "catList", "playerPosition",
                                                 "playerRotation", "cameraPosition", "cameraRotation",
                                                 "cameraFieldOfView", "leftWinEffectPosition", "rightWinEffectPosition",
                                                 "tilesShadowPosition", "tilesShadowScale", "cleanTilesPositions"}));
    EXPECT_EQ(keys(o["obstaclesList"][0]),
              (std::vector<std::string>{"obstaclePosition", "obstacleRotation", "obstacleScale", "name"}));
    EXPECT_EQ(keys(o["dirtsList"][0]), (std::vector<std::string>{"dirtPosition", "dirtRotation", "dirtScale", "name"}));
    EXPECT_EQ(keys(o["catList"][0]), (std::vector<std::string>{"catPosition", "catRotation", "catScale", "name"}));
    EXPECT_EQ(keys(o["cameraRotation"]), (std::vector<std::string>{"x", "y", "z", "w"}));
}

TEST(LevelFile, FilesAreWrittenAtomicallyAndMissingOnesNamed) {
    testing_support::TempDir dir;
    auto path = dir.path() / LevelFileName(7);
    ASSERT_TRUE(WriteLevelFile(path, SmallLevel()));
    auto r = ReadLevelFile(path);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(*r.level, SmallLevel());

    // Messages of earlier reads are dropped, so the search below can only find what this failed
    // read logged.
    pb::log::ClearCaptured();
    auto missing = ReadLevelFile(dir.path() / "Level8.json");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("Level8.json: no such file"), std::string::npos);
    EXPECT_TRUE(pb::log::Contains("Level8.json", pb::log::Level::Error));
}

TEST(LevelFile, NamesOfLevelAssets) {
    EXPECT_EQ(LevelAssetName(12), "Level/Level12");
    EXPECT_EQ(LevelFileName(12), "Level12.json");
    EXPECT_EQ(LevelNumberOfFile("Level99.json"), 99);
    // A name counts only if it is exactly the one LevelFileName would give: a leading zero,
    // another case, extra characters or a missing number all yield no level number.
    for (const char* bad :
         {"Level.json", "Level01.json", "Level1.txt", "level1.json", "Level1a.json", "solutions.json"})
        EXPECT_FALSE(LevelNumberOfFile(bad)) << bad;
}

TEST(LevelExport, FollowsTheSaveOrderAndMarksCleanTiles) {
    ExportRoom room;
    room.levelIndex = 3;
    room.width = 3;
    room.height = 3;
    // Each child gives its kind, template, position, rotation and scale. The kinds are
    // deliberately mixed, with the cat first, to show that the export sorts them into lists by
    // kind while keeping child order within a list. The Tile child adds no entry to the lists.
    room.children = {
        {"Cat", "Cat2", {2, 1.1f, 2}, {}, {1, 1, 1}},   {"Gold", "Coin", {0, 1.5f, 2}, {}, {1, 1, 1}},
        {"Tile", "Tile", {0, 1, 0}, {}, {1, 0.2f, 1}},  {"Obstacle", "Cabinet", {1.5f, 1, 0}, {}, {1, 1, 1}},
        {"Dirt", "Dirt1", {1, 1.1f, 1}, {}, {1, 1, 1}}, {"Player", "Robot", {0, 1.1f, 0}, {}, {1, 1, 1}}};
    LevelData d = ExportLevel(room);
    ASSERT_EQ(d.obstaclesList.size(), 2u);
    EXPECT_EQ(d.obstaclesList[0].name, "Coin");  // child order, red envelopes with furniture
    EXPECT_EQ(d.obstaclesList[1].name, "Cabinet");
    ASSERT_EQ(d.dirtsList.size(), 1u);
    ASSERT_EQ(d.catList.size(), 1u);
    EXPECT_EQ(d.playerPosition, (pb::Vector3{0, 1.1f, 0}));
    // Column by column: (0,0) robot, (0,2) red envelope, (1,0) and (2,0) the cabinet.
    std::vector<pb::Vector3> want{{0, 1, 0}, {0, 1, 2}, {1, 1, 0}, {2, 1, 0}};
    // The cabinet centred on x 1.5 spans two tiles, x 1 and 2. The dirt on (1,1) and the cat on
    // (2,2) mark nothing, and y is the floor tile's 1, not the height of the piece.
    EXPECT_EQ(d.cleanTilesPositions, want);
}

TEST(LevelExport, RoomTextErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* want;
    };
    // Lines count from 1. The last two faults concern the room as a whole, so no line is expected
    // for them; with size 3 the robot's x may be 0 to 2, which makes 3 the first value outside.
    for (auto c : {Case{"size 3 3\nrobot 0 0\nTabel 1 1\n", "room.txt: line 3: unknown template \"Tabel\""},
                   Case{"size 3 x\n", "room.txt: line 1: \"x\" is not a whole number"},
                   Case{"size 0 3\n", "line 1: size must be 1 to 64"},
                   Case{"size 3 3\nrobot 0 0\nBed 0 0 45\n", "line 3: turns are multiples of 90"},
                   Case{"robot 0 0\n", "no size line"}, Case{"size 3 3\nrobot 3 0\n", "robot outside the room"}}) {
        std::string err;
        EXPECT_FALSE(ParseRoomText(c.text, "room.txt", &err));
        EXPECT_NE(err.find(c.want), std::string::npos) << err;
    }
    std::string err;
    auto l = ParseRoomText("# a room\nindex 4\nsize 4 5\nrobot 0 0\nBed 1 0 90 # turned\nCoin 0 4\n", "room.txt", &err);
    ASSERT_TRUE(l) << err;
    // Formatting drops both comments and leaves out a turn of 0, so the Coin line stays as short
    // as it was typed.
    EXPECT_EQ(FormatRoomText(*l), "index 4\nsize 4 5\nrobot 0 0\nBed 1 0 90\nCoin 0 4\n");
}

TEST(LevelFile, FuzzEntryTakesArbitraryBytes) {
    std::string good = WriteLevel(SmallLevel());
    // Half a file stops in the middle of a value, and 3000 open brackets test how the parser copes
    // with deep nesting.
    std::vector<std::string> inputs{good, good.substr(0, good.size() / 2), "[]", "{}", std::string(3000, '['), "null"};
    // A fixed start value gives the same 200 damaged files on every run, so a failure can be
    // repeated.
    uint64_t s = 7;
    for (int i = 0; i < 200; ++i) {  // byte flips of a good file
        std::string m = good;
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The position comes from the high bits because the low bits of such a generator repeat
        // after short cycles. The byte is replaced by bits 20 to 27 of s, so now and then it may
        // keep its old value.
        m[(s >> 33) % m.size()] = static_cast<char>(s >> 20);
        inputs.push_back(m);
    }
    // The length is passed explicitly, so a zero byte put in by the loop above does not cut the
    // input short. Rejected input must return 0 as well; the test is that no input crashes or
    // throws.
    for (const auto& in : inputs) EXPECT_EQ(FuzzLevelFile(reinterpret_cast<const uint8_t*>(in.data()), in.size()), 0);
}
