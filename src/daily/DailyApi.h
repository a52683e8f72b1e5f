#pragma once
// What other folders may use of the daily panels.

// Building the daily panels into the interface.
#include "daily/DailyPanels.h"
// The withdrawal notices and the marquee (placed on other folders' panels).
#include "daily/RollInfo.h"
// What the daily panels need from outside (filled by app).
#include "daily/DailyImports.h"
