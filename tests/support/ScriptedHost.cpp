/*
 * Swaps the real host for a scripted one and back again. Both functions clear the same
 * process-wide state, so a start does not depend on what ran before it.
 */
#include "support/ScriptedHost.h"

#include "core/CoreImports.h"
#include "host/AndroidHelper.h"
#include "host/HostImports.h"
#include "host/WeChat_AndroidHelps.h"
#include "platform/FileIO.h"

namespace testing_support {

std::shared_ptr<pb::ScriptHostTransport> StartScriptedHost() {
    CoreImports::Reset();
    HostImports::Reset();
    pb::host::ResetForTests();
    pb::fs::SetDurable(false);
    auto script = std::make_shared<pb::ScriptHostTransport>();
    pb::host::SetTransport(script);
    // Made once the transport is installed.
    AndroidHelper::Create();
    WeChat_AndroidHelps::Create();
    return script;
}

void StopScriptedHost() {
    pb::host::ResetForTests();
    HostImports::Reset();
    CoreImports::Reset();
    pb::fs::SetDurable(true);
}

}  // namespace testing_support
