/*
 * Holds one shared set of callbacks, filled with defaults on first use so they can be called
 * before anything is assigned.
 */
#include "rewards/RewardsImports.h"

#include "platform/Log.h"
#include "ui/UiApi.h"

using namespace pb;

RewardsImports::RewardsImports() {
    showPanel = [](const std::string& cls) {
        if (UIManager::Instance().Find(cls)) UIManager::Instance().Show(cls);
        else log::Info("{}: no panel in this build", cls);
    };
    showInitBagPanel = [] { log::Info("InitBagPanel: no panel in this build"); };
    updateQuickIceBag = [] {};
}

RewardsImports& RewardsImports::Get() {
    static RewardsImports imports;
    return imports;
}

// Assigns into the same object, so references from Get stay valid.
void RewardsImports::Reset() { Get() = RewardsImports{}; }
