#pragma once
// Furniture that hops when a special obstacle beside it is bumped.
#include "platform/Object.h"

namespace pb::maze {

class JumpObjs : public Component {
public:
    bool isShowAni = false;
    bool isCheck = false;  // kept, not used

    void Jump();
};

}  // namespace pb::maze
