#pragma once
// What other folders may use of util (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "util/NumberText.h"
