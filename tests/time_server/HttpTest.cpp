/*
 * Tests the HTTP client against a real time server, hand-made sockets that stay silent or send too
 * much, and Python's file server. Asynchronous requests finish on worker threads, but their
 * callbacks run only when the test drains the main-thread queue, which PumpUntil does in short
 * steps. GetSync returns its response directly and needs no draining. Each server listens on a
 * loopback port picked by the system, so tests need no fixed port.
 */
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "RawSocket.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "support/TempDir.h"
#include "time/TimeServer.h"

using namespace std::chrono_literals;
namespace http = pb::http;

namespace {

// Drains the main-thread queue until done() or the time is up.
template <typename F>
bool PumpUntil(F done, std::chrono::milliseconds within) {
    // The condition is tested before the clock, so a condition that already holds succeeds even
    // with no time allowed. Callbacks run on the calling thread, inside Drain.
    auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pb::mainthread::Drain();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A listening socket nobody accepts from: connects succeed, no answer ever comes.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, which lets the system choose a free one; getsockname then reads
        // back which it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The kernel completes handshakes for queued connections by itself, so clients connect
        // although accept is never called.
        listen(fd, 64);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentServer() { close(fd); }
};

// Answers one request with a body of n bytes and no length, ended by closing.
struct FloodServer {
    // Declared before the thread, so the socket exists when the thread starts and outlives it: the
    // destructor joins before members are destroyed.
    SilentServer sock;
    std::thread t;
    explicit FloodServer(size_t n) {
        t = std::thread([this, n] {
            pollfd p{sock.fd, POLLIN, 0};
            // The bounded wait lets the thread end, and the destructor's join return, even if no
            // client ever connects.
            if (poll(&p, 1, 5000) <= 0) return;
            int c = accept(sock.fd, nullptr, nullptr);
            if (c < 0) return;
            // Takes in the request before answering. The client keeps its side open and sends less
            // than 1024 bytes, so this usually lasts the full 200 ms.
            timetest::ReadFor(c, 200ms, nullptr, 1024);
            std::string body(n, 'x');
            // The result is ignored because the client may hang up as soon as its cap is passed.
            timetest::SendAll(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
            close(c);
        });
    }
    ~FloodServer() { t.join(); }
};

// Binding and then closing yields a port that was free a moment ago, so a connection to it should
// be refused.
int FreePortNobodyListensOn() {
    SilentServer s;
    return s.port;  // closed again when s goes
}

// The fixed clock makes the timestamp body exactly "42", and the empty access log keeps test
// output short.
pb::TimeServerOptions Quiet() {
    pb::TimeServerOptions o;
    o.nowMs = [] { return int64_t{42}; };
    o.accessLog = [](const pb::TimeServerAccess&) {};
    return o;
}

}  // namespace

TEST(Http, GetDeliversOnTheMainThreadOnlyWhenDrained) {
    pb::TimeServer s(Quiet());
    ASSERT_TRUE(s.Start());
    std::atomic<int> calls{0};
    http::Response got;
    std::thread::id where;
    http::Get(s.TimestampUrl(), [&](const http::Response& r) {
        got = r;
        where = std::this_thread::get_id();
        ++calls;
    });
    // Long enough for a worker to finish a loopback request, so a count of zero shows that the
    // callback is held back rather than merely late.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(calls.load(), 0) << "must wait for the frame loop";
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }, 5s));
    EXPECT_EQ(calls.load(), 1);
    // The callback must have run on the test's own thread, not on the worker that made the
    // request.
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "42");
    EXPECT_TRUE(got.error.empty());
}

TEST(Http, FailuresCarryAClearErrorAndALogLine) {
    pb::TimeServer s(Quiet());
    ASSERT_TRUE(s.Start());
    SilentServer silent;
    // Its thread waits five seconds for a client, so the cases ahead of it in the table must be
    // quick; the slowest is meant to give up after 300 ms.
    FloodServer flood(1 << 20);

    http::Options fast;
    fast.connectTimeoutMs = 1000;
    fast.readTimeoutMs = 300;
    http::Options small = fast;
    small.maxBodyBytes = 100;
    http::Options capped = fast;
    capped.maxBodyBytes = 64 * 1024;
    // Longer than the others because the flood server spends up to 200 ms on the request before it
    // sends anything.
    capped.readTimeoutMs = 3000;

    struct Case {
        const char* what;
        std::string url;
        http::Options options;
        // Zero when no reply was received. An over-cap body still reports 200, since its status
        // line arrived before the body was refused.
        int status;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"error status", s.Url() + "/missing", fast, 404, "HTTP status 404"},
        {"refused", "http://127.0.0.1:" + std::to_string(FreePortNobodyListensOn()) + "/", fast, 0,
         "connection failed"},
        {"never answers", "http://127.0.0.1:" + std::to_string(silent.port) + "/", fast, 0, "no answer"},
        {"declared body over the cap", s.AvatarUrl(), small, 200, "larger than 100 bytes"},
        {"1 MB streamed body over the cap", "http://127.0.0.1:" + std::to_string(flood.sock.port) + "/", capped, 200,
         "larger than 65536 bytes"},
        {"malformed URL", "http//nope", fast, 0, "bad URL"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the log check below cannot be met by a line from an earlier
        // one.
        pb::log::ClearCaptured();
        auto t0 = std::chrono::steady_clock::now();
        http::Response r = http::GetSync(c.url, c.options);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << c.what;
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
        EXPECT_TRUE(pb::log::Contains(c.error, pb::log::Level::Error)) << c.what;
        if (c.status == 200) {
            EXPECT_TRUE(r.body.empty()) << c.what << ": an over-cap body is not kept";
        }
    }
}

TEST(Http, ParseUrl) {
    struct Ok {
        const char* url;
        const char* host;
        int port;
        const char* path;
    };
    // A missing port becomes 80 and a missing path becomes "/". The fragment is dropped, a query
    // directly after the host gains a slash, and an IPv6 host loses its brackets.
    for (const Ok& c : std::vector<Ok>{
             {"http://127.0.0.1:8080/api/apps/game/timestamp.action", "127.0.0.1", 8080,
              "/api/apps/game/timestamp.action"},
             {"HTTP://Example.com", "Example.com", 80, "/"},
             {"http://h/p?q=1#frag", "h", 80, "/p?q=1"},
             {"http://h?q", "h", 80, "/?q"},
             {"http://[::1]:9/x", "::1", 9, "/x"},
         }) {
        std::string err;
        auto u = http::ParseUrl(c.url, &err);
        ASSERT_TRUE(u) << c.url << ": " << err;
        EXPECT_EQ(u->host, c.host);
        EXPECT_EQ(u->port, c.port);
        EXPECT_EQ(u->path, c.path);
    }
    struct Bad {
        std::string url;
        const char* error;
    };
    // Each text is only a part of the expected message. Ports 0 and 65536 lie just outside the
    // valid range, and the line break in a path would otherwise end the request line and begin a
    // header.
    for (const Bad& c : std::vector<Bad>{
             {"", "empty"},
             {"127.0.0.1:80/x", "no scheme"},
             {"https://h/x", "https is not supported"},
             {"ftp://h/x", "not supported"},
             {"http://", "no host"},
             {"http://:80/", "no host"},
             {"http://user:pw@h/", "user names"},
             {"http://h:0/", "bad port"},
             {"http://h:65536/", "bad port"},
             {"http://h:8x/", "bad port"},
             {"http://h:/", "empty port"},
             {"http://h o/", "bad character in host"},
             {"http://[::1/", "unclosed"},
             {"http://h/a b", "bad character in path"},
             {"http://h/a\r\nX-Injected: 1", "bad character in path"},
             {"http://h/" + std::string(3000, 'a'), "longer than"},
         }) {
        std::string err;
        EXPECT_FALSE(http::ParseUrl(c.url, &err)) << c.url;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.url << ": " << err;
    }
}

TEST(Http, ShutdownFailsWaitingRequestsAndInterruptsRunningOnes) {
    SilentServer silent;
    http::Options slow;
    slow.readTimeoutMs = 30'000;  // only Shutdown can end these in time
    std::atomic<int> calls{0}, failures{0};
    // More requests than workers, so at least six are still queued at shutdown and both the
    // waiting and the running kind are covered.
    const int n = http::kWorkers + 6;
    for (int i = 0; i < n; ++i)
        http::Get("http://127.0.0.1:" + std::to_string(silent.port) + "/", slow, [&](const http::Response& r) {
            ++calls;
            // Adds one only for a failure whose message says "cancelled", so a timeout or a
            // refused connection would leave the total short of n.
            failures += !r.ok && r.error.find("cancelled") != std::string::npos;
        });
    std::this_thread::sleep_for(200ms);  // let the workers pick some up
    auto t0 = std::chrono::steady_clock::now();
    http::Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_EQ(http::Pending(), 0);
    // Shutdown leaves nothing pending, yet the callbacks still have to be drained, one for each
    // request.
    ASSERT_TRUE(PumpUntil([&] { return calls == n; }, 5s)) << calls.load();
    EXPECT_EQ(failures.load(), n);

    // Usable again afterwards.
    pb::TimeServer s(Quiet());
    ASSERT_TRUE(s.Start());
    bool ok = false;
    http::Get(s.TimestampUrl(), [&](const http::Response& r) {
        ok = r.ok;
        ++calls;
    });
    // The counter carries on from the n cancelled requests, so n + 1 means that the new one has
    // been delivered.
    ASSERT_TRUE(PumpUntil([&] { return calls == n + 1; }, 5s));
    EXPECT_TRUE(ok);
}

TEST(Http, SpeaksOrdinaryHttpToPythonsServer) {
    testing_support::TempDir dir;
    {
        std::ofstream(dir.path() / "hello.txt") << "hello from disk\n";
        std::ofstream big(dir.path() / "big.bin", std::ios::binary);
        big << std::string(1 << 20, 'b');
    }
    timetest::ChildProcess py;
    // The -u switch turns off output buffering; without it the start line could sit in Python's
    // buffer and never reach the pipe. Port 0 lets the system choose.
    ASSERT_TRUE(py.Start({"python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "0"}, dir.path().string()));
    auto line = py.ReadLineWith("Serving HTTP on", 15s);
    if (!line) {
        py.Kill();
        GTEST_SKIP() << "python3 http.server did not start";
    }
    // "Serving HTTP on 127.0.0.1 port 43210 (http://127.0.0.1:43210/) ..."
    size_t at = line->find(" port ");
    ASSERT_NE(at, std::string::npos) << *line;
    // " port " is six characters long, so the number starts at at + 6, and stoi stops at the space
    // after it: "43210 (http" gives 43210.
    int port = std::stoi(line->substr(at + 6));
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    auto r = http::GetSync(base + "/hello.txt");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "hello from disk\n");

    auto missing = http::GetSync(base + "/absent.txt");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);

    http::Options capped;
    // Half the size of big.bin, so the same file fails here and passes below under the default
    // cap.
    capped.maxBodyBytes = 512 * 1024;
    auto big = http::GetSync(base + "/big.bin", capped);
    EXPECT_FALSE(big.ok);
    EXPECT_NE(big.error.find("larger than"), std::string::npos) << big.error;
    EXPECT_TRUE(big.body.empty());
    auto whole = http::GetSync(base + "/big.bin");  // the default cap of 1 MB takes it exactly
    EXPECT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.body.size(), size_t{1} << 20);

    py.Stop(SIGTERM, 5s);
}
