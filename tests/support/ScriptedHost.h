#pragma once
// The scripted host as the host and withdrawal tests run it: fresh game and host imports, quick
// (non-durable) writes into the test's throw-away folder, the transport installed and the two
// receiver objects made.
#include <memory>

#include "platform/Host.h"

namespace testing_support {

std::shared_ptr<pb::ScriptHostTransport> StartScriptedHost();
// Undoes StartScriptedHost; call it after the fixture's own teardown.
void StopScriptedHost();

}  // namespace testing_support
