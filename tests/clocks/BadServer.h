/*
 * Gives client tests a misbehaving HTTP server and a dead port, both on loopback. BadServer opens
 * its socket in the constructor and serves connections one after another on its own thread until
 * Stop, sending back the bytes it was given, which HttpReply can build. RefusedPort covers the
 * case where no connection is made at all.
 */
#pragma once
// A loopback HTTP server that answers every request with one fixed reply, or holds the
// connection without answering; and a port where nothing listens.
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace time2test {

// Content-Length counts the bytes of body, so the client knows where the answer ends. Statuses
// other than 200 and 500 get a placeholder reason.
inline std::string HttpReply(int status, const std::string& body) {
    const char* reason = status == 200 ? "OK" : status == 500 ? "Internal Server Error" : "Status";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

class BadServer {
public:
    // reply empty: read the request and never answer (until Stop).
    explicit BadServer(std::string reply) : reply_(std::move(reply)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        // sin_port stays 0 from the initialiser, so the system picks a free port; getsockname
        // below reads back which one.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 16);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, when the socket is listening and port_ is set. Clients may connect as soon
        // as the constructor returns, because the system queues them.
        thread_ = std::thread([this] { Run(); });
    }
    ~BadServer() { Stop(); }
    void Stop() {
        // Only the first call does the work, so the destructor may follow an explicit Stop.
        if (stop_.exchange(true)) return;
        // Join before closing: until the thread has ended it may still use fd_ and add to held_,
        // which has no lock.
        thread_.join();
        for (int c : held_) close(c);
        close(fd_);
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/apps/game/timestamp.action"; }
    int requests() const { return requests_.load(); }

private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit lets the loop notice stop_ even when nobody connects.
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            // Read the request head, bounded in time.
            std::string head;
            // At most 100 waits of 20 ms, so a client that sends no full head holds the loop for
            // about two seconds.
            for (int i = 0; i < 100 && head.find("\r\n\r\n") == std::string::npos; ++i) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 20) <= 0) continue;
                char buf[2048];
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, static_cast<size_t>(n));
            }
            // Counted before the answer goes out, so a client that has its reply is already
            // included.
            ++requests_;
            if (reply_.empty()) {
                held_.push_back(c);  // no answer, the connection stays open
                continue;
            }
            size_t off = 0;
            while (off < reply_.size() && !stop_) {
                // send may take only part of the reply, hence the offset. MSG_NOSIGNAL turns a
                // closed peer into an error instead of a SIGPIPE that would end the test process.
                ssize_t n = send(c, reply_.data() + off, reply_.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += static_cast<size_t>(n);
            }
            shutdown(c, SHUT_WR);
            close(c);
        }
    }

    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::vector<int> held_;
    std::thread thread_;
};

// A loopback port with nothing listening: connections to it are refused.
inline int RefusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // The socket was bound but never listened, and closing it hands the port back to the system,
    // so use the number soon.
    close(fd);
    return ntohs(a.sin_port);
}

}  // namespace time2test
