/*
 * Replaces whole files so that a reader finds the old content or the new, and reads them back with
 * a size limit. A write goes to a temporary file beside the target, is synced when durability is
 * on, and is then renamed over it. Each outcome passes through shared bookkeeping behind one
 * mutex, which thins out repeated error lines and tells an observer about successes. Two helpers
 * deal with leftovers: one deletes temporaries of processes that are gone, the other renames an
 * existing file out of the way.
 */
#include "platform/FileIO.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <signal.h>
#include <unistd.h>

#include "platform/Log.h"

namespace pb::fs {
namespace {
std::atomic<bool> g_durable{true};
std::atomic<uint64_t> g_writes{0};
// Together with the process id this makes each temporary name unique, so two threads writing the
// same path never share one.
std::atomic<uint64_t> g_tmpSeq{0};

// mu guards every other member here, and is not recursive: code holding it must not call Failed,
// Succeeded or the observer.
struct WriteFailures {
    std::mutex mu;
    int faultErr = 0;
    int faultTimes = 0;
    std::function<void(const stdfs::path&)> observer;
    // Per path: failed tries since the last success, and how many of them were logged.
    struct Run {
        uint64_t failed = 0;
        // The failure count at which the next line is logged: 1, then 10 after the first failure,
        // then 100.
        uint64_t nextLogAt = 1;
    };
    std::map<std::string, Run> runs;
};
// Built on first use, so it also works for a write made during static initialisation.
WriteFailures& F() {
    static WriteFailures f;
    return f;
}

// A write past RLIMIT_FSIZE raises SIGXFSZ, whose default ends the process; ignored, write()
// returns EFBIG instead and the failure is handled like a full disk.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

// Uses up one planned fault and returns its errno, or 0 when none is left.
int TakeInjectedFault() {
    std::lock_guard lk(F().mu);
    if (F().faultTimes <= 0) return 0;
    --F().faultTimes;
    return F().faultErr;
}

// Logs the first failure of a path, then the 10th, 100th, 1000th... so a write retried every
// frame or second against a full disk leaves a handful of lines, not one per try.
void Failed(const stdfs::path& path, const std::string& what) {
    uint64_t n;
    bool log;
    {
        std::lock_guard lk(F().mu);
        auto& r = F().runs[path.string()];
        n = ++r.failed;
        log = n >= r.nextLogAt;
        if (log) r.nextLogAt = n * 10;
    }
    if (!log) return;
    if (n == 1) log::Error("{}; the file as it was stays, the write is tried again later", what);
    else log::Error("{} ({} tries have failed so far)", what, n);
}

// Ends the path's run of failures, so that its next failure counts as the first and is logged at
// once.
void Succeeded(const stdfs::path& path) {
    uint64_t failed = 0;
    std::function<void(const stdfs::path&)> observer;
    {
        std::lock_guard lk(F().mu);
        auto it = F().runs.find(path.string());
        if (it != F().runs.end()) {
            failed = it->second.failed;
            F().runs.erase(it);
        }
        // Copied under the lock but called after it is released, so an observer may write files or
        // replace itself without a deadlock.
        observer = F().observer;
    }
    if (failed) log::Info("{} written again after {} failed tries", path.string(), failed);
    if (observer) observer(path);
}

// Returns false with errno set by the failed write. Empty data makes no write call and so uses up
// no injected fault.
bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        if (int err = TakeInjectedFault()) {
            errno = err;
            return false;
        }
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take only part: with 10 bytes left and 4 taken, the next round sends the
        // other 6.
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

void SetDurable(bool on) { g_durable = on; }
bool Durable() { return g_durable; }
uint64_t WriteCount() { return g_writes; }

// The count is of write() tries, not files: with times = 2, the next two non-empty atomic writes
// fail at their first try and the third goes through.
void FailWritesForTests(int err, int times) {
    std::lock_guard lk(F().mu);
    F().faultErr = err;
    F().faultTimes = times;
}

void SetWriteObserver(std::function<void(const stdfs::path&)> fn) {
    std::lock_guard lk(F().mu);
    F().observer = std::move(fn);
}

ReadResult ReadFile(const stdfs::path& path, uint64_t maxBytes) {
    ReadResult r;
    std::error_code ec;
    auto st = stdfs::status(path, ec);
    if (st.type() == stdfs::file_type::not_found) {
        r.status = ReadStatus::Missing;
        return r;
    }
    // A folder that cannot be searched is not a missing file.
    if (ec) {
        r.status = ReadStatus::Error;
        r.error = ec.message();
        return r;
    }
    auto size = stdfs::file_size(path, ec);
    if (ec) {
        r.status = ReadStatus::Error;
        r.error = ec.message();
        return r;
    }
    // Checked before the buffer is sized, so an oversized file never costs its memory.
    if (size > maxBytes) {
        r.status = ReadStatus::TooLarge;
        r.error = fmt::format("{} bytes, more than the {} allowed", size, maxBytes);
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.status = ReadStatus::Error;
        r.error = std::strerror(errno);
        return r;
    }
    r.data.resize(size);
    in.read(r.data.data(), static_cast<std::streamsize>(size));
    // If the file shrank after its size was taken, only the bytes really read are kept, without a
    // tail of zeros.
    r.data.resize(static_cast<size_t>(in.gcount()));
    r.status = ReadStatus::Ok;
    return r;
}

bool EnsureDir(const stdfs::path& dir) {
    // A bare file name has an empty parent path, meaning the current folder, so there is nothing
    // to create.
    if (dir.empty()) return true;
    std::error_code ec;
    stdfs::create_directories(dir, ec);
    if (ec) {
        log::Error("cannot create folder {}: {}", dir.string(), ec.message());
        return false;
    }
    return true;
}

bool WriteFileAtomic(const stdfs::path& path, std::string_view data) {
    IgnoreFileSizeSignal();
    if (!EnsureDir(path.parent_path())) return false;
    // The temporary must stay in the target's folder: rename() cannot cross file systems.
    stdfs::path tmp = path;
    tmp += fmt::format(".tmp{}.{}", ::getpid(), g_tmpSeq.fetch_add(1));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Failed(path, fmt::format("cannot write {}: {}", tmp.string(), std::strerror(errno)));
        return false;
    }
    bool ok = WriteAll(fd, data);
    // Synced before the rename; otherwise a crash could leave the final name pointing at data that
    // never reached the disk.
    if (ok && g_durable) ok = ::fsync(fd) == 0;
    // Saved now because close() and unlink() may overwrite errno before the message is built.
    int err = errno;
    // close() reports late write errors of some file systems (NFS, a quota).
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        Failed(path, fmt::format("cannot write {}: {}", path.string(), std::strerror(err)));
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        Failed(path, fmt::format("cannot replace {}: {}", path.string(), std::strerror(err)));
        return false;
    }
    if (g_durable) {
        // The rename itself is durable only once the folder is synced.
        int dfd =
            ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    ++g_writes;
    Succeeded(path);
    return true;
}

// Removes temporaries whose writing process no longer runs, and returns how many.
int RemoveStaleTemps(const stdfs::path& dir) {
    std::error_code ec;
    if (!stdfs::is_directory(dir, ec)) return 0;
    int removed = 0;
    for (auto& e : stdfs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        auto at = name.rfind(".tmp");
        if (at == std::string::npos) continue;
        // .tmp<pid>.<n>
        const char* p = name.c_str() + at + 4;
        char* end = nullptr;
        // For "save.json.tmp4211.7" p points at "4211.7", giving pid 4211 with end at the dot.
        // Names without that shape are left alone.
        long pid = std::strtol(p, &end, 10);
        if (end == p || *end != '.' || pid <= 0) continue;
        // Signal 0 only tests whether the process exists; EPERM means it does but belongs to
        // another user. Its temporary may still be in use, so it stays.
        if (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
        if (stdfs::remove(e.path(), ec)) ++removed;
    }
    if (removed) log::Info("removed {} unfinished write(s) left in {}", removed, dir.string());
    return removed;
}

// Returns the new path, or nullopt if there was nothing to move or the rename failed.
std::optional<stdfs::path> KeepAside(const stdfs::path& path, std::string_view suffix, std::string_view why) {
    std::error_code ec;
    if (!stdfs::exists(path, ec)) return std::nullopt;
    stdfs::path target = path;
    target += std::string(suffix);
    // Earlier copies keep their names: with suffix ".bad", "a.bad" is tried first, then "a.bad.1",
    // "a.bad.2" and so on.
    for (int n = 1; stdfs::exists(target, ec) && n < 1000; ++n) {
        target = path;
        target += fmt::format("{}.{}", suffix, n);
    }
    stdfs::rename(path, target, ec);
    if (ec) {
        log::Error("cannot keep {} aside as {}: {}", path.string(), target.string(), ec.message());
        return std::nullopt;
    }
    log::Warn("{} {}; kept aside as {}", path.string(), why, target.filename().string());
    return target;
}

}  // namespace pb::fs
