// Request reading and answering of the time server, without sockets; and one loopback
// round trip through the HTTP client for scale.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/Http.h"
#include "time/TimeServer.h"

namespace {
const std::string kWrkLike = "GET /api/apps/game/timestamp.action HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n";
// Adds a query string and several more headers to the same path, so the parser has a longer head
// to get through.
const std::string kBrowserLike =
    "GET /api/apps/game/timestamp.action?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko)\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8\r\nAccept-Encoding: gzip, deflate\r\n"
    "Connection: keep-alive\r\nCache-Control: no-cache\r\n\r\n";

pb::TimeServerOptions Options() {
    pb::TimeServerOptions o;
    // The callback does nothing, so the timings include no log output.
    o.accessLog = [](const pb::TimeServerAccess&) {};
    return o;
}

void BM_ParseHead(benchmark::State& state, const std::string& req) {
    pb::TimeServerLimits limits;
    for (auto _ : state) {
        // Made anew on each pass so that no result carries over from the last parse; making and
        // destroying it is part of the measured time.
        pb::HttpRequestHead head;
        int status = 0;
        auto r = pb::ParseRequestHead(req, limits, head, &status);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(head.headBytes);
    }
    // Total bytes over all passes give a rate that heads of different length can share: the 70
    // bytes of kWrkLike over 1000 passes count as 70,000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * req.size()));
}
BENCHMARK_CAPTURE(BM_ParseHead, wrk_like, kWrkLike);
BENCHMARK_CAPTURE(BM_ParseHead, browser_like, kBrowserLike);

// A head cut off at the header limit: the cost of turning a flood away.
void BM_ParseOversizedHead(benchmark::State& state) {
    pb::TimeServerLimits limits;
    // The filler alone is as long as the limit, so the 21 bytes before it put the text over, and
    // no blank line ends the head.
    std::string req = "GET / HTTP/1.1\r\nX-A: " + std::string(limits.maxHeaderBytes, 'a');
    for (auto _ : state) {
        pb::HttpRequestHead head;
        int status = 0;
        benchmark::DoNotOptimize(pb::ParseRequestHead(req, limits, head, &status));
    }
}
BENCHMARK(BM_ParseOversizedHead);

void BM_ParseAndRespond(benchmark::State& state) {
    pb::TimeServer server(Options());
    pb::TimeServerLimits limits;
    for (auto _ : state) {
        pb::HttpRequestHead head;
        int status = 0;
        pb::ParseRequestHead(kWrkLike, limits, head, &status);
        // Needs the head parsed just above, which also supplies the keep-alive choice; the server
        // is never started here.
        std::string out = server.Respond(head, head.keepAlive, &status);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ParseAndRespond);

// One whole GET over loopback through the game's client (a fresh connection each time).
void BM_LoopbackGet(benchmark::State& state) {
    pb::TimeServer server(Options());
    if (!server.Start()) {
        state.SkipWithError("cannot start the server");
        return;
    }
    const std::string url = server.TimestampUrl();
    for (auto _ : state) {
        auto r = pb::http::GetSync(url);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            // SkipWithError only marks the run as failed, so the loop has to be left by hand.
            break;
        }
        benchmark::DoNotOptimize(r.body.data());
    }
}
// Wall time is used because this thread's CPU time would leave out the wait for the answer.
BENCHMARK(BM_LoopbackGet)->UseRealTime();
}  // namespace
