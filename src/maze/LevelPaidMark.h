#pragma once
// What a won level has paid, kept in the save store beside the player record, so that no restart
// can make a level pay twice.
//
// The level moves on only when its reward panel closes, but the envelope is credited while the
// panel shows; a process that dies in between starts again at the same level. The mark closes
// that gap:
//  - Before each credit of the won level (its envelope, its double, the level-up envelope) the
//    mark is written with the amounts and the balance just before the credit. The record itself
//    is written at the end of the frame, so the mark is always on disk first.
//  - At start, a mark that names the record's current level (same record, same level counter)
//    means that level was paid. Each credit of the mark whose balance the record does not yet
//    exceed never reached the record and is credited now, from the mark (no new draw); the
//    others are there already. Then the level is left as the reward panel would leave it, and
//    the player starts at the next level.
//  - A mark for any other level, or for another record, is old and means nothing; it is simply
//    written over by the next won level (no write when a level moves on).
// The balance only grows and every credit raises it, so "the record's balance is above the
// balance before the credit" holds exactly when the record was written after that credit.
#include <string>

struct PlayerInfo;

namespace level_paid {

inline constexpr const char* kStoreId = "LevelRewardPaid";

// Called just before a credit of the won level goes to the ledger: `hb` yuan and `hbFill`
// percent. `levelUp`: the level-up envelope (whose win also fills the level bar);
// `newPeople`: this credit is the new player's first envelope (it also clears isNewPeople).
void Note(float hb, float hbFill, bool levelUp, bool newPeople);

// The mark names the record's current level: it has been paid.
bool PaidFor(const PlayerInfo& p);

// The start-up rule above. True when the player was moved on to the next level.
bool ResumeAtStart();

}  // namespace level_paid
