/*
 * Holds one set of hooks; a reset refills it in place, so references stay valid.
 */
#include "maze/MazeSeams.h"

namespace pb::maze {

namespace {
MazeSeams& Storage() {
    static MazeSeams s;
    return s;
}
}  // namespace

MazeSeams& Seams() { return Storage(); }
void ResetSeams() { Storage() = MazeSeams{}; }

}  // namespace pb::maze
