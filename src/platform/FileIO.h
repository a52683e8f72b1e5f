#pragma once
// Plain file access for the game's data: whole-file reads with a size cap, atomic and durable
// writes (new file beside the old, flush, fsync, rename), and keeping a bad file aside.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pb::fs {

namespace stdfs = std::filesystem;

enum class ReadStatus { Ok, Missing, TooLarge, Error };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string data;
    std::string error;
    bool ok() const { return status == ReadStatus::Ok; }
};

// Reads a whole file; a file above maxBytes is not read (TooLarge).
ReadResult ReadFile(const stdfs::path& path, uint64_t maxBytes = 64ull << 20);

// Writes data to path atomically; with fsync (the default) the write survives a power cut.
// Returns false on failure; the old file is then untouched. A full disk or a file-size limit
// is an ordinary failure (never a signal): the first failure of a path is logged, repeats of it
// only now and then, and the first success after them says how many tries failed.
bool WriteFileAtomic(const stdfs::path& path, std::string_view data);

// Test seam: the next `times` atomic writes fail as if write() had returned the error `err`
// (ENOSPC, EFBIG, ...), after the temporary file was made. 0 times clears it.
void FailWritesForTests(int err, int times);

// Called with the path of every completed atomic write (tests count writes per file and frame).
void SetWriteObserver(std::function<void(const stdfs::path&)> fn);

// fsync on or off for every atomic write of the process (benchmarks compare both).
void SetDurable(bool on);
bool Durable();

// Counts atomic writes since start (tests and benchmarks read it).
uint64_t WriteCount();

// Moves path aside to path + suffix (or path + suffix + ".N" when that exists) and logs it.
// Returns the new path, or nothing when there was no file or the move failed.
std::optional<stdfs::path> KeepAside(const stdfs::path& path, std::string_view suffix, std::string_view why);

// Removes the temporary files that a process killed in the middle of a write left in dir
// (name.tmp<pid>.<n> of a process that no longer runs). Returns how many were removed.
int RemoveStaleTemps(const stdfs::path& dir);

// Creates the folder and its parents; false with a log line when that fails.
bool EnsureDir(const stdfs::path& dir);

}  // namespace pb::fs
