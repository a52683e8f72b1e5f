#pragma once
// The sample profile picture of the hostless WeChat account: a robot face drawn by code.
#include <string>

namespace pb {

// PNG bytes, drawn once and kept for the run.
const std::string& AvatarPng();
inline constexpr int kAvatarSize = 96;

}  // namespace pb
