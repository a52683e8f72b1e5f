#pragma once
// A child program whose standard output is read line by line with bounded waits; it is always
// stopped (SIGKILL) when the object goes.
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace proof {

class ChildRun {
public:
    using Clock = std::chrono::steady_clock;

    ChildRun() = default;
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
    ~ChildRun() {
        Kill();
        if (out_ >= 0) ::close(out_);
    }

    // stderr goes to stderrFile (or /dev/null when empty).
    bool Start(const std::vector<std::string>& argv, const std::string& stderrFile = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, stderrFile.empty() ? "/dev/null" : stderrFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int rc = ::posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        out_ = fds[0];
        started_ = Clock::now();
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // Reads what arrives until the deadline or until a line containing `until` (when given) is read.
    // Returns true when that line was seen.
    bool ReadUntil(Clock::time_point deadline, const std::string& until = {}) {
        size_t from = lines_.size();
        while (true) {
            if (!until.empty())
                for (size_t i = from; i < lines_.size(); ++i)
                    if (lines_[i].find(until) != std::string::npos) return true;
            from = lines_.size();
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || eof_) return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            if (!ReadSome()) return false;
        }
    }

    // SIGKILL now, then everything the child wrote before it died.
    void KillAndDrain() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        Reap(true);
        while (!eof_ && ReadSome()) {}
    }

    // Waits for a normal end; the exit code, or nothing when it did not end in time (it is killed).
    std::optional<int> WaitExit(std::chrono::milliseconds within) {
        auto deadline = Clock::now() + within;
        while (Clock::now() < deadline) {
            ReadUntil(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
            if (Reap(false)) {
                while (!eof_ && ReadSome()) {}
                return WIFEXITED(status_) ? std::optional<int>(WEXITSTATUS(status_)) : std::nullopt;
            }
        }
        KillAndDrain();
        return std::nullopt;
    }

    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        Reap(true);
    }

    const std::vector<std::string>& Lines() const { return lines_; }
    Clock::time_point StartedAt() const { return started_; }

private:
    bool ReadSome() {
        char tmp[65536];
        ssize_t n = ::read(out_, tmp, sizeof tmp);
        if (n <= 0) {
            eof_ = true;
            if (!buf_.empty()) lines_.push_back(buf_ + "<no line break>");
            buf_.clear();
            return false;
        }
        buf_.append(tmp, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buf_.find('\n')) != std::string::npos) {
            lines_.push_back(buf_.substr(0, nl));
            buf_.erase(0, nl + 1);
        }
        return true;
    }
    bool Reap(bool block) {
        if (pid_ <= 0) return true;
        int st = 0;
        pid_t r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
        if (r == pid_) {
            status_ = st;
            pid_ = -1;
            return true;
        }
        return false;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    bool eof_ = false;
    std::string buf_;
    std::vector<std::string> lines_;
    Clock::time_point started_{};
};

}  // namespace proof
