/*
 * Fills the level flow's replaceable functions with defaults that use the grid model and the
 * engine's services; Flow hands out the one shared set, and a caller replaces a function by
 * assigning to its member.
 */
#include "maze/FlowSeams.h"

#include "core/Singletons.h"
#include "maze/FlowGridLevel.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "time/TimeServices.h"

using namespace pb;

// Each member gets a function here, so it can be called without a test for empty unless someone
// assigns an empty one.
FlowSeams::FlowSeams() {
    loadLevel = [](int file) { flowgrid::Load(file); };
    levelInfo = [] { return flowgrid::Info(); };
    spawnRobot = [](const std::string& path, Vector3 pos, Quaternion rot) {
        GameObject* go = Resources::HasTemplate(path) ? Resources::Instantiate(path) : nullptr;
        // The bare object takes the last part of the path as its name, "Robot1" for
        // "Perfabs/Player/Robot1".
        if (!go) {
            // Without the template the robot is a bare object that still reads the player's drags.
            go = engine().CreateObject(path.substr(path.rfind('/') + 1));
            go->tag = "Player";
            go->AddComponent<flowgrid::GridRobotInput>();
        }
        go->transform().SetPosition(pos);
        go->transform().SetRotation(rot);
        return go;
    };
    swipe = [](const std::string& dir) { return flowgrid::Swipe(dir); };
    solve = [] { return flowgrid::Solve(); };
    startServerClockAndRollOver = [] { StartServerClockAndDayRollOver(); };
    playSound = [](const std::string& e) { engine().audio().Play(e); };
}

FlowSeams& Flow() { return LazyInstance<FlowSeams>::Instance(); }
