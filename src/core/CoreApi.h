#pragma once
// What other folders may use of core: the player record and its ledger, the game's bus, the
// start-up order, and the singleton shapes the services are built on.

// The game scene's start-up order and its hooks (Boot::Hooks).
#include "core/Boot.h"
// A scene component that is also the one instance of its type.
#include "core/ComponentSingleton.h"
// Message ids of the game's bus.
#include "core/Const.h"
// What happens in core that others may listen to (recordChanged, dayRolledOver).
#include "core/CoreEvents.h"
// What core needs from outside (the composition root fills it; clocks others may read too).
#include "core/CoreImports.h"
// The game's message bus by id.
#include "core/EventSystem.h"
// The ledger: every change of the player record.
#include "core/GameData.h"
// The player record.
#include "core/PlayerInfo.h"
// The foreground and teardown flags.
#include "core/RunState.h"
// The save file's form (reading, writing, repairing a record).
#include "core/SaveFile.h"
// Singleton, Singleton2, LazyInstance and the reset of all of them.
#include "core/Singletons.h"
// The configuration indexes and the record's owner (loading, flushing).
// What other folders may use of core (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "core/StaticData.h"
