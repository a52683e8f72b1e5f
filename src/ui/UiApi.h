#pragma once
// What other folders may use of ui (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "ui/Automation.h"
#include "ui/GoldAni.h"
#include "ui/PopPanel.h"
#include "ui/UIBase.h"
#include "ui/UIManager.h"
#include "ui/UiAnim.h"
#include "ui/UiLayout.h"
#include "ui/UiSeams.h"
#include "ui/YinSiPage.h"
