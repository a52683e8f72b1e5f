/*
 * Fetches plain HTTP addresses on a few worker threads and posts each answer to the main thread.
 * Get queues a Job under the pool's lock; a worker takes it, Run does the blocking exchange and
 * Deliver posts the callback. GetSync goes straight to Run on the caller's thread. Two locks are
 * at work: Pool::mu guards the queue and its counters, g_liveMu the clients in flight. Shutdown
 * empties the queue, stops those clients, joins the workers and then leaves the pool ready to
 * start again.
 */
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
// Pointers to clients on the stacks of Run calls. Each is taken out under g_liveMu before its
// client is destroyed, so Shutdown's round meets no dead one.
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
        // Zero or less counts as 1 ms; 1500 ms splits into 1 s and 500000 us.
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
    // A redirect is not followed: a 302 ends below as the error "HTTP status 302".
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
            // A length too big for 64 bits, such as twenty nines, counts as too large. One that is
            // no number passes here and is left to the running total in onData.
            if (pr.ec == std::errc::result_out_of_range || (pr.ec == std::errc() && n > options.maxBodyBytes)) {
                tooLarge = true;
                return false;  // refuse before reading any of it
            }
        }
        return true;
    };
    auto onData = [&](const char* data, size_t len) {
        // Counts what really arrives. With a limit of 10, 8 bytes held and 3 more make 11 and end
        // the transfer; a body of exactly 10 is kept.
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

    // Asked first: a handler that returns false makes the client report a cancelled request, which
    // would hide the real reason.
    if (tooLarge) {
        res.body.clear();
        res.error = fmt::format("answer body larger than {} bytes", options.maxBodyBytes);
    } else if (!r) {
        res.body.clear();
        // A stopped client may report one of several network errors, so the flag decides the
        // wording.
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

// Posts even when the failure is known at once, so a callback never runs inside the Get it was
// given to.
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
                // Raised under the same lock as the pop, so Pending cannot miss a job on its way
                // from queue to worker.
                ++running;
            }
            Response res = Run(job.url, job.options);
            Deliver(std::move(job.callback), std::move(res));
            // Lowered after Deliver: once Pending gives 0, the callbacks of finished jobs are
            // already posted.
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

void Get(std::string url, const Options& options, Callback callback) {
    Pool& p = ThePool();
    {
        std::lock_guard lk(p.mu);
        // Only waiting jobs count here: with 4 running, 64 more may wait and the next one fails.
        if (!p.stop && static_cast<int>(p.queue.size()) < kMaxQueued) {
            if (p.workers.empty()) {
                g_stopping = false;
                for (int i = 0; i < kWorkers; ++i) p.workers.emplace_back([&p] { p.Work(); });
            }
            // url and callback are moved only on this path; the refusal below still needs both.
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

bool SpeaksHttps() { return false; }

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
        // Taken out so the joins can run without the pool's lock, which a worker needs in order to
        // leave. The emptied list also makes a later Get start new threads.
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
    // Lowered only after the joins: a worker waking late would otherwise see no stop and wait for
    // work again, and its join would hang.
    p.stop = false;
    g_stopping = false;
}

int Pending() {
    Pool& p = ThePool();
    std::lock_guard lk(p.mu);
    return static_cast<int>(p.queue.size()) + p.running;
}

}  // namespace pb::http
