#pragma once
// HTTP GET for the game: runs on a small pool of worker threads and hands the answer to the main
// thread through pb::mainthread::Post, so callbacks run between frames like everything else.
// Only plain http:// is spoken.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pb::http {

struct Options {
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 5000;           // per read; a server that goes quiet this long fails
    size_t maxBodyBytes = 1024 * 1024;  // a larger body fails without being kept
};

struct Response {
    bool ok = false;    // a 2xx answer within the limits
    int status = 0;     // HTTP status, 0 when none arrived
    std::string body;   // the body when ok, else what arrived of an error answer (capped)
    std::string error;  // why it failed, empty when ok
};

using Callback = std::function<void(const Response&)>;

struct Url {
    std::string host;  // without brackets for IPv6
    int port = 80;
    std::string path;  // starts with "/", query included, fragment dropped
};

// Whether this build's client speaks https:// too (the browser's does; the desktop's does not).
bool SpeaksHttps();

// Text of a URL or an answer fit for a log line: printable ASCII, at most 200 characters.
std::string Shorten(std::string_view s);

// Splits an http:// URL (or https:// where the client speaks it). Empty with *error set for
// anything malformed or of another scheme.
std::optional<Url> ParseUrl(std::string_view text, std::string* error = nullptr);

// Starts a GET; the callback runs exactly once, on the main thread (at the next drain of the
// main-thread queue), whatever happens: answer, failure, full queue or shutdown.
void Get(std::string url, const Options& options, Callback callback);
inline void Get(std::string url, Callback callback) { Get(std::move(url), Options{}, std::move(callback)); }

// The same request on the calling thread (tools, tests). Logs failures like Get.
Response GetSync(const std::string& url, const Options& options = {});

// Fails every queued request, interrupts the ones in flight and joins the workers. Their
// callbacks are still posted to the main thread. A later Get starts the workers again.
void Shutdown();

// Requests queued or running.
int Pending();

inline constexpr int kWorkers = 4;     // requests running at once
inline constexpr int kMaxQueued = 64;  // waiting beyond that fail at once

}  // namespace pb::http
