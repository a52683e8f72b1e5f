/*
 * Builds rooms with LevelsManager and LevelSimulation and compares the scene with the level data
 * it came from, then plays swipes to check cats, pick-ups and bumped furniture. Expected values
 * come from parsing the same level text with ReadLevel, and the starting paint is checked against
 * LevelGrid's blocked tiles. The assets folder, the captured log and the MazeImports hooks are
 * shared by whatever runs in the process, so a test sets the folder before it loads and clears the
 * log or the hooks where older ones would mislead it. In the drawn rooms the first string is the
 * row with the highest y.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "MazeRooms.h"
#include "levels/LevelGrid.h"
#include "maze/Cat.h"
#include "maze/CoinController.h"
#include "maze/HoppingObstacle.h"
#include "maze/JumpObjs.h"
#include "maze/LevelSimulation.h"
#include "maze/LevelsManager.h"
#include "maze/Look.h"
#include "maze/RobotController.h"
#include "platform/Engine.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "support/TempDir.h"

using namespace pb;
using namespace pb::maze;
using maze_test::Count;
using maze_test::MazeTest;
using maze_test::Room;

namespace {

// Looks at direct children only and keeps their order, so an index into the result follows the
// order in which LevelsManager added the objects. The tile and wall checks depend on that.
std::vector<GameObject*> Tagged(LevelsManager* lm, const char* tag) {
    std::vector<GameObject*> out;
    for (Transform* ch : lm->transform().children())
        if (ch->gameObject()->CompareTag(tag)) out.push_back(ch->gameObject());
    return out;
}

TEST_F(MazeTest, BuildsTheRoomOfAShippedLevel) {
    paths::SetAssetsDir(PAINTBOT_TEST_ASSETS);
    auto text = Resources::LoadText("Level/Level50");
    ASSERT_TRUE(text);
    // Parsed separately from the manager's own load, so the expectations below follow the shipped
    // file and need no edit when the level's contents change.
    LevelData d = *ReadLevel(*text, "Level50").level;
    LevelSimulation sim;
    GameObject* root = sim.engine().CreateObject("LevelsManager");
    auto* lm = root->AddComponent<LevelsManager>();
    lm->LoadLevel(50);
    ASSERT_EQ(lm->width, d.levelWidth);
    ASSERT_EQ(lm->height, d.levelHeight);
    EXPECT_EQ(lm->levelIndex, 50);  // no player record: the built number
    auto tiles = Tagged(lm, "Tile");
    ASSERT_EQ(static_cast<int>(tiles.size()), d.levelWidth * d.levelHeight);
    // Column by column.
    EXPECT_EQ(tiles[1]->transform().position(), (Vector3{0, 1, 1}));
    // The index is x * levelHeight + y, so the entry at levelHeight is the first tile of the
    // second column: x = 1, z = 0.
    EXPECT_EQ(tiles[static_cast<size_t>(d.levelHeight)]->transform().position(), (Vector3{1, 1, 0}));
    EXPECT_EQ(tiles[0]->transform().localScale(), (Vector3{1, 0.2f, 1}));
    // A tile's y is its place along the world's z axis; the world's y is height.
    EXPECT_EQ(lm->TileAt(3, 4)->x, 3);
    EXPECT_EQ(lm->TileAt(3, 4)->y, 4);
    // The four walls in order, at their places and scales.
    auto walls = Tagged(lm, "Edge");
    ASSERT_EQ(walls.size(), 4u);
    float W = static_cast<float>(d.levelWidth), H = static_cast<float>(d.levelHeight);
    // Tile centres run from 0 to W - 1, so their middle is W * 0.5 - 0.5: for W = 10 that is 4.5.
    // A wall 0.2 thick centred at H - 0.4 has its inner face at H - 0.5, the outer edge of the
    // last row; one centred at -0.6 has it at -0.5, the edge of the first. The order is far z, far
    // x, near z, near x.
    const Vector3 pos[] = {{W * 0.5f - 0.5f, 2.5f, H - 0.4f},
                           {W - 0.4f, 2.5f, H * 0.5f - 0.5f},
                           {W * 0.5f - 0.6f, 1, -0.6f},
                           {-0.6f, 1, H * 0.5f - 0.6f}};
    const Vector3 scale[] = {{W + 0.4f, 3, 0.2f}, {0.2f, 3, H + 0.4f}, {W + 0.4f, 3, 0.2f}, {0.2f, 3, H + 0.4f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Approximately(walls[static_cast<size_t>(i)]->transform().position(), pos[i])) << i;
        EXPECT_EQ(walls[static_cast<size_t>(i)]->transform().localScale(), scale[i]) << i;
    }
    // Camera, objects in file order with their names, robot placement.
    GameObject* cam = sim.engine().Find("Main Camera");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->transform().position(), d.cameraPosition);
    EXPECT_FLOAT_EQ(cam->GetComponent<Camera>()->fieldOfView, d.cameraFieldOfView);
    ASSERT_EQ(lm->obstacles.size(), d.obstaclesList.size());
    for (size_t i = 0; i < d.obstaclesList.size(); ++i) {
        EXPECT_EQ(lm->obstacles[i]->name, d.obstaclesList[i].name);
        EXPECT_TRUE(Approximately(lm->obstacles[i]->transform().position(), d.obstaclesList[i].obstaclePosition));
    }
    EXPECT_EQ(lm->dirts.size(), d.dirtsList.size());
    EXPECT_EQ(lm->cats.size(), d.catList.size());
    EXPECT_EQ(lm->playerPosition, d.playerPosition);
    // Tiles under furniture paint by contact, tiles under red envelopes do not.
    sim.Frames(4);
    // The grid model works out the covered tiles from the data alone, while isDone comes from
    // contacts during the frames just run. Comparing them for equality catches both a covered tile
    // left unpainted and an open tile painted by mistake.
    auto grid = LevelGrid::Build(d, "Level50");
    ASSERT_TRUE(grid.ok());
    for (int i = 0; i < grid.grid->TileCount(); ++i) {
        const Tile* t = lm->TileAt(grid.grid->X(i), grid.grid->Y(i));
        EXPECT_EQ(t->isDone, grid.grid->Blocked(i)) << i;
    }
    for (int g : grid.grid->GoldTiles()) EXPECT_FALSE(lm->TileAt(grid.grid->X(g), grid.grid->Y(g))->isDone);
    // A rebuild starts over with a clean root.
    lm->LoadLevel(50);
    // Counted right after the second load with no frame between, so the old children must already
    // be gone when LoadLevel returns; otherwise both counts would be too high.
    EXPECT_EQ(static_cast<int>(Tagged(lm, "Tile").size()), d.levelWidth * d.levelHeight);
    EXPECT_EQ(Tagged(lm, "Edge").size(), 4u);
}

// Each broken level must still give a playable room, level 1's, while levelIndex keeps the number
// asked for and the log names the cause.
TEST_F(MazeTest, BadOrMissingLevelsBuildLevelOneAndSaySo) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Level");
    paths::SetAssetsDir(PAINTBOT_TEST_ASSETS);
    std::string one = *Resources::LoadText("Level/Level1");
    auto write = [&](const char* name, const std::string& body) { std::ofstream(dir.path() / "Level" / name) << body; };
    write("Level1.json", one);
    // Level 1 with a width that is not a number.
    std::string two = one;
    // The key is replaced but its old number stays behind under "x": a width of 5 becomes
    // "levelWidth":"wide","x":5. The text is still well-formed JSON, so the error must come from
    // the type of the value, not from the syntax.
    auto at = two.find("\"levelWidth\":");
    ASSERT_NE(at, std::string::npos);
    two.replace(at, std::string("\"levelWidth\":").size(), "\"levelWidth\":\"wide\",\"x\":");
    write("Level2.json", two);
    // Furniture named but not known.
    LevelData bad = *ReadLevel(one, "Level1").level;
    bad.obstaclesList.push_back({{0, 1, 0}, {}, Vector3::One(), "Piano"});
    write("Level3.json", WriteLevel(bad));
    paths::SetAssetsDir(dir.path());
    LevelData d1 = *ReadLevel(one, "Level1").level;
    struct Case {
        int asked;
        const char* logged;  // "" for a clean build of the asked level
    };
    // 2 has the wrong type, 3 the unknown furniture and 7 no file at all. 31 lies past maxLevel,
    // 30, and must give level 1's room without any error, unlike the missing 7. 1 is the plain
    // case.
    const Case cases[] = {
        {2, "Level/Level2"}, {3, "obstaclesList"}, {7, "Level/Level7"}, {31, ""}, {1, ""},
    };
    for (const Case& c : cases) {
        // Without this, an error logged by an earlier case could satisfy a later one, and the
        // clean cases would count errors that are not theirs.
        log::ClearCaptured();
        LevelSimulation sim;
        GameObject* root = sim.engine().CreateObject("LevelsManager");
        auto* lm = root->AddComponent<LevelsManager>();
        lm->maxLevel = 30;
        int record = c.asked;
        MazeImports::Get().recordLevelFile = [&] { return record; };
        lm->LoadLevel(c.asked);
        // Level 1's room either way; the record's number is kept.
        EXPECT_EQ(lm->width, d1.levelWidth) << c.asked;
        EXPECT_EQ(lm->height, d1.levelHeight) << c.asked;
        EXPECT_EQ(lm->levelIndex, c.asked) << c.asked;
        if (*c.logged) {
            EXPECT_TRUE(log::Contains(c.logged, log::Level::Error)) << c.asked;
            EXPECT_TRUE(log::Contains("building level 1 instead", log::Level::Error)) << c.asked;
        } else {
            EXPECT_EQ(log::ErrorCount(), 0) << c.asked;
        }
    }
    // The last hook refers to a local of the finished loop, so it has to be dropped before another
    // level is loaded.
    MazeImports::Reset();
    // The level file names the file and the key that is wrong.
    log::ClearCaptured();
    {
        LevelSimulation sim;
        auto* lm = sim.engine().CreateObject("LevelsManager")->AddComponent<LevelsManager>();
        lm->LoadLevel(2);
    }
    // The lambda runs only when the check fails, and then adds the whole captured log to the
    // message.
    EXPECT_TRUE(log::Contains("Level/Level2: levelWidth", log::Level::Error)) << [] {
        std::string all;
        for (auto& l : log::Captured()) all += l.text + "\n";
        return all;
    }();
    // The setting outlives this test but the temporary folder does not, so the path goes back to
    // the shipped levels.
    paths::SetAssetsDir(PAINTBOT_TEST_ASSETS);
}

// Goes round once: shipped file to scene, scene to saved file, saved file to a second room.
// Comparing the data and then the starting paint shows that nothing the build needs is lost in the
// export.
TEST_F(MazeTest, ExportThenBuildGivesTheSameRoom) {
    testing_support::TempDir dir;
    paths::SetAssetsDir(PAINTBOT_TEST_ASSETS);
    LevelData d = *ReadLevel(*Resources::LoadText("Level/Level20"), "Level20").level;
    LevelData saved;
    {
        LevelSimulation sim;
        auto* lm = sim.engine().CreateObject("LevelsManager")->AddComponent<LevelsManager>();
        lm->LoadNowLevel(20);
        // Sends the export to the temporary folder; levelIndex then gives the file its name,
        // Level20.json under Resources/Level.
        lm->projectDataPath = dir.path();
        lm->levelIndex = 20;
        sim.Frames(4);
        // Being false here proves that the file found after SaveLevel was written by it.
        EXPECT_FALSE(lm->CheckFileExist());
        ASSERT_TRUE(lm->SaveLevel());
        EXPECT_TRUE(lm->CheckFileExist());
        auto r = ReadLevelFile(dir.path() / "Resources" / "Level" / "Level20.json");
        ASSERT_TRUE(r.ok()) << r.error;
        saved = *r.level;
    }
    EXPECT_EQ(saved.levelWidth, d.levelWidth);
    EXPECT_EQ(saved.levelHeight, d.levelHeight);
    EXPECT_TRUE(Approximately(saved.playerPosition, d.playerPosition));
    EXPECT_TRUE(Approximately(saved.cameraPosition, d.cameraPosition));
    ASSERT_EQ(saved.obstaclesList.size(), d.obstaclesList.size());
    for (size_t i = 0; i < d.obstaclesList.size(); ++i) {
        EXPECT_EQ(saved.obstaclesList[i].name, d.obstaclesList[i].name);
        // Red envelopes bob, so only their place on the floor is compared.
        Vector3 a = saved.obstaclesList[i].obstaclePosition, b = d.obstaclesList[i].obstaclePosition;
        if (d.obstaclesList[i].name == "Coin") a.y = b.y;
        EXPECT_TRUE(Approximately(a, b)) << d.obstaclesList[i].name;
    }
    EXPECT_EQ(saved.catList.size(), d.catList.size());
    EXPECT_EQ(saved.dirtsList.size(), d.dirtsList.size());
    // Both build the same painted start.
    std::vector<bool> pa;
    {
        LevelSimulation a;
        ASSERT_TRUE(a.Build(d));
        pa = a.Painted();
    }
    LevelSimulation b;
    ASSERT_TRUE(b.Build(saved));
    EXPECT_EQ(b.Painted(), pa);
    // Two rooms with no paint at all would also compare equal, so at least one painted tile is
    // required.
    EXPECT_GT(Count(pa), 0);
}

TEST_F(MazeTest, CatsRideTheRobotAndTurnOnTheNextSwipe) {
    LevelSimulation sim;
    ASSERT_TRUE(sim.Build(Room({"R.c..", "....."})));
    auto& audio = static_cast<NullAudio&>(sim.engine().audio());
    GameObject* catGo = sim.levels()->cats.at(0);
    Cat* cat = catGo->GetComponent<Cat>();
    ASSERT_TRUE(sim.Play(SwipeDirection::Right));
    RobotController* r = sim.robot();
    EXPECT_EQ(catGo->transform().parent(), &r->transform());
    // Relative to its new parent, so the cat sits 0.278 above the robot's origin wherever the
    // robot goes.
    EXPECT_TRUE(Approximately(catGo->transform().localPosition(), {0, 0.278f, 0}));
    EXPECT_EQ(cat->ani.state, "Cats_a1_Jump01");
    EXPECT_TRUE(r->isCat);
    EXPECT_EQ(r->cat, cat);
    EXPECT_EQ(std::count(audio.played.begin(), audio.played.end(), "被拯救时音效"), 1);
    sim.Frames(70);
    EXPECT_EQ(cat->ani.state, "Cats_a1_Idle");
    ASSERT_TRUE(sim.Play(SwipeDirection::Down));
    EXPECT_FALSE(r->isCat);
    // With its collider off, the cat can no longer be touched and rescued again.
    EXPECT_FALSE(catGo->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(cat->isSetPos);
    // Riding on: no second rescue, whatever the robot does next.
    sim.Play(SwipeDirection::Left);
    EXPECT_EQ(std::count(audio.played.begin(), audio.played.end(), "被拯救时音效"), 1);
}

TEST_F(MazeTest, FloorRedEnvelopesAndDirtArePickedUpOnce) {
    // Declared before the simulation so that they outlive it: the hooks below write to them by
    // reference.
    int dayTask = 0, landed = 0;
    float fill = 0;
    MazeImports::Get().addDayTaskLevelHb = [&] { ++dayTask; };
    MazeImports::Get().hbLevelFill = [&](float f) { fill += f; };
    MazeImports::Get().updateLevelEnvelopeBar = [&] { ++landed; };
    LevelSimulation sim;
    ASSERT_TRUE(sim.Build(Room({"R.$.d", "....."})));
    GameObject* coin = sim.levels()->obstacles.at(0);
    GameObject* dirt = sim.levels()->dirts.at(0);
    // It spins and bobs while it waits.
    float y0 = coin->transform().localPosition().y;
    Quaternion q0 = coin->transform().localRotation();
    sim.Frames(15);
    EXPECT_LT(coin->transform().localPosition().y, y0);
    // The bob starts downwards and goes at most 0.2 below the starting height; the small extra
    // term allows for rounding.
    EXPECT_GE(coin->transform().localPosition().y, y0 - 0.2f - 1e-4f);
    EXPECT_NE(coin->transform().localRotation(), q0);
    ASSERT_TRUE(sim.Play(SwipeDirection::Right));
    EXPECT_FALSE(coin->activeSelf());
    EXPECT_FALSE(dirt->activeSelf());
    // Crosses both places a second time. Since fill adds up, a repeated pick-up would show as 0.2
    // instead of 0.1, and the counters as 2.
    ASSERT_TRUE(sim.Play(SwipeDirection::Left));
    EXPECT_EQ(dayTask, 1);
    EXPECT_EQ(landed, 1);
    EXPECT_FLOAT_EQ(fill, 0.1f);
    auto& audio = static_cast<NullAudio&>(sim.engine().audio());
    EXPECT_EQ(std::count(audio.played.begin(), audio.played.end(), "吃红包"), 1);
    // The tiles under them were painted by the robot, not by the pick-ups.
    EXPECT_TRUE(sim.levels()->TileAt(2, 1)->isDone);
}

TEST_F(MazeTest, BumpingASpecialObstacleMakesItsNeighboursHopOnce) {
    // A 2x2 table (the special obstacle) with a book beside it; the robot runs into the table.
    LevelData d = Room({".....", ".....", "R....", "....."});
    // The half coordinates are the centre of a 2x2 footprint: columns 3 and 4, rows 1 and 2. The
    // book at column 3, row 3 touches its upper side, which makes it the one neighbour to hop.
    d.obstaclesList.push_back({{3.5f, 1, 1.5f}, {}, Vector3::One(), "Table"});
    d.obstaclesList.push_back({{3, 1, 3}, {}, Vector3::One(), "Book"});
    d.playerPosition = {0, 1.1f, 1};
    LevelSimulation sim;
    ASSERT_TRUE(sim.Build(d));
    GameObject* table = sim.levels()->obstacles.at(0);
    GameObject* book = sim.levels()->obstacles.at(1);
    auto* special = table->GetComponent<SpecilalObstacle>();
    ASSERT_NE(special, nullptr);
    ASSERT_EQ(special->jumpObjs.size(), 1u);
    auto* hop = book->GetComponent<JumpObjs>();
    EXPECT_EQ(special->jumpObjs[0], hop);
    float bookY = book->transform().localPosition().y;
    ASSERT_TRUE(sim.Play(SwipeDirection::Right));
    // Tile numbers are y * width + x. In row 1 the robot slides from column 0 and stops at column
    // 2, against the table: 1 * 5 + 2 = 7.
    EXPECT_EQ(sim.RobotTile(), 1 * 5 + 2);
    EXPECT_TRUE(sim.robot()->isAnim);
    // The bump pulses the table's look, not its collider.
    Vector3 modelScale = table->transform().GetChild(0)->localScale();
    EXPECT_GT(modelScale.x, 1.f);
    EXPECT_TRUE(hop->isShowAni);
    EXPECT_FALSE(special->isCheck);
    sim.Frames(3);
    EXPECT_GT(book->transform().localPosition().y, bookY);
    // A second bump while the book still hops does not restart it.
    ASSERT_TRUE(sim.Play(SwipeDirection::Left));
    ASSERT_TRUE(sim.Play(SwipeDirection::Right));
    sim.Frames(40);
    EXPECT_FALSE(hop->isShowAni);
    EXPECT_FALSE(sim.robot()->isAnim);
    // A hop restarted in mid-air that took the raised height as its base would end above bookY.
    EXPECT_FLOAT_EQ(book->transform().localPosition().y, bookY);
    EXPECT_EQ(table->transform().GetChild(0)->localScale(), Vector3::One());
}

}  // namespace
