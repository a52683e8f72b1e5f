#pragma once
// The game-services time server: answers GET /api/apps/game/timestamp.action with the time in
// milliseconds since 1970-01-01 00:00 UTC, and serves a drawn avatar picture for the hostless
// WeChat profile. Used by paintbot-time-server and, on a loopback port, inside the game.
// Given a web folder it also serves that folder's files (the browser build and its clock on one
// origin); the clock and avatar paths always win over a file of the same name.
//
// It reads requests itself instead of using cpp-httplib's server: that one buffers header lines
// and header counts without a bound, so one client could grow the process without limit. Here a
// connection holds at most maxHeaderBytes + maxBodyBytes of input, and the connection count is
// capped, so memory is bounded whatever the clients send. At the cap the connection that has
// waited longest without finishing a request makes room for the new one, so idle or slow clients
// cannot lock out a live one.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pb {

struct TimeServerLimits {
    int threads = 4;                  // event loops sharing the listening socket
    int maxConnections = 8192;        // open connections over all loops (and below the descriptor limit)
    size_t maxHeaderBytes = 8192;     // request line and headers
    int maxHeaderCount = 100;         // header lines in one request
    size_t maxBodyBytes = 1024;       // a GET has no business sending more
    int keepAliveMaxRequests = 1000;  // requests on one connection before it is closed
    int keepAliveTimeoutMs = 5000;    // idle time between requests
    int requestTimeoutMs = 5000;      // from a request's first byte to its last, and for a stalled write
};

struct TimeServerAccess {
    std::string peer;    // "ip:port"
    std::string method;  // sanitised, may be empty for an unreadable request
    std::string target;  // sanitised and shortened
    int status = 0;
    size_t bytes = 0;  // response bytes
};

struct TimeServerOptions {
    std::string bindHost = "127.0.0.1";
    int port = 0;         // 0 picks a free port
    bool quoted = false;  // wrap the stamp in double quotes, as some servers do
    // Milliseconds since 1970-01-01 00:00 UTC. Called on the server's threads; must be thread-safe.
    // Empty: the system clock.
    std::function<int64_t()> nowMs;
    // One call per answered request, on the server's threads. Empty: a pb::log::Info line.
    std::function<void(const TimeServerAccess&)> accessLog;
    TimeServerLimits limits;
    // A folder whose files are served beside the clock ("/" is its index.html). Empty: none.
    std::string webRoot;
    // Memory for files compressed on the fly (a file.gz beside a file is used as it is).
    size_t gzipCacheBytes = size_t{256} << 20;
};

// The parsed head of one request (pure; also used by the benchmark).
struct HttpRequestHead {
    std::string_view method;
    std::string_view target;
    int minorVersion = 1;  // HTTP/1.x
    bool keepAlive = true;
    size_t contentLength = 0;
    size_t headBytes = 0;  // bytes up to and including the blank line
    bool acceptGzip = false;
    std::string_view ifNoneMatch;
    std::string_view ifModifiedSince;
};

enum class HeadParse { NeedMore, Done, Error };

// Parses a request head at the start of buf. On Error, *errorStatus is the status to answer
// (400, 413, 431, 501, 505). The views point into buf.
HeadParse ParseRequestHead(std::string_view buf, const TimeServerLimits& limits, HttpRequestHead& out,
                           int* errorStatus);

class TimeServer {
public:
    static constexpr std::string_view kTimestampPath = "/api/apps/game/timestamp.action";
    static constexpr std::string_view kAvatarPath = "/avatar.png";

    explicit TimeServer(TimeServerOptions options);
    ~TimeServer();  // stops
    TimeServer(const TimeServer&) = delete;
    TimeServer& operator=(const TimeServer&) = delete;

    // Binds and starts serving. False with *error set when the address cannot be bound.
    bool Start(std::string* error = nullptr);
    // Closes every connection and joins the loops; safe to call twice or before Start.
    void Stop();

    bool Running() const { return running_.load(); }
    int Port() const { return port_; }
    const std::string& Host() const { return options_.bindHost; }
    std::string Url() const;  // "http://host:port", no trailing slash
    std::string TimestampUrl() const { return Url() + std::string(kTimestampPath); }
    std::string AvatarUrl() const { return Url() + std::string(kAvatarPath); }

    // The full response (status line, headers, body) the server sends for one parsed request.
    // keepAlive is the connection's decision and goes into the Connection header.
    std::string Respond(const HttpRequestHead& head, bool keepAlive, int* status);
    std::string ErrorResponse(int status) const;

    int64_t NowMs() const;

    // One answer as the loops send it: the head (and a small body) as text, then either a shared
    // compressed copy or a range of an open file (sent with sendfile; the reply owns the descriptor).
    struct Reply {
        std::string text;
        std::shared_ptr<const std::string> blob;
        int fileFd = -1;
        int64_t fileOff = 0, fileLen = 0;
        int status = 0;
        size_t Bytes() const { return text.size() + (blob ? blob->size() : 0) + static_cast<size_t>(fileLen); }
    };
    Reply Answer(const HttpRequestHead& head, bool keepAlive);

private:
    struct Loop;
    struct GzipEntry;
    void RunLoop(Loop& loop);
    Reply AnswerFile(const HttpRequestHead& head, bool keepAlive);
    std::shared_ptr<const std::string> CachedGzip(const std::string& path, const struct stat& st, bool* noGain);
    void StoreGzip(const std::string& path, std::shared_ptr<GzipEntry> entry);
    void CompressLoop();

    TimeServerOptions options_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    int port_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<int> connections_{0};
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<std::thread> threads_;
    std::string webRootReal_;  // the web folder with every link resolved, no trailing slash

    // Files compressed on the fly: small ones at once, large ones by one worker thread (served
    // plain until ready, so no loop waits on a compression).
    std::mutex gzipMu_;
    std::condition_variable gzipCv_;
    std::unordered_map<std::string, std::shared_ptr<GzipEntry>> gzipCache_;
    std::deque<std::string> gzipQueue_;
    size_t gzipBytes_ = 0;
    std::atomic<bool> gzipStopFlag_{false};
    std::thread gzipThread_;
};

}  // namespace pb
