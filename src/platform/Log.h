#pragma once
// The game's log: information, warning and error lines to the console, to a file in the data
// folder and, in tests, to a capture sink that can be read back.
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace pb::log {

// Debug lines go to the log file only (and to the console with PAINTBOT_LOG=debug).
enum class Level { Debug, Info, Warn, Error };

struct Line {
    Level level;
    std::string text;
};

// Sets up the sinks. Console on unless quiet; file only when a path is given.
void Init(const std::string& filePath = {}, bool console = true);
// Drops every sink but the capture sink (for tests) or re-adds defaults.
void Shutdown();

void Write(Level level, std::string_view text);

template <typename... A>
void Debug(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <typename... A>
void Info(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Info, fmt::format(f, std::forward<A>(a)...));
}
template <typename... A>
void Warn(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Warn, fmt::format(f, std::forward<A>(a)...));
}
template <typename... A>
void Error(fmt::format_string<A...> f, A&&... a) {
    Write(Level::Error, fmt::format(f, std::forward<A>(a)...));
}

// Capture: every line written since the last Clear, whatever the other sinks.
const std::vector<Line>& Captured();
void ClearCaptured();
bool Contains(std::string_view needle, Level atLeast = Level::Debug);
int ErrorCount();  // error lines since start (or since ClearCaptured)

}  // namespace pb::log
