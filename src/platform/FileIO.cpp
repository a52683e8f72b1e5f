#include "platform/FileIO.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Log.h"

namespace pb::fs {
namespace {
std::atomic<bool> g_durable{true};
std::atomic<uint64_t> g_writes{0};
std::atomic<uint64_t> g_tmpSeq{0};

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

void SetDurable(bool on) { g_durable = on; }
bool Durable() { return g_durable; }
uint64_t WriteCount() { return g_writes; }

ReadResult ReadFile(const stdfs::path& path, uint64_t maxBytes) {
    ReadResult r;
    std::error_code ec;
    if (!stdfs::exists(path, ec)) {
        r.status = ReadStatus::Missing;
        return r;
    }
    auto size = stdfs::file_size(path, ec);
    if (ec) {
        r.status = ReadStatus::Error;
        r.error = ec.message();
        return r;
    }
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
    r.data.resize(static_cast<size_t>(in.gcount()));
    r.status = ReadStatus::Ok;
    return r;
}

bool EnsureDir(const stdfs::path& dir) {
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
    if (!EnsureDir(path.parent_path())) return false;
    stdfs::path tmp = path;
    tmp += fmt::format(".tmp{}.{}", ::getpid(), g_tmpSeq.fetch_add(1));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::Error("cannot write {}: {}", tmp.string(), std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, data);
    if (ok && g_durable) ok = ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (!ok) {
        log::Error("cannot write {}: {}", tmp.string(), std::strerror(err));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        log::Error("cannot replace {}: {}", path.string(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (g_durable) {
        // The rename itself is durable only once the folder is synced.
        int dfd = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    ++g_writes;
    return true;
}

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
        long pid = std::strtol(p, &end, 10);
        if (end == p || *end != '.' || pid <= 0) continue;
        if (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
        if (stdfs::remove(e.path(), ec)) ++removed;
    }
    if (removed) log::Info("removed {} unfinished write(s) left in {}", removed, dir.string());
    return removed;
}

std::optional<stdfs::path> KeepAside(const stdfs::path& path, std::string_view suffix, std::string_view why) {
    std::error_code ec;
    if (!stdfs::exists(path, ec)) return std::nullopt;
    stdfs::path target = path;
    target += std::string(suffix);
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
