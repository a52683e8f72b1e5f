#pragma once
// What other folders may use of config: the workbook's typed rows and the loader that fills them.

// The nine rows of the configuration workbook, and the indexes the game keeps of them.
#include "config/ConfigRows.h"
// What config needs from outside (nothing).
#include "config/ConfigImports.h"
// The table loader: the workbook read into typed rows, checked, indexed.
#include "config/TableStore.h"
// What other folders may use of config (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
