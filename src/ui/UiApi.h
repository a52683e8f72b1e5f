#pragma once
// What other folders may use of ui: the panel base and the UI manager, layouts and the scene
// builder, the panel-stack framework, animations, and the automation (script runner, state dump).

// The reward flight of small red envelopes.
#include "ui/GoldAni.h"
// The pop-up of a non-cash award of the wheel.
#include "ui/PopPanel.h"
// Headless automation: scripts against the frame loop.
#include "ui/ScriptRunner.h"
// One JSON object describing the running game.
#include "ui/StateDump.h"
// The base of every panel.
#include "ui/UIBase.h"
// The one UI manager: panels by class name, the normal panel, the pop-ups.
#include "ui/UIManager.h"
// The panel-stack framework.
#include "ui/UIPanelManager.h"
// The interface's animations.
#include "ui/UiAnim.h"
// Credits seen landing: coins flying to the bar, the amount floating up.
#include "ui/MoneyMotion.h"
// What ui needs from outside (the composition root fills it).
#include "ui/UiImports.h"
// Layouts and the binding of fields to their nodes.
#include "ui/UiLayout.h"
// The game scene's interface built from assets/ui.
#include "ui/UiScene.h"
// The user agreement and privacy page.
// What other folders may use of ui (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "ui/YinSiPage.h"
