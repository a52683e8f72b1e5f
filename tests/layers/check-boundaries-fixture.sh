#!/usr/bin/env bash
# Runs scripts/check-boundaries.sh on a small made-up tree: the tree breaks each boundary once in
# a known place, next to code that keeps them, and the check must name exactly the places that
# break them. Then the broken files go and the same tree must pass.
# Usage: check-boundaries-fixture.sh PATH/TO/check-boundaries.sh
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() {  # put FILE <<< text
  mkdir -p "$tree/$(dirname "$1")"
  cat > "$tree/$1"
}

# What keeps the boundaries.
put src/platform/Log.h <<'X'
#pragma once
X
put src/core/CoreImports.cpp <<'X'
#include "core/CoreImports.h"
void CoreImports::Reset() { CoreImports::Get().clock = [] { return 0; }; }
X
put src/core/Ledger.cpp <<'X'
#include "core/Ledger.h"
#include "platform/Log.h"
#include "util/UtilApi.h"
#include "levels/LevelsApi.h"
#include <vector>
void Tick() {
    const auto& imports = CoreImports::Get();
    imports.clock();
    auto& mine = CoreImports::Get();
    mine.clock();
    if (CoreImports::Get().clock == nullptr) return;
    // CoreImports::Get().clock = old comment, not code
    Log("MazeImports::Get().solve = is only text");
}
X
put src/maze/Flow.cpp <<'X'
#include "maze/Flow.h"
#include "ui/UiApi.h"
void Play() { MazeImports::Get().solve(); }
X
put app/paintbot/WireCore.cpp <<'X'
#include "Wire.h"
#include "core/CoreApi.h"
#include "maze/MazeApi.h"
void WireCore() {
    CoreImports::Get().clock = [] { return 1; };
    auto& ui = UiImports::Get();
    ui.automation.swipe = [](int) {};
}
X
put tests/core/LedgerTest.cpp <<'X'
#include "core/Ledger.h"
#include "maze/BattelManger.h"
#include "support/GameFixture.h"
TEST(Ledger, Clock) { CoreImports::Get().clock = [] { return 2; }; }
X

# What breaks them, one finding a line (kind file:line).
expected=$(cat <<'X'
api app/paintbot/GameRender.cpp:2
api src/maze/Room.cpp:2
api src/rewards/Panels.cpp:3
imports src/core/CoreImports.cpp:3
imports src/daily/Sign.cpp:2
imports src/maze/Room.cpp:4
imports src/maze/Room.cpp:6
imports src/rewards/Panels.cpp:6
imports src/rewards/Panels.cpp:8
imports tools/levels/main.cpp:2
parent src/maze/Room.cpp:3
parent tests/core/Helpers.cpp:1
relative src/platform/Engine.cpp:2
X
)
put src/maze/Room.cpp <<'X'
#include "maze/Room.h"
#include "rewards/GamePanel.h"
#include "../rewards/RewardsApi.h"
void Start() { RewardsImports::Get().showPanel = [](const char*) {}; }
void Guide() {
    MazeImports::Get().hideGuide = [] {};
}
X
put src/core/CoreImports.cpp <<'X'
#include "core/CoreImports.h"
void CoreImports::Reset() { CoreImports::Get().clock = [] { return 0; }; }
void Other() { MazeImports::Get().solve = [] {}; }
X
put src/daily/Sign.cpp <<'X'
#include "daily/Sign.h"
void Clear() { DailyImports::Get() = DailyImports{}; }
X
put src/rewards/Panels.cpp <<'X'
#include "rewards/Panels.h"
#include "daily/DailyApi.h"
#include "daily/SignPanel.h"
void Install() {
    auto& daily = DailyImports::Get();
    daily.openSign = [] {};
    auto &automation = UiImports::Get().automation;
    automation . swipe = [](int) {};
    if (daily.openSign == nullptr) return;
}
X
put tools/levels/main.cpp <<'X'
int main() {
    CoreImports::Get().clock = [] { return 3; };
}
X
put app/paintbot/GameRender.cpp <<'X'
#include "GameRender.h"
#include "maze/RobotController.h"
X
put tests/core/Helpers.cpp <<'X'
#include "../support/GameFixture.h"
X
put src/platform/Engine.cpp <<'X'
#include "platform/Engine.h"
#include "sdl/SdlVideo.h"
X

set +e
out=$("$check" "$tree" 2>&1)
rc=$?
set -e
echo "$out"
found=$(grep -E '^(imports|api|parent|relative) ' <<<"$out" | sed -E 's/^(\w+) ([^:]+:[0-9]+):.*/\1 \2/' | LC_ALL=C sort)
if [[ "$found" != "$expected" ]]; then
  echo "FAIL: the findings differ from the expected ones:"
  diff <(echo "$expected") <(echo "$found") || true
  exit 1
fi
if [[ $rc -ne 1 ]]; then
  echo "FAIL: the check exited with $rc on a tree with findings (expected 1)"
  exit 1
fi
if ! "$check" --report-only "$tree" >/dev/null; then
  echo "FAIL: --report-only failed on a tree with findings"
  exit 1
fi

# Without the files that break them, the tree keeps every boundary.
rm "$tree/src/maze/Room.cpp" "$tree/src/daily/Sign.cpp" "$tree/src/rewards/Panels.cpp" \
   "$tree/tools/levels/main.cpp" "$tree/app/paintbot/GameRender.cpp" "$tree/tests/core/Helpers.cpp" \
   "$tree/src/platform/Engine.cpp"
put src/core/CoreImports.cpp <<'X'
#include "core/CoreImports.h"
void CoreImports::Reset() { CoreImports::Get().clock = [] { return 0; }; }
X
if ! out=$("$check" "$tree" 2>&1); then
  echo "$out"
  echo "FAIL: the check finds something in a tree that keeps the boundaries"
  exit 1
fi
echo "$out"
echo "PASS"
