#pragma once
// What other folders may use of config (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "config/ConfigRows.h"
