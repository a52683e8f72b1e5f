#pragma once
// The time server the game starts inside itself when no --time-server is given: the same server
// as paintbot-time-server, on 127.0.0.1 and a free port, so a default run still fetches the time
// over real HTTP.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "time/TimeServer.h"

namespace pb {

class EmbeddedTimeServer {
public:
    // nowMs: the clock to serve (ms since 1970-01-01 UTC), called on the server's threads;
    // empty serves the system clock.
    explicit EmbeddedTimeServer(std::function<int64_t()> nowMs = {});
    ~EmbeddedTimeServer();  // stops and joins
    EmbeddedTimeServer(const EmbeddedTimeServer&) = delete;
    EmbeddedTimeServer& operator=(const EmbeddedTimeServer&) = delete;

    bool Ok() const { return ok_; }  // false: it could not bind (logged)
    const std::string& Error() const { return error_; }
    int Port() const;
    std::string BaseUrl() const;       // "http://127.0.0.1:PORT"
    std::string TimestampUrl() const;  // BaseUrl() + "/api/apps/game/timestamp.action"
    std::string AvatarUrl() const;     // BaseUrl() + "/avatar.png"

private:
    std::unique_ptr<TimeServer> server_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace pb
