#pragma once
// What other folders may use of host: the ad facade, the analytics, the WeChat account and its
// call line, and the scene objects the host answers to.

// Rewarded videos, interstitials, banners, analytics sends.
#include "host/AdControl.h"
// Every analytics event the game sends.
#include "host/AnalyticsEvents.h"
// The scene component the host's ad and device answers go to.
#include "host/AndroidHelper.h"
// The WeChat avatar as the game keeps it.
#include "host/AvatarSprite.h"
// What host needs from outside (the composition root fills it).
#include "host/HostImports.h"
// The local analytics tally.
#include "host/UmengUtill.h"
// The player's WeChat account and the operations on it.
#include "host/WeChatContral.h"
// The scene object the WeChat answers go to, and the line the calls wait in.
// What other folders may use of host (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "host/WeChat_AndroidHelps.h"
