/*
 * Starts a program with its standard output tied to a pipe, returns that output line by line, and
 * ends the program by signal or by force. Start comes first, once per object, and sets the process
 * id and read end that the other methods share. Stop and Kill collect the child and set the id
 * back to -1, so a later stop or the destructor has no process left to signal.
 */
#pragma once
// A child program for tests: stdout read through a pipe with bounded waits, always stopped.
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

namespace timetest {

class ChildProcess {
public:
    // argv[0] is looked up on PATH. stderr goes to /dev/null unless keepStderr.
    bool Start(const std::vector<std::string>& argv, const std::string& cwd = {}, bool keepStderr = false) {
        int fds[2];
        // Close-on-exec keeps both ends out of the child; the copy made on descriptor 1 does not
        // inherit the flag and stays open there.
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        if (!keepStderr) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int rc = posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        // The parent must drop its write end, or the read end would never report end of file after
        // the child exits.
        close(fds[1]);
        out_ = fds[0];
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // The next line of stdout containing needle, within the time allowed.
    std::optional<std::string> ReadLineWith(const std::string& needle, std::chrono::milliseconds within) {
        auto deadline = std::chrono::steady_clock::now() + within;
        while (true) {
            size_t nl;
            // Buffered lines are searched before the clock is looked at. Lines without needle are
            // dropped, while text after a match stays for the next call.
            while ((nl = buf_.find('\n')) != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                if (line.find(needle) != std::string::npos) return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            // A timeout or an interrupted wait goes round again, and the deadline check above ends
            // the loop.
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char tmp[1024];
            ssize_t n = read(out_, tmp, sizeof tmp);
            // End of output or a read error; a last line without a newline is not returned.
            if (n <= 0) return std::nullopt;
            buf_.append(tmp, static_cast<size_t>(n));
        }
    }

    // Sends sig and waits; the exit status, or nothing if it had to be killed.
    std::optional<int> Stop(int sig, std::chrono::milliseconds within) {
        if (pid_ <= 0) return std::nullopt;
        kill(pid_, sig);
        auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                // This is the raw wait status, so callers unpack it with WEXITSTATUS.
                return st;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Kill();
        return std::nullopt;
    }

    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
    }

    ~ChildProcess() {
        Kill();
        if (out_ >= 0) close(out_);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buf_;
};

}  // namespace timetest
