// paintbot-time-server: the game-services time server on its own.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "platform/DateTime.h"
#include "platform/Log.h"
#include "time/LocalClock.h"
#include "time/TimeServer.h"

namespace {
// Milliseconds on a clock that does not jump when the system time is changed. Its starting point
// is arbitrary, so just the difference between two calls has a meaning.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One write per line, so lines from several server threads never interleave.
void WriteLine(int fd, const std::string& line) {
    size_t off = 0;
    // Goes round again just after a partial write. On an error the rest of the line is dropped, so
    // a closed stderr cannot hold up a server thread.
    while (off < line.size()) {
        ssize_t n = ::write(fd, line.data() + off, line.size() - off);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"paintbot game-services time server: GET /api/apps/game/timestamp.action answers the time in ms"};
    app.footer(
        "With --web DIR it also serves the files of DIR (\"/\" is DIR/index.html), gzip-compressed for "
        "clients that accept it; the clock's path always answers the clock.");
    // The options below write straight into this struct, so its initial values are the defaults
    // shown in the help.
    pb::TimeServerOptions o;
    std::string now;
    bool quiet = false;
    app.add_option("--bind", o.bindHost, "address to listen on")->capture_default_str();
    app.add_option("--port", o.port, "port; 0 picks a free one (printed on stdout)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_flag("--quoted", o.quoted, "wrap the stamp in double quotes");
    app.add_option("--now", now, "start the clock at this local time, \"YYYY-MM-DD HH:MM:SS\"; it runs on from there");
    app.add_flag("--quiet", quiet, "no access log");
    app.add_option("--web", o.webRoot, "also serve the files of this folder (e.g. build/web)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--threads", o.limits.threads, "event-loop threads")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    app.add_option("--max-connections", o.limits.maxConnections, "open connections at most")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_option("--keep-alive-max", o.limits.keepAliveMaxRequests, "requests per connection")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--keep-alive-timeout-ms", o.limits.keepAliveTimeoutMs, "idle time before a connection is closed")
        ->check(CLI::Range(10, 600000))
        ->capture_default_str();
    app.add_option("--request-timeout-ms", o.limits.requestTimeoutMs, "time allowed to send one request")
        ->check(CLI::Range(10, 600000))
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    pb::log::Init({}, true);
    // Every open connection is a descriptor: take all the system allows, so that the connection
    // cap, not the descriptor limit, decides when the oldest waiting client must make room.
    rlimit nofile{};
    // A process may raise its soft limit up to the hard one without privileges. If either call
    // fails, the server simply runs with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur < nofile.rlim_max) {
        nofile.rlim_cur = nofile.rlim_max;
        setrlimit(RLIMIT_NOFILE, &nofile);
    }
    if (!now.empty()) {
        auto local = pb::DateTime::Parse(now);
        // Text that does not parse and a local time without a Unix time both end in an empty
        // start, and so in the same message and exit code 2.
        std::optional<double> start = local ? pb::localclock::UnixMsFromLocal(*local) : std::nullopt;
        if (!start) {
            fmt::print(stderr, "--now: cannot read \"{}\" (expected YYYY-MM-DD HH:MM:SS)\n", now);
            return 2;
        }
        int64_t startMs = static_cast<int64_t>(*start), startSteady = SteadyMs();
        // Captures by value, because the server calls this long after the block has ended. Time is
        // the start plus the steady time elapsed: 2500 ms after a start at 1000000 it answers
        // 1002500.
        o.nowMs = [startMs, startSteady] { return startMs + (SteadyMs() - startSteady); };
    }
    if (quiet) {
        // Sets a function that does nothing, so the result does not depend on what accessLog holds
        // by default.
        o.accessLog = [](const pb::TimeServerAccess&) {};
    } else {
        o.accessLog = [](const pb::TimeServerAccess& a) {
            WriteLine(2, fmt::format("{} \"{} {}\" {} {}\n", a.peer, a.method, a.target, a.status, a.bytes));
        };
    }

    // Block the stop signals before any thread exists, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    pb::TimeServer server(std::move(o));
    std::string error;
    if (!server.Start(&error)) {
        fmt::print(stderr, "paintbot-time-server: {}\n", error);
        return 1;
    }
    std::string host = server.Url().substr(7);  // drop "http://"
    fmt::print("listening on {}\n", host);
    // Output to a pipe is buffered, so without the flush a script waiting for the port chosen by
    // --port 0 would see nothing yet.
    std::fflush(stdout);

    int sig = 0;
    // The main thread sleeps here while the server works. A stop signal that arrived during Start
    // is still pending, as it was blocked, and ends the wait at once.
    sigwait(&stopSignals, &sig);
    // The server stops first, so logging is still available until it is done.
    server.Stop();
    fmt::print("stopped ({})\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
    std::fflush(stdout);
    pb::log::Shutdown();
    return 0;
}
