// time_server_load: many slow or idle clients against a running time server while one normal
// client asks for a path again and again; prints how many of its requests were answered within
// a second and the latency percentiles.
//
//   time_server_load --port P [--slow 2000] [--seconds 20] [--path /api/apps/game/timestamp.action]
//                    [--mode mixed|idle|trickle] [--reconnect-ms 50] [--pause-ms 25] [--fresh 1]
//
// idle clients connect and send nothing; trickle clients send a request head one short header
// line every half second and never finish it. Both reconnect (after --reconnect-ms) whenever the
// server closes them, as a crowd of bad clients would.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

struct Args {
    int port = 0;
    int slow = 2000;
    int seconds = 20;
    std::string path = "/api/apps/game/timestamp.action";
    std::string mode = "mixed";
    int reconnectMs = 50;
    int pauseMs = 25;
    bool fresh = false;  // a new connection for every request of the normal client
};

int StartConnect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// The crowd: one epoll loop for every slow client.
struct SlowClient {
    int fd = -1;
    bool trickle = false;
    int64_t nextAt = 0;  // next header line (trickle) or reconnect (when fd < 0)
    int sentLines = 0;
};

void RunCrowd(const Args& args, std::atomic<bool>& stop, std::atomic<long>& reconnects, std::atomic<int>& open) {
    int ep = epoll_create1(EPOLL_CLOEXEC);
    std::vector<SlowClient> clients(static_cast<size_t>(args.slow));
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i].trickle = args.mode == "trickle" || (args.mode == "mixed" && i % 2 == 1);
        clients[i].nextAt = 0;
    }
    auto connectOne = [&](size_t i) {
        SlowClient& c = clients[i];
        c.fd = StartConnect(args.port);
        c.sentLines = 0;
        if (c.fd < 0) {
            c.nextAt = NowMs() + args.reconnectMs;
            return;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
        c.nextAt = NowMs() + 10;
        open.fetch_add(1);
    };
    auto drop = [&](size_t i) {
        SlowClient& c = clients[i];
        if (c.fd < 0) return;
        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        c.nextAt = NowMs() + args.reconnectMs;
        open.fetch_sub(1);
        reconnects.fetch_add(1);
    };
    // Open the crowd gradually (the listen queue would otherwise decide who gets in).
    for (size_t i = 0; i < clients.size(); ++i) {
        connectOne(i);
        if (i % 200 == 199) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<epoll_event> events(512);
    while (!stop.load()) {
        int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 20);
        for (int k = 0; k < n; ++k) {
            size_t i = events[k].data.u64;
            char buf[4096];
            ssize_t got = recv(clients[i].fd, buf, sizeof buf, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) drop(i);
        }
        int64_t now = NowMs();
        for (size_t i = 0; i < clients.size(); ++i) {
            SlowClient& c = clients[i];
            if (now < c.nextAt) continue;
            if (c.fd < 0) {
                connectOne(i);
                continue;
            }
            if (!c.trickle) {
                c.nextAt = now + 1'000'000;
                continue;
            }
            std::string line = c.sentLines == 0 ? "GET / HTTP/1.1\r\n" : "X-Wait: a\r\n";
            if (send(c.fd, line.data(), line.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
                drop(i);
                continue;
            }
            ++c.sentLines;
            c.nextAt = now + 500;
        }
    }
    for (size_t i = 0; i < clients.size(); ++i)
        if (clients[i].fd >= 0) close(clients[i].fd);
    close(ep);
}

// The normal client: keep-alive like a browser, connecting again when the server closes it;
// a request's time counts from its first try to its full answer.
struct Result {
    std::vector<double> latencyMs;  // answered ones
    int failed = 0;
};

bool WaitFor(int fd, short what, int64_t deadline) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, what, 0};
    return poll(&p, 1, static_cast<int>(left)) > 0;
}

// One try on a connection; true with the whole answer read.
bool TryOnce(int& fd, const Args& args, const std::string& req, int64_t deadline) {
    if (fd < 0) {
        fd = StartConnect(args.port);
        if (fd < 0) return false;
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) return false;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) return false;
    std::string in;
    size_t need = std::string::npos;
    while (need == std::string::npos || in.size() < need) {
        if (!WaitFor(fd, POLLIN, deadline)) return false;
        char buf[65536];
        ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            return false;
        }
        in.append(buf, static_cast<size_t>(got));
        size_t end = in.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
            size_t cl = in.find("Content-Length: ");
            size_t body = cl == std::string::npos || cl > end ? 0 : std::strtoul(in.c_str() + cl + 16, nullptr, 10);
            need = end + 4 + body;
        }
    }
    if (in.find("Connection: close") != std::string::npos) {
        close(fd);
        fd = -1;
    }
    return in.rfind("HTTP/1.1 200", 0) == 0;
}

Result RunNormal(const Args& args, std::atomic<bool>& stop) {
    Result r;
    const std::string req = "GET " + args.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip\r\n\r\n";
    int fd = -1;
    while (!stop.load()) {
        auto start = Clock::now();
        int64_t deadline = NowMs() + 5000;
        bool ok = false;
        while (!ok && NowMs() < deadline) {
            ok = TryOnce(fd, args, req, deadline);
            if (!ok && fd >= 0) {
                close(fd);
                fd = -1;
            }
        }
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (args.fresh && fd >= 0) {
            close(fd);
            fd = -1;
        }
        if (ok) r.latencyMs.push_back(ms);
        else ++r.failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(args.pauseMs));
    }
    if (fd >= 0) close(fd);
    return r;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}
}  // namespace

int main(int argc, char** argv) {
    Args args;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--port") args.port = std::atoi(v.c_str());
        else if (k == "--slow") args.slow = std::atoi(v.c_str());
        else if (k == "--seconds") args.seconds = std::atoi(v.c_str());
        else if (k == "--path") args.path = v;
        else if (k == "--mode") args.mode = v;
        else if (k == "--reconnect-ms") args.reconnectMs = std::atoi(v.c_str());
        else if (k == "--pause-ms") args.pauseMs = std::atoi(v.c_str());
        else if (k == "--fresh") args.fresh = v == "1" || v == "yes";
        else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (args.port <= 0 || (args.mode != "mixed" && args.mode != "idle" && args.mode != "trickle")) {
        std::fprintf(stderr, "usage: %s --port P [--slow N] [--seconds S] [--path P] [--mode mixed|idle|trickle]\n",
                     argv[0]);
        return 2;
    }
    rlimit nofile{};
    if (getrlimit(RLIMIT_NOFILE, &nofile) == 0) {
        nofile.rlim_cur = nofile.rlim_max;
        setrlimit(RLIMIT_NOFILE, &nofile);
    }

    std::atomic<bool> stop{false};
    std::atomic<long> reconnects{0};
    std::atomic<int> open{0};
    std::thread crowd([&] { RunCrowd(args, stop, reconnects, open); });
    // Let the crowd take its places before the normal client starts.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int openAtStart = open.load();
    Result r;
    std::thread normal([&] { r = RunNormal(args, stop); });
    std::this_thread::sleep_for(std::chrono::seconds(args.seconds));
    stop = true;
    normal.join();
    crowd.join();

    size_t total = r.latencyMs.size() + static_cast<size_t>(r.failed);
    size_t within = static_cast<size_t>(
        std::count_if(r.latencyMs.begin(), r.latencyMs.end(), [](double ms) { return ms <= 1000.0; }));
    // p99 over every request, a failed one counting as the 5 s it was given.
    std::vector<double> all = r.latencyMs;
    all.insert(all.end(), static_cast<size_t>(r.failed), 5000.0);
    std::printf("normal client: %s\n", args.fresh ? "a new connection per request" : "keep-alive");
    std::printf("slow clients %d (%s), open when the normal client started %d, reconnects %ld\n", args.slow,
                args.mode.c_str(), openAtStart, reconnects.load());
    std::printf("normal client: %zu requests, %zu answered within 1 s (%.1f %%), %d not answered in 5 s\n", total,
                within, total ? 100.0 * static_cast<double>(within) / static_cast<double>(total) : 0.0, r.failed);
    std::printf("latency ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", Percentile(all, 0.5), Percentile(all, 0.9),
                Percentile(all, 0.99), Percentile(all, 1.0));
    return 0;
}
