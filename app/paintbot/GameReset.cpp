// Everything a run of the game keeps process-wide, emptied so that the next run in the same
// process (a test, a benchmark repetition) starts as a new process would.
#include "GameWiring.h"
#include "config/ConfigApi.h"
#include "core/CoreApi.h"
#include "daily/DailyApi.h"
#include "host/HostApi.h"
#include "levels/LevelsApi.h"
#include "maze/MazeApi.h"
#include "platform/Host.h"
#include "platform/MainThread.h"
#include "platform/Resources.h"
#include "platform/Stores.h"
#include "rewards/RewardsApi.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"
#include "util/UtilApi.h"
#include "withdrawal/WithdrawalApi.h"

void ResetProcessWorld() {
    singletons::ResetAll();
    UtilImports::Reset();
    ConfigImports::Reset();
    LevelsImports::Reset();
    CoreImports::Reset();
    CoreEvents::Reset();
    TimeImports::Reset();
    HostImports::Reset();
    UiImports::Reset();
    MazeImports::Reset();
    MazeEvents::Reset();
    RewardsImports::Reset();
    DailyImports::Reset();
    WithdrawalImports::Reset();
    WithdrawalEvents::Reset();
    pb::host::ResetForTests();
    GameClock::ResetForTests();
    EventSystem::ResetForTests();
    pb::mainthread::Clear();
    pb::Resources::ResetForTests();
    pb::SaveStore::ResetPending();
}
