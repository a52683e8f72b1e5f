// The browser form of the time server: a page cannot listen for connections, so there is no
// server inside the game. The browser build asks the page's own origin for the time instead; a
// start here fails with the reason and the game keeps its forward-only day rule.
#include "platform/DeviceClock.h"
#include "time/TimeServer.h"

namespace pb {

struct TimeServer::Loop {};

TimeServer::TimeServer(TimeServerOptions options) : options_(std::move(options)) {}

TimeServer::~TimeServer() = default;

bool TimeServer::Start(std::string* error) {
    if (error) *error = "a browser page cannot listen for connections; the time comes from the page's origin";
    return false;
}

void TimeServer::Stop() {}

std::string TimeServer::Url() const { return {}; }

int64_t TimeServer::NowMs() const {
    return options_.nowMs ? options_.nowMs() : static_cast<int64_t>(pb::clock::NowUnixMilliseconds());
}

}  // namespace pb
