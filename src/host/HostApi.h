#pragma once
// What other folders may use of host (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "host/AdControl.h"
#include "host/AnalyticsEvents.h"
#include "host/AvatarSprite.h"
#include "host/HostSeams.h"
#include "host/UmengUtill.h"
#include "host/WeChatContral.h"
#include "host/WeChat_AndroidHelps.h"
