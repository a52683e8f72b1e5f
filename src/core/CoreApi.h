#pragma once
// What other folders may use of core (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "core/Boot.h"
#include "core/ComponentSingleton.h"
#include "core/Const.h"
#include "core/EventSystem.h"
#include "core/GameData.h"
#include "core/GameSeams.h"
#include "core/PlayerInfo.h"
#include "core/SaveFile.h"
#include "core/Singletons.h"
#include "core/StaticData.h"
