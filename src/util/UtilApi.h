#pragma once
// What other folders may use of util: text and number helpers.

// Shortest round-trip number texts and strict number reading.
#include "util/NumberText.h"
// Text tests and large numbers with a letter unit.
#include "util/StringExtension.h"
// Reading numbers from texts without failing.
#include "util/TryParseExtension.h"
// What util needs from outside (nothing).
#include "util/UtilImports.h"
// What other folders may use of util (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
