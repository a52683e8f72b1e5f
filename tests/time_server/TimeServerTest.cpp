/*
 * Runs the time server over real loopback connections and checks what a client sees. Well-formed
 * requests mostly go through the HTTP client, while malformed, partial, pipelined or oversized
 * ones are written to raw sockets. Most tests start a server inside the test process with a fixed
 * clock, then read its port and URLs, which are valid only after a successful Start. The last
 * tests launch the stand-alone program, learn its port from its output and end it with signals.
 */
#include <atomic>
#include <fstream>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "RawSocket.h"
#include "platform/AvatarPicture.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "time/EmbeddedTimeServer.h"
#include "time/LocalClock.h"
#include "time/TimeServer.h"

using namespace std::chrono_literals;
using pb::TimeServer;
using timetest::Connect;
using timetest::CountOf;
using timetest::ReadFor;
using timetest::SendAll;

namespace {
constexpr int64_t kNow = 1'700'000'000'000;

// Options with a constant clock, so response bodies can be compared exactly, and an access log
// callback that does nothing. Tests that need other limits, a port or a real log callback change
// the result before moving it into the server.
pb::TimeServerOptions FixedClock(bool quoted = false) {
    pb::TimeServerOptions o;
    o.quoted = quoted;
    o.nowMs = [] { return kNow; };
    o.accessLog = [](const pb::TimeServerAccess&) {};
    return o;
}

// Resident memory of this process in kB, read from Linux's /proc. stol skips the blanks after the
// "VmRSS:" label and stops at the unit. The result is 0 if the line is not found.
long RssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Each header in extra must bring its own CRLF, because the CRLF added at the end is the blank
// line that closes the header block.
std::string Req(const std::string& target, const std::string& extra = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}
}  // namespace

TEST(TimeServer, AnswersTheStampPlainAndQuotedAndRefusesOtherPaths) {
    for (bool quoted : {false, true}) {
        TimeServer s(FixedClock(quoted));
        ASSERT_TRUE(s.Start());
        ASSERT_GT(s.Port(), 0);
        auto r = pb::http::GetSync(s.TimestampUrl());
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, quoted ? "\"1700000000000\"" : "1700000000000");

        auto query = pb::http::GetSync(s.TimestampUrl() + "?x=1");
        EXPECT_EQ(query.body, r.body);

        // Near misses of the served paths: one letter too many, a parent directory and a child of
        // a file. They would wrongly match if the server compared prefixes.
        for (const char* path : {"/", "/api/apps/game/timestamp.actionx", "/api/apps/game", "/avatar.png/x"}) {
            auto nf = pb::http::GetSync(s.Url() + path);
            EXPECT_FALSE(nf.ok) << path;
            EXPECT_EQ(nf.status, 404) << path;
        }
    }
}

TEST(TimeServer, ServesTheDrawnAvatarAsPng) {
    const std::string& png = pb::AvatarPng();
    ASSERT_GT(png.size(), 50u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // A PNG starts with an 8-byte signature and then a 4-byte chunk length, so the first chunk
    // type is at offset 12. The closing IEND chunk has no data, which leaves its 4-byte type and
    // 4-byte checksum as the last 8 bytes.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");

    TimeServer s(FixedClock());
    ASSERT_TRUE(s.Start());
    auto r = pb::http::GetSync(s.AvatarUrl());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, png);
}

TEST(TimeServer, MethodsHeadKeepAliveAndPipelining) {
    TimeServer s(FixedClock());
    ASSERT_TRUE(s.Start());
    int fd = Connect(s.Port());
    ASSERT_GE(fd, 0);
    // Three requests in one write: all answered, in order, on the one connection.
    ASSERT_TRUE(SendAll(fd, Req("/api/apps/game/timestamp.action") + Req("/nope") +
                                "HEAD /api/apps/game/timestamp.action HTTP/1.1\r\nHost: t\r\n\r\n"));
    std::string got = ReadFor(fd, 1s, nullptr, 4096);
    EXPECT_EQ(CountOf(got, "HTTP/1.1 "), 3) << got;
    EXPECT_LT(got.find("200 OK"), got.find("404 Not Found"));
    // The stamp may appear once, from the GET; a body on the HEAD answer would make it two.
    EXPECT_EQ(CountOf(got, "1700000000000"), 1) << "HEAD carries no body";
    // Goes out on the same socket, so it also shows that neither the 404 nor the HEAD ended the
    // connection. The two body bytes match Content-Length.
    ASSERT_TRUE(SendAll(fd, "POST /api/apps/game/timestamp.action HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi"));
    got = ReadFor(fd, 1s, nullptr, 4096);
    EXPECT_NE(got.find("405 Method Not Allowed"), std::string::npos) << got;
    EXPECT_NE(got.find("Allow: GET, HEAD"), std::string::npos);
    close(fd);

    // HTTP/1.0 and "Connection: close" end the connection after the answer.
    for (const std::string& req : {std::string("GET /api/apps/game/timestamp.action HTTP/1.0\r\n\r\n"),
                                   Req("/api/apps/game/timestamp.action", "Connection: close\r\n")}) {
        fd = Connect(s.Port());
        ASSERT_TRUE(SendAll(fd, req));
        bool closed = false;
        got = ReadFor(fd, 2s, &closed);
        EXPECT_TRUE(closed) << req;
        EXPECT_NE(got.find("Connection: close"), std::string::npos);
        close(fd);
    }
}

TEST(TimeServer, MalformedAndOversizedRequestsGetAnErrorAndAClose) {
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // Each request breaks one rule. The huge length does not fit in 64 bits, yet must be reported
    // as too large (413) and not as malformed (400). The 101 extra headers total only about 900
    // bytes, so their number triggers the 431 and not the 8 KB size cap, which the 9000-byte
    // header exceeds. In the last row the letter after \x01 must not be a hex digit, or it would
    // become part of the escape.
    const std::vector<Case> cases = {
        {"garbage", "hello\r\n\r\n", "400"},
        {"no version", "GET /\r\n\r\n", "400"},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", "505"},
        {"bad header", "GET / HTTP/1.1\r\nno colon here\r\n\r\n", "400"},
        {"bad length", Req("/", "Content-Length: 12a\r\n"), "400"},
        {"two lengths", Req("/", "Content-Length: 1\r\nContent-Length: 2\r\n"), "400"},
        {"chunked", Req("/", "Transfer-Encoding: chunked\r\n"), "501"},
        {"body over the cap", Req("/api/apps/game/timestamp.action", "Content-Length: 5000\r\n"), "413"},
        {"huge length", Req("/", "Content-Length: 99999999999999999999999\r\n"), "413"},
        {"header over the cap", Req("/", "X-Big: " + std::string(9000, 'a') + "\r\n"), "431"},
        {"too many headers",
         [] {
             std::string many;
             for (int i = 0; i < 101; ++i) many += "X-" + std::to_string(i) + ": a\r\n";
             return Req("/", many);
         }(),
         "431"},
        {"control in target", "GET /a\x01z HTTP/1.1\r\n\r\n", "400"},
    };
    TimeServer s(FixedClock());
    ASSERT_TRUE(s.Start());
    for (const auto& c : cases) {
        int fd = Connect(s.Port());
        ASSERT_GE(fd, 0);
        // The result is not checked, since the server may answer and close before the whole
        // request has been written.
        SendAll(fd, c.request);
        bool closed = false;
        std::string got = ReadFor(fd, 2s, &closed);
        EXPECT_EQ(got.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.what << ": " << got;
        EXPECT_TRUE(closed) << c.what;
        close(fd);
    }
    // Still serving after all that.
    EXPECT_TRUE(pb::http::GetSync(s.TimestampUrl()).ok);
}

TEST(TimeServer, HeaderFloodIsCutOffWithoutGrowingMemory) {
    TimeServer s(FixedClock());
    ASSERT_TRUE(s.Start());
    // Measured after Start, so the server's own start-up memory is not counted. Server and test
    // share one process, so growth in either shows up here.
    long before = RssKb();
    // 64 MB of header line: the server answers 431 after its 8 KB and stops reading.
    int fd = Connect(s.Port());
    ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.1\r\nX-A: "));
    std::string chunk(1 << 16, 'a');
    int sent = 0;
    // A failed send means the server has closed its end. Some chunks may still succeed before
    // that, because the kernel buffers them, so the test asks only that the loop ends before all
    // 1024 are sent.
    for (; sent < 1024; ++sent)
        if (!SendAll(fd, chunk)) break;
    std::string got = ReadFor(fd, 2s, nullptr, 4096);
    close(fd);
    EXPECT_LT(sent, 1024) << "the server should have closed the connection";
    // The limit is 16 MB in kB, a quarter of the full flood.
    EXPECT_LT(RssKb() - before, 16 * 1024) << "memory grew with the flood";
    // An empty read is accepted: closing a socket with unread input can reset the connection and
    // discard the answer on its way to the client.
    if (!got.empty()) {
        EXPECT_EQ(got.rfind("HTTP/1.1 431", 0), 0u) << got;
    }
}

TEST(TimeServer, ConnectionCapAndSlowClientsDoNotStopService) {
    pb::TimeServerOptions o = FixedClock();
    o.limits.maxConnections = 20;
    o.limits.requestTimeoutMs = 300;
    o.limits.keepAliveTimeoutMs = 300;
    TimeServer s(std::move(o));
    ASSERT_TRUE(s.Start());

    // 200 connections that send half a request and wait: past the cap each new one closes the
    // oldest, and the last ones are closed when their request time runs out.
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        int fd = Connect(s.Port());
        ASSERT_GE(fd, 0);
        // The blank line that ends the headers is missing, so the request stays incomplete and its
        // time limit applies.
        SendAll(fd, "GET /api/apps/game/timestamp.action HTTP/1.1\r\n");
        idle.push_back(fd);
    }
    int closedEarly = 0;
    for (int fd : idle) {
        bool closed = false;
        ReadFor(fd, 5ms, &closed);
        closedEarly += closed;
    }
    // With a cap of 20, about 180 of the 200 should be pushed out; 150 leaves room for closes that
    // have not arrived within the 5 ms read.
    EXPECT_GE(closedEarly, 150);
    // Goes over all sockets again, including those already seen closed, and closes them only now.
    // The 3 s wait is ten times the 300 ms request limit.
    for (int fd : idle) {
        bool closed = false;
        ReadFor(fd, 3s, &closed);
        EXPECT_TRUE(closed) << "a slow request must time out";
        close(fd);
    }
    pb::http::Options quick;
    quick.readTimeoutMs = 2000;
    auto r = pb::http::GetSync(s.TimestampUrl(), quick);
    EXPECT_TRUE(r.ok) << r.error;
}

TEST(TimeServer, StopsCleanlyAndFreesThePort) {
    auto s = std::make_unique<TimeServer>(FixedClock());
    ASSERT_TRUE(s->Start());
    int port = s->Port();
    int held = Connect(port);  // an open connection must not hold up Stop
    ASSERT_GE(held, 0);
    s->Stop();
    // A second Stop must be harmless.
    s->Stop();
    EXPECT_FALSE(s->Running());
    close(held);
    EXPECT_LT(Connect(port), 0);
    pb::TimeServerOptions again = FixedClock();
    again.port = port;
    TimeServer s2(std::move(again));
    EXPECT_TRUE(s2.Start()) << "the port should be free again";

    pb::TimeServerOptions clash = FixedClock();
    clash.port = port;
    // s2 is still alive and holds the port, which is what makes this Start fail.
    TimeServer s3(std::move(clash));
    std::string error;
    EXPECT_FALSE(s3.Start(&error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

TEST(TimeServer, AccessLogHasOneLinePerRequest) {
    pb::TimeServerOptions o = FixedClock();
    // The callback can run on a server thread, so the list is locked. Mutex and list are declared
    // before the server and therefore outlive it.
    std::mutex mu;
    std::vector<pb::TimeServerAccess> lines;
    o.accessLog = [&](const pb::TimeServerAccess& a) {
        std::lock_guard lk(mu);
        lines.push_back(a);
    };
    TimeServer s(std::move(o));
    ASSERT_TRUE(s.Start());
    pb::http::GetSync(s.TimestampUrl());
    pb::http::GetSync(s.Url() + "/missing");
    std::lock_guard lk(mu);
    // There is no wait before this check, so it relies on each line being logged before the client
    // call returns.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].method, "GET");
    EXPECT_EQ(lines[0].target, "/api/apps/game/timestamp.action");
    EXPECT_EQ(lines[0].status, 200);
    EXPECT_EQ(lines[1].status, 404);
    EXPECT_EQ(lines[0].peer.rfind("127.0.0.1:", 0), 0u);
}

TEST(EmbeddedTimeServer, ServesTheGivenClockOnLoopbackUntilDestroyed) {
    // Atomic because the server may read the clock on another thread while the test changes it.
    // The later change by 1234 ms shows that the clock is read again for each request.
    std::atomic<int64_t> now{kNow};
    int port = 0;
    {
        pb::EmbeddedTimeServer e([&] { return now.load(); });
        ASSERT_TRUE(e.Ok()) << e.Error();
        port = e.Port();
        EXPECT_EQ(e.BaseUrl(), "http://127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(pb::http::GetSync(e.TimestampUrl()).body, "1700000000000");
        now = kNow + 1234;
        EXPECT_EQ(pb::http::GetSync(e.TimestampUrl()).body, "1700000001234");
        EXPECT_TRUE(pb::http::GetSync(e.AvatarUrl()).ok);
    }
    EXPECT_LT(Connect(port), 0) << "destroyed server still listening";
}

TEST(TimeServerProgram, PrintsItsPortServesAndStopsOnSigterm) {
    timetest::ChildProcess child;
    // Port 0 lets the system choose a free port, so the test has to take the number from the
    // program's output, after the last colon.
    ASSERT_TRUE(child.Start({PAINTBOT_TIME_SERVER_EXE, "--port", "0", "--quoted", "--now", "2024-02-29 12:00:00"}));
    auto line = child.ReadLineWith("listening on", 10s);
    ASSERT_TRUE(line) << "no port printed";
    int port = std::stoi(line->substr(line->rfind(':') + 1));
    ASSERT_GT(port, 0);

    auto r = pb::http::GetSync("http://127.0.0.1:" + std::to_string(port) + "/api/apps/game/timestamp.action");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_GE(r.body.size(), 3u);
    EXPECT_EQ(r.body.front(), '"');
    // Skips the opening quote; stod stops by itself at the closing one.
    double stamp = std::stod(r.body.substr(1));
    // Reads the --now text as local time, so the test and the program must be in the same time
    // zone for the bounds to hold.
    double start = *pb::localclock::UnixMsFromLocal(pb::DateTime::Make(2024, 2, 29, 12, 0, 0));
    EXPECT_GE(stamp, start);
    EXPECT_LT(stamp, start + 30'000) << "the set clock runs on from --now";

    auto status = child.Stop(SIGTERM, 10s);
    ASSERT_TRUE(status) << "did not stop on SIGTERM";
    // True only for a normal exit. A process killed by the signal itself would fail here, so the
    // program has to handle SIGTERM.
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(TimeServerProgram, StopsOnSigintAndRejectsABadNow) {
    timetest::ChildProcess child;
    ASSERT_TRUE(child.Start({PAINTBOT_TIME_SERVER_EXE, "--port", "0"}));
    // Waits until the program is listening, so the signal does not arrive in the middle of
    // start-up.
    ASSERT_TRUE(child.ReadLineWith("listening on", 10s));
    auto status = child.Stop(SIGINT, 10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

    timetest::ChildProcess bad;
    ASSERT_TRUE(bad.Start({PAINTBOT_TIME_SERVER_EXE, "--port", "0", "--now", "2024-13-40 99:00:00"}));
    auto st = bad.Stop(0, 10s);  // signal 0: just wait for it to exit on its own
    ASSERT_TRUE(st);
    // The refusal must be a normal exit with a non-zero code, not a crash.
    EXPECT_TRUE(WIFEXITED(*st));
    EXPECT_NE(WEXITSTATUS(*st), 0);
}
