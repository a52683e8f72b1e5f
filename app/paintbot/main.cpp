// paintbot: the game. Headless with --headless; otherwise in a window.
#include <fmt/format.h>

#include "GameOptions.h"
#include "GameRun.h"

int main(int argc, char** argv) {
    int code = 0;
    auto opts = ParseGameOptions(argc, argv, code);
    if (!opts) return code;
    GameRun run(*opts);
    if (!run.Start()) return 1;
    return opts->headless ? run.RunHeadless() : run.RunWindowed();
}
