#include "time/TimeServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/AvatarPicture.h"
#include "platform/Log.h"

namespace pb {
namespace {

bool IsTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x | 0x20);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y | 0x20);
        if (x != y) return false;
    }
    return true;
}

std::string_view TrimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Connection: a comma-separated token list.
void ReadConnection(std::string_view v, bool& close, bool& keepAlive) {
    while (!v.empty()) {
        size_t comma = v.find(',');
        std::string_view tok = TrimOws(v.substr(0, comma));
        if (EqualsNoCase(tok, "close")) close = true;
        if (EqualsNoCase(tok, "keep-alive")) keepAlive = true;
        if (comma == std::string_view::npos) break;
        v.remove_prefix(comma + 1);
    }
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        case 505: return "HTTP Version Not Supported";
        default: return "Error";
    }
}

// Outside text going into a log line: printable ASCII only, and not too long.
std::string Sanitize(std::string_view s, size_t maxLen = 200) {
    std::string out;
    for (unsigned char c : s.substr(0, maxLen)) out.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    if (s.size() > maxLen) out += "...";
    return out;
}

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string PeerText(const sockaddr_storage& a) {
    char ip[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (a.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, ip, sizeof ip);
        port = ntohs(v4->sin_port);
        return fmt::format("{}:{}", ip, port);
    }
    if (a.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, ip, sizeof ip);
        port = ntohs(v6->sin6_port);
        return fmt::format("[{}]:{}", ip, port);
    }
    return "?";
}

}  // namespace

HeadParse ParseRequestHead(std::string_view buf, const TimeServerLimits& limits, HttpRequestHead& out,
                           int* errorStatus) {
    auto fail = [&](int status) {
        if (errorStatus) *errorStatus = status;
        return HeadParse::Error;
    };
    // Tolerate blank lines before the request line, as the HTTP rules allow.
    size_t pos = 0;
    while (pos < buf.size() && (buf[pos] == '\r' || buf[pos] == '\n')) ++pos;
    if (pos > 16) return fail(400);

    // Find the blank line that ends the head, within the limit.
    std::string_view window = buf.substr(0, std::min(buf.size(), limits.maxHeaderBytes));
    size_t end = std::string_view::npos, endLen = 0;
    for (size_t i = window.find('\n', pos); i != std::string_view::npos; i = window.find('\n', i + 1)) {
        if (i + 1 < window.size() && window[i + 1] == '\n') {
            end = i + 1;
            endLen = 1;
            break;
        }
        if (i + 2 < window.size() && window[i + 1] == '\r' && window[i + 2] == '\n') {
            end = i + 1;
            endLen = 2;
            break;
        }
    }
    if (end == std::string_view::npos) {
        if (buf.size() >= limits.maxHeaderBytes) return fail(431);
        return HeadParse::NeedMore;
    }
    out = HttpRequestHead{};
    out.headBytes = end + endLen;
    std::string_view head = buf.substr(pos, end - pos);

    auto nextLine = [&head]() {
        size_t nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        head.remove_prefix(nl == std::string_view::npos ? head.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };

    // Request line: method SP target SP HTTP/1.x
    std::string_view line = nextLine();
    size_t sp1 = line.find(' ');
    if (sp1 == 0 || sp1 == std::string_view::npos) return fail(400);
    out.method = line.substr(0, sp1);
    for (unsigned char c : out.method)
        if (!IsTokenChar(c)) return fail(400);
    size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return fail(400);
    out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    for (unsigned char c : out.target)
        if (c <= 0x20 || c >= 0x7f) return fail(400);
    std::string_view version = line.substr(sp2 + 1);
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0' ||
        version[5] > '9' || version[7] < '0' || version[7] > '9')
        return fail(400);
    if (version[5] != '1') return fail(505);
    out.minorVersion = version[7] - '0';

    bool sawClose = false, sawKeepAlive = false, sawLength = false;
    while (!head.empty()) {
        line = nextLine();
        if (line.empty()) break;
        if (line.front() == ' ' || line.front() == '\t') return fail(400);  // obsolete line folding
        size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return fail(400);
        std::string_view name = line.substr(0, colon);
        for (unsigned char c : name)
            if (!IsTokenChar(c)) return fail(400);
        std::string_view value = TrimOws(line.substr(colon + 1));
        if (EqualsNoCase(name, "Content-Length")) {
            size_t n = 0;
            auto r = std::from_chars(value.data(), value.data() + value.size(), n);
            if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size()) {
                // Too many digits to hold is certainly too large; anything else is malformed.
                if (r.ec == std::errc::result_out_of_range) return fail(413);
                return fail(400);
            }
            if (sawLength && n != out.contentLength) return fail(400);
            sawLength = true;
            out.contentLength = n;
        } else if (EqualsNoCase(name, "Transfer-Encoding")) {
            return fail(501);  // no request here carries a body worth streaming
        } else if (EqualsNoCase(name, "Connection")) {
            ReadConnection(value, sawClose, sawKeepAlive);
        }
    }
    if (out.contentLength > limits.maxBodyBytes) return fail(413);
    out.keepAlive = !sawClose && (out.minorVersion >= 1 || sawKeepAlive);
    return HeadParse::Done;
}

struct TimeServer::Loop {
    struct Conn {
        int fd = -1;
        std::string peer;
        std::string in;
        std::string out;
        size_t outOff = 0;
        int served = 0;
        int64_t deadline = 0;
        bool closeAfterWrite = false;
        bool wantWrite = false;
    };
    int epfd = -1;
    int reserveFd = -1;  // given up to accept-and-close when the process runs out of descriptors
    std::unordered_map<int, Conn> conns;
};

TimeServer::TimeServer(TimeServerOptions options) : options_(std::move(options)) {
    auto& l = options_.limits;
    l.threads = std::clamp(l.threads, 1, 64);
    l.maxConnections = std::max(1, l.maxConnections);
    l.maxHeaderBytes = std::clamp<size_t>(l.maxHeaderBytes, 256, 1 << 20);
    l.maxBodyBytes = std::min<size_t>(l.maxBodyBytes, 1 << 20);
    l.keepAliveMaxRequests = std::max(1, l.keepAliveMaxRequests);
    l.keepAliveTimeoutMs = std::max(10, l.keepAliveTimeoutMs);
    l.requestTimeoutMs = std::max(10, l.requestTimeoutMs);
    (void)AvatarPng();  // draw it now, not on the first request
}

TimeServer::~TimeServer() { Stop(); }

std::string TimeServer::Url() const {
    const std::string& h = options_.bindHost;
    std::string host = h;
    if (h == "0.0.0.0" || h.empty()) host = "127.0.0.1";
    else if (h == "::") host = "[::1]";
    else if (h.find(':') != std::string::npos) host = "[" + h + "]";
    return fmt::format("http://{}:{}", host, port_);
}

int64_t TimeServer::NowMs() const {
    if (options_.nowMs) return options_.nowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string TimeServer::ErrorResponse(int status) const {
    std::string body = fmt::format("{} {}\n", status, Reason(status));
    return fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\n"
        "Connection: close\r\n\r\n{}",
        status, Reason(status), body.size(), body);
}

std::string TimeServer::Respond(const HttpRequestHead& head, bool keepAlive, int* status) const {
    std::string_view path = head.target.substr(0, head.target.find('?'));
    bool isHead = head.method == "HEAD";
    std::string body;
    std::string_view type = "text/plain; charset=utf-8";
    std::string_view extra;
    int st = 200;
    if (path == kTimestampPath || path == kAvatarPath) {
        if (head.method != "GET" && !isHead) {
            st = 405;
            extra = "Allow: GET, HEAD\r\n";
            body = "405 Method Not Allowed\n";
        } else if (path == kTimestampPath) {
            body = options_.quoted ? fmt::format("\"{}\"", NowMs()) : fmt::format("{}", NowMs());
        } else {
            body = AvatarPng();
            type = "image/png";
        }
    } else {
        st = 404;
        body = "404 Not Found\n";
    }
    if (status) *status = st;
    std::string out = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n{}Connection: "
        "{}\r\n\r\n",
        st, Reason(st), type, body.size(), extra, keepAlive ? "keep-alive" : "close");
    if (!isHead) out += body;
    return out;
}

bool TimeServer::Start(std::string* error) {
    if (running_) return true;
    auto setError = [&](std::string text) {
        log::Error("time server: {}", text);
        if (error) *error = std::move(text);
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    std::string portText = std::to_string(options_.port);
    if (options_.port < 0 || options_.port > 65535) return setError(fmt::format("bad port {}", options_.port));
    int rc =
        getaddrinfo(options_.bindHost.empty() ? nullptr : options_.bindHost.c_str(), portText.c_str(), &hints, &res);
    if (rc != 0) return setError(fmt::format("cannot resolve {}: {}", options_.bindHost, gai_strerror(rc)));
    std::string lastError = "no address";
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
            lastError = std::strerror(errno);
            close(fd);
            continue;
        }
        listenFd_ = fd;
        break;
    }
    freeaddrinfo(res);
    if (listenFd_ < 0)
        return setError(fmt::format("cannot listen on {}:{}: {}", options_.bindHost, options_.port, lastError));

    sockaddr_storage local{};
    socklen_t len = sizeof local;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&local), &len);
    port_ = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);

    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFd_ < 0) {
        close(listenFd_);
        listenFd_ = -1;
        return setError(fmt::format("eventfd: {}", std::strerror(errno)));
    }
    for (int i = 0; i < options_.limits.threads; ++i) {
        auto loop = std::make_unique<Loop>();
        loop->epfd = epoll_create1(EPOLL_CLOEXEC);
        loop->reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLEXCLUSIVE;
        ev.data.fd = listenFd_;
        epoll_ctl(loop->epfd, EPOLL_CTL_ADD, listenFd_, &ev);
        ev.events = EPOLLIN;  // level-triggered and never read: wakes every loop
        ev.data.fd = stopFd_;
        epoll_ctl(loop->epfd, EPOLL_CTL_ADD, stopFd_, &ev);
        loops_.push_back(std::move(loop));
    }
    running_ = true;
    for (auto& loop : loops_) threads_.emplace_back([this, l = loop.get()] { RunLoop(*l); });
    log::Info("time server listening on {}", Url());
    return true;
}

void TimeServer::Stop() {
    if (stopFd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
    }
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    for (auto& loop : loops_) {
        for (auto& [fd, c] : loop->conns) close(fd);
        loop->conns.clear();
        if (loop->epfd >= 0) close(loop->epfd);
        if (loop->reserveFd >= 0) close(loop->reserveFd);
    }
    loops_.clear();
    connections_ = 0;
    if (listenFd_ >= 0) close(listenFd_);
    if (stopFd_ >= 0) close(stopFd_);
    if (running_) log::Info("time server on port {} stopped", port_);
    listenFd_ = stopFd_ = -1;
    running_ = false;
}

void TimeServer::RunLoop(Loop& loop) {
    const TimeServerLimits& lim = options_.limits;
    const size_t inCap = lim.maxHeaderBytes + lim.maxBodyBytes;
    std::vector<epoll_event> events(256);
    int64_t lastSweep = SteadyMs();

    auto logAccess = [this](const TimeServerAccess& a) {
        if (options_.accessLog) options_.accessLog(a);
        else log::Debug("time server: {} \"{} {}\" {} {}", a.peer, a.method, a.target, a.status, a.bytes);
    };
    auto closeConn = [&](int fd) {
        epoll_ctl(loop.epfd, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        loop.conns.erase(fd);
        connections_.fetch_sub(1);
    };
    auto watch = [&](Loop::Conn& c, bool write) {
        if (c.wantWrite == write) return;
        c.wantWrite = write;
        epoll_event ev{};
        ev.events = write ? EPOLLOUT : EPOLLIN;
        ev.data.fd = c.fd;
        epoll_ctl(loop.epfd, EPOLL_CTL_MOD, c.fd, &ev);
    };
    // Sends what is queued; false when the connection is finished (closed here).
    auto flush = [&](Loop::Conn& c) {
        while (c.outOff < c.out.size()) {
            ssize_t n = send(c.fd, c.out.data() + c.outOff, c.out.size() - c.outOff, MSG_NOSIGNAL);
            if (n > 0) {
                c.outOff += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                c.deadline = SteadyMs() + lim.requestTimeoutMs;
                watch(c, true);
                return true;
            }
            closeConn(c.fd);
            return false;
        }
        c.out.clear();
        c.outOff = 0;
        if (c.closeAfterWrite) {
            closeConn(c.fd);
            return false;
        }
        watch(c, false);
        c.deadline = SteadyMs() + (c.in.empty() ? lim.keepAliveTimeoutMs : lim.requestTimeoutMs);
        return true;
    };
    // Answers every complete request in the input; false when the connection was closed.
    auto serve = [&](Loop::Conn& c) {
        while (!c.in.empty() && c.out.empty()) {
            HttpRequestHead head;
            int errStatus = 400;
            HeadParse r = ParseRequestHead(c.in, lim, head, &errStatus);
            if (r == HeadParse::NeedMore) break;
            if (r == HeadParse::Error) {
                c.out = ErrorResponse(errStatus);
                c.closeAfterWrite = true;
                logAccess({c.peer, {}, {}, errStatus, c.out.size()});
                c.in.clear();
                return flush(c);
            }
            size_t total = head.headBytes + head.contentLength;
            if (c.in.size() < total) break;  // the (small, capped) body is still coming
            ++c.served;
            bool keep = head.keepAlive && c.served < lim.keepAliveMaxRequests;
            int status = 0;
            c.out = Respond(head, keep, &status);
            c.closeAfterWrite = !keep;
            logAccess({c.peer, Sanitize(head.method, 16), Sanitize(head.target), status, c.out.size()});
            c.in.erase(0, total);
            if (!flush(c)) return false;
        }
        return true;
    };

    while (true) {
        int n = epoll_wait(loop.epfd, events.data(), static_cast<int>(events.size()), 200);
        if (n < 0 && errno != EINTR) {
            log::Error("time server: epoll_wait: {}", std::strerror(errno));
            break;
        }
        bool stop = false;
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == stopFd_) {
                stop = true;
                continue;
            }
            if (fd == listenFd_) {
                for (;;) {
                    sockaddr_storage peer{};
                    socklen_t plen = sizeof peer;
                    int cfd =
                        accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &plen, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (cfd < 0) {
                        if (errno == EINTR || errno == ECONNABORTED) continue;
                        if ((errno == EMFILE || errno == ENFILE) && loop.reserveFd >= 0) {
                            // Out of descriptors: take the waiting client off the queue so the
                            // listening socket stops waking us, then keep a spare again.
                            close(loop.reserveFd);
                            int drop = accept(listenFd_, nullptr, nullptr);
                            if (drop >= 0) close(drop);
                            loop.reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
                            continue;
                        }
                        break;  // EAGAIN: no more waiting
                    }
                    if (connections_.fetch_add(1) >= lim.maxConnections) {
                        connections_.fetch_sub(1);
                        close(cfd);
                        continue;
                    }
                    int one = 1;
                    setsockopt(cfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    Loop::Conn c;
                    c.fd = cfd;
                    c.peer = PeerText(peer);
                    c.deadline = SteadyMs() + lim.requestTimeoutMs;
                    epoll_event ev{};
                    ev.events = EPOLLIN;
                    ev.data.fd = cfd;
                    if (epoll_ctl(loop.epfd, EPOLL_CTL_ADD, cfd, &ev) != 0) {
                        close(cfd);
                        connections_.fetch_sub(1);
                        continue;
                    }
                    loop.conns.emplace(cfd, std::move(c));
                }
                continue;
            }
            auto it = loop.conns.find(fd);
            if (it == loop.conns.end()) continue;
            Loop::Conn& c = it->second;
            if (events[i].events & EPOLLOUT) {
                if (!flush(c)) continue;
                if (!serve(c)) continue;  // requests that arrived while we were writing
                continue;
            }
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                bool closed = false;
                while (c.in.size() < inCap) {
                    char buf[4096];
                    size_t want = std::min(sizeof buf, inCap - c.in.size());
                    ssize_t got = recv(fd, buf, want, 0);
                    if (got > 0) {
                        if (c.in.empty()) c.deadline = SteadyMs() + lim.requestTimeoutMs;
                        c.in.append(buf, static_cast<size_t>(got));
                        if (static_cast<size_t>(got) < want) break;
                        continue;
                    }
                    if (got < 0 && errno == EINTR) continue;
                    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                    closed = true;  // peer finished or failed
                    break;
                }
                if (closed && c.in.empty()) {
                    closeConn(fd);
                    continue;
                }
                if (!serve(c)) continue;
                if (closed) {
                    // Half-closed peer: what was answerable has been answered.
                    if (c.out.empty()) closeConn(fd);
                    else c.closeAfterWrite = true;
                    continue;
                }
                if (c.in.size() >= inCap && c.out.empty()) {
                    // Full buffer and still no complete request: the head limit answers 431
                    // from the parser; only a body could get here.
                    c.out = ErrorResponse(413);
                    c.closeAfterWrite = true;
                    c.in.clear();
                    flush(c);
                }
            }
        }
        if (stop) break;
        int64_t now = SteadyMs();
        if (now - lastSweep >= 100) {
            lastSweep = now;
            std::vector<int> expired;
            for (auto& [cfd, c] : loop.conns)
                if (now >= c.deadline) expired.push_back(cfd);
            for (int cfd : expired) closeConn(cfd);
        }
    }
}

}  // namespace pb
