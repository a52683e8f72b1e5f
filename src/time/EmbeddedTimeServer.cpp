#include "time/EmbeddedTimeServer.h"

#include "platform/Log.h"

namespace pb {

EmbeddedTimeServer::EmbeddedTimeServer(std::function<int64_t()> nowMs) {
    TimeServerOptions o;
    o.bindHost = "127.0.0.1";
    o.port = 0;
    o.nowMs = std::move(nowMs);
    // One request per start is all the game makes: one loop and a few connections are plenty.
    o.limits.threads = 1;
    o.limits.maxConnections = 64;
    server_ = std::make_unique<TimeServer>(std::move(o));
    ok_ = server_->Start(&error_);
    if (!ok_) log::Error("embedded time server did not start: {}", error_);
}

EmbeddedTimeServer::~EmbeddedTimeServer() {
    if (server_) server_->Stop();
}

int EmbeddedTimeServer::Port() const { return ok_ ? server_->Port() : 0; }
std::string EmbeddedTimeServer::BaseUrl() const { return ok_ ? server_->Url() : std::string(); }
std::string EmbeddedTimeServer::TimestampUrl() const { return ok_ ? server_->TimestampUrl() : std::string(); }
std::string EmbeddedTimeServer::AvatarUrl() const { return ok_ ? server_->AvatarUrl() : std::string(); }

}  // namespace pb
