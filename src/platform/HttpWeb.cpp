// HTTP GET in the browser: the page's own fetch machinery (emscripten_fetch, an XMLHttpRequest
// underneath) instead of worker threads and sockets. Answers arrive on the page's event loop,
// between frames, and are handed on through pb::mainthread::Post like the desktop's, so a
// callback still runs at the start of the next frame.
#include <algorithm>
#include <cstring>
#include <emscripten/fetch.h>
#include <map>

#include <fmt/format.h>

#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace pb::http {
namespace {

struct Job {
    std::string url;
    Options options;
    Callback callback;
};

// Requests in flight, by a number of their own: the fetch's user data carries the number, not a
// pointer, so an answer that comes after Shutdown finds nothing and is dropped.
std::map<uint64_t, Job> g_live;
uint64_t g_next = 1;

void Deliver(Callback cb, Response res) {
    if (!cb) return;
    mainthread::Post([cb = std::move(cb), res = std::move(res)] { cb(res); });
}

void Finished(emscripten_fetch_t* fetch, bool transportOk) {
    const auto id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fetch->userData));
    auto it = g_live.find(id);
    if (it == g_live.end()) {
        emscripten_fetch_close(fetch);
        return;
    }
    Job job = std::move(it->second);
    g_live.erase(it);
    Response res;
    res.status = fetch->status;
    const size_t n = static_cast<size_t>(fetch->numBytes);
    if (n > job.options.maxBodyBytes) {
        res.error = fmt::format("answer larger than {} bytes", job.options.maxBodyBytes);
    } else if (fetch->data && n > 0) {
        res.body.assign(fetch->data, n);
    }
    if (res.error.empty()) {
        if (res.status == 0) {
            res.error = transportOk ? "no answer" : "connection failed (refused, unreachable or timed out)";
        } else if (res.status < 200 || res.status > 299) {
            res.error = fmt::format("HTTP status {}", res.status);
            if (res.body.size() > 4096) res.body.resize(4096);
        } else {
            res.ok = true;
        }
    } else {
        res.body.clear();
    }
    emscripten_fetch_close(fetch);
    if (!res.ok) log::Error("HTTP GET {}: {}", Shorten(job.url), res.error);
    Deliver(std::move(job.callback), std::move(res));
}

void OnSuccess(emscripten_fetch_t* fetch) { Finished(fetch, true); }
void OnError(emscripten_fetch_t* fetch) { Finished(fetch, false); }

}  // namespace

bool SpeaksHttps() { return true; }

void Get(std::string url, const Options& options, Callback callback) {
    Response res;
    std::string why;
    // Relative addresses ("/api/...") are the page's own origin; absolute ones are checked as on
    // the desktop.
    const bool relative = !url.empty() && url.front() == '/' && url.size() <= 2048;
    if (!relative && !ParseUrl(url, &why)) {
        res.error = why;
    } else if (static_cast<int>(g_live.size()) >= kWorkers + kMaxQueued) {
        res.error = fmt::format("too many requests waiting ({}); try again later", kMaxQueued);
    }
    if (!res.error.empty()) {
        log::Error("HTTP GET {}: {}", Shorten(url), res.error);
        Deliver(std::move(callback), std::move(res));
        return;
    }
    const uint64_t id = g_next++;
    g_live[id] = Job{url, options, std::move(callback)};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.timeoutMSecs =
        static_cast<unsigned long>(std::max(1, options.connectTimeoutMs) + std::max(1, options.readTimeoutMs));
    attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    emscripten_fetch(&attr, url.c_str());
}

Response GetSync(const std::string& url, const Options&) {
    Response res;
    res.error = "a browser page cannot wait for an answer; use Get";
    log::Error("HTTP GET {}: {}", Shorten(url), res.error);
    return res;
}

void Shutdown() {
    // The fetches still running answer into nothing (their numbers are gone); their callers
    // hear "cancelled" now, as on the desktop.
    auto live = std::move(g_live);
    g_live.clear();
    for (auto& [id, job] : live) {
        Response res;
        res.error = "cancelled: HTTP client shut down";
        Deliver(std::move(job.callback), std::move(res));
    }
}

int Pending() { return static_cast<int>(g_live.size()); }

}  // namespace pb::http
