// Everything a run of the game keeps process-wide, emptied so that the next run in the same
// process (a test, a benchmark repetition) starts as a new process would.
#include "GameWiring.h"
#include "core/EventSystem.h"
#include "core/GameSeams.h"
#include "core/Singletons.h"
#include "daily/DailySeams.h"
#include "host/HostSeams.h"
#include "maze/MazeSeams.h"
#include "platform/Host.h"
#include "platform/MainThread.h"
#include "platform/Resources.h"
#include "platform/Stores.h"
#include "time/GameClock.h"

void ResetProcessWorld() {
    singletons::ResetAll();
    ResetGameSeams();
    ResetDailySeams();
    HostSeams::Reset();
    pb::maze::ResetSeams();
    pb::host::ResetForTests();
    GameClock::ResetForTests();
    EventSystem::ResetForTests();
    pb::mainthread::Clear();
    pb::Resources::ResetForTests();
    pb::SaveStore::ResetPending();
}
