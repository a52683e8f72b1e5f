#include "platform/Http.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <httplib.h>

#include "platform/Log.h"
#include "platform/MainThread.h"

namespace pb::http {
namespace {

constexpr size_t kMaxUrlLength = 2048;

bool IsHostChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Path characters that may go on the wire as they stand; anything else is refused rather than
// guessed at (spaces, controls, non-ASCII).
bool IsPathChar(unsigned char c) {
    return c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' && c != '{' &&
           c != '|' && c != '}';
}

std::string Shorten(std::string_view s) {
    std::string out;
    for (unsigned char c : s.substr(0, 200)) out.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    if (s.size() > 200) out += "...";
    return out;
}

std::string ErrorText(httplib::Error e, const Options& o) {
    switch (e) {
        case httplib::Error::Connection: return "connection failed (refused or unreachable)";
        case httplib::Error::ConnectionTimeout: return fmt::format("connect timed out after {} ms", o.connectTimeoutMs);
        case httplib::Error::Read:
            return fmt::format("no answer (read failed or timed out after {} ms)", o.readTimeoutMs);
        case httplib::Error::Write: return "sending the request failed";
        case httplib::Error::Canceled: return "cancelled";
        default: return "request failed: " + httplib::to_string(e);
    }
}

// Live clients, so that Shutdown can interrupt them.
std::mutex g_liveMu;
std::set<httplib::ClientImpl*> g_live;
std::atomic<bool> g_stopping{false};

Response Run(const std::string& urlText, const Options& options) {
    Response res;
    std::string parseError;
    auto url = ParseUrl(urlText, &parseError);
    if (!url) {
        res.error = parseError;
        log::Error("HTTP GET {}: {}", Shorten(urlText), res.error);
        return res;
    }
    httplib::ClientImpl client(url->host, url->port);
    auto split = [](int ms, time_t& s, time_t& us) {
        ms = std::max(ms, 1);
        s = ms / 1000;
        us = static_cast<time_t>(ms % 1000) * 1000;
    };
    time_t s, us;
    split(options.connectTimeoutMs, s, us);
    client.set_connection_timeout(s, us);
    split(options.readTimeoutMs, s, us);
    client.set_read_timeout(s, us);
    client.set_write_timeout(s, us);
    client.set_keep_alive(false);
    client.set_follow_location(false);
    {
        // Checked under the lock Shutdown takes, so no client slips past its stop() round.
        std::lock_guard lk(g_liveMu);
        if (g_stopping) {
            res.error = "cancelled: HTTP client shutting down";
            return res;
        }
        g_live.insert(&client);
    }

    bool tooLarge = false;
    auto onHead = [&](const httplib::Response& r) {
        res.status = r.status;
        if (r.has_header("Content-Length")) {
            const std::string v = r.get_header_value("Content-Length");
            unsigned long long n = 0;
            auto pr = std::from_chars(v.data(), v.data() + v.size(), n);
            if (pr.ec == std::errc::result_out_of_range || (pr.ec == std::errc() && n > options.maxBodyBytes)) {
                tooLarge = true;
                return false;  // refuse before reading any of it
            }
        }
        return true;
    };
    auto onData = [&](const char* data, size_t len) {
        if (res.body.size() + len > options.maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        res.body.append(data, len);
        return true;
    };
    httplib::Result r = client.Get(url->path, onHead, onData);
    {
        std::lock_guard lk(g_liveMu);
        g_live.erase(&client);
    }

    if (tooLarge) {
        res.body.clear();
        res.error = fmt::format("answer body larger than {} bytes", options.maxBodyBytes);
    } else if (!r) {
        res.body.clear();
        res.error = g_stopping ? "cancelled: HTTP client shutting down" : ErrorText(r.error(), options);
    } else {
        res.status = r->status;
        if (res.status >= 200 && res.status < 300) {
            res.ok = true;
            return res;
        }
        res.error = fmt::format("HTTP status {}", res.status);
    }
    log::Error("HTTP GET {}: {}", Shorten(urlText), res.error);
    return res;
}

struct Job {
    std::string url;
    Options options;
    Callback callback;
};

void Deliver(Callback cb, Response res) {
    if (!cb) return;
    mainthread::Post([cb = std::move(cb), res = std::move(res)] { cb(res); });
}

// The worker pool: started on first use, joined by Shutdown.
struct Pool {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<Job> queue;
    std::vector<std::thread> workers;
    int running = 0;
    bool stop = false;

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lk(mu);
                cv.wait(lk, [&] { return stop || !queue.empty(); });
                if (queue.empty()) return;  // stopping and nothing left
                job = std::move(queue.front());
                queue.pop_front();
                ++running;
            }
            Response res = Run(job.url, job.options);
            Deliver(std::move(job.callback), std::move(res));
            std::lock_guard lk(mu);
            --running;
        }
    }
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // lives to process end; Shutdown joins its threads
    return *pool;
}

}  // namespace

std::optional<Url> ParseUrl(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Url> {
        if (error) *error = "bad URL: " + why;
        return std::nullopt;
    };
    if (text.empty()) return fail("empty");
    if (text.size() > kMaxUrlLength) return fail(fmt::format("longer than {} characters", kMaxUrlLength));
    size_t colon = text.find("://");
    if (colon == std::string_view::npos) return fail("no scheme (expected http://host[:port]/path)");
    std::string scheme(text.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "https") return fail("https is not supported, use http://");
    if (scheme != "http") return fail(fmt::format("scheme '{}' is not supported, use http://", Shorten(scheme)));
    std::string_view rest = text.substr(colon + 3);
    size_t slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    if (authority.find('@') != std::string_view::npos) return fail("user names in URLs are not accepted");
    if (authority.empty()) return fail("no host");

    Url url;
    std::string_view portText;
    if (authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail("unclosed '[' in host");
        std::string_view h = authority.substr(1, close - 1);
        if (h.empty()) return fail("empty IPv6 address");
        for (unsigned char c : h)
            if (!(std::isxdigit(c) || c == ':' || c == '.')) return fail("bad IPv6 address");
        url.host = std::string(h);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return fail("junk after ']'");
            portText = after.substr(1);
            if (portText.empty()) return fail("empty port");
        }
    } else {
        size_t pc = authority.find(':');
        std::string_view h = authority.substr(0, pc);
        if (h.empty()) return fail("no host");
        if (h.size() > 253) return fail("host name too long");
        for (unsigned char c : h)
            if (!IsHostChar(c)) return fail(fmt::format("bad character in host '{}'", Shorten(h)));
        url.host = std::string(h);
        if (pc != std::string_view::npos) {
            portText = authority.substr(pc + 1);
            if (portText.empty()) return fail("empty port");
        }
    }
    if (!portText.empty()) {
        int port = 0;
        auto r = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (r.ec != std::errc() || r.ptr != portText.data() + portText.size() || port < 1 || port > 65535)
            return fail(fmt::format("bad port '{}'", Shorten(portText)));
        url.port = port;
    }
    tail = tail.substr(0, tail.find('#'));
    for (unsigned char c : tail)
        if (!IsPathChar(c)) return fail("bad character in path (spaces and control characters must be escaped)");
    if (tail.empty()) url.path.assign(1, '/');  // not = "/": gcc 12 -O2 warns (-Wrestrict) on that
    else if (tail.front() == '?') url.path = "/" + std::string(tail);
    else url.path = std::string(tail);
    return url;
}

void Get(std::string url, const Options& options, Callback callback) {
    Pool& p = ThePool();
    {
        std::lock_guard lk(p.mu);
        if (!p.stop && static_cast<int>(p.queue.size()) < kMaxQueued) {
            if (p.workers.empty()) {
                g_stopping = false;
                for (int i = 0; i < kWorkers; ++i) p.workers.emplace_back([&p] { p.Work(); });
            }
            p.queue.push_back({std::move(url), options, std::move(callback)});
            p.cv.notify_one();
            return;
        }
    }
    Response res;
    res.error = p.stop ? "cancelled: HTTP client shutting down"
                       : fmt::format("too many requests waiting ({}); try again later", kMaxQueued);
    log::Error("HTTP GET {}: {}", Shorten(url), res.error);
    Deliver(std::move(callback), std::move(res));
}

Response GetSync(const std::string& url, const Options& options) { return Run(url, options); }

void Shutdown() {
    Pool& p = ThePool();
    std::deque<Job> dropped;
    std::vector<std::thread> workers;
    {
        std::lock_guard lk(p.mu);
        p.stop = true;
        g_stopping = true;
        dropped.swap(p.queue);
        workers.swap(p.workers);
    }
    p.cv.notify_all();
    {
        std::lock_guard lk(g_liveMu);
        for (auto* c : g_live) c->stop();
    }
    for (auto& job : dropped) {
        Response res;
        res.error = "cancelled: HTTP client shut down";
        Deliver(std::move(job.callback), std::move(res));
    }
    for (auto& t : workers) t.join();
    std::lock_guard lk(p.mu);
    p.stop = false;
    g_stopping = false;
}

int Pending() {
    Pool& p = ThePool();
    std::lock_guard lk(p.mu);
    return static_cast<int>(p.queue.size()) + p.running;
}

}  // namespace pb::http
