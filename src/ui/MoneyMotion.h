#pragma once
// Money that lands is seen landing: each rise of the balance sends a few coins flying on an arc
// from the middle of the screen to the withdrawal bar of the game screen, and "+0.35元" (the
// amount credited) floats up there and fades. Drawn only: nothing of the ledger is touched.
#include <functional>
#include <string>

namespace money_motion {

// Listens to the ledger's changes from now on (again for each new game world); `balance` reads
// the record's balance in yuan.
void Start(std::function<float()> balance);

// The text shown for a credit of `yuan`: "+0.35元".
std::string CreditText(float yuan);

}  // namespace money_motion
