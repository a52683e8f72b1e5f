#include "platform/Log.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace pb::log {
namespace {
// The log outlives every other object of the process: threads and destructors that run during
// exit (an X error handler calling exit(), the time server stopping) may still write a line.
struct LogState {
    std::mutex mu;
    std::vector<Line> captured;
    int errors = 0;
    std::shared_ptr<spdlog::logger> logger;
    std::chrono::steady_clock::time_point flushed{};
};
LogState& L() {
    static LogState* s = new LogState();
    return *s;
}
constexpr size_t kCaptureMax = 20000;  // a long run keeps the newest lines only

spdlog::level::level_enum ToSpd(Level l) {
    switch (l) {
        case Level::Debug: return spdlog::level::debug;
        case Level::Info: return spdlog::level::info;
        case Level::Warn: return spdlog::level::warn;
        default: return spdlog::level::err;
    }
}
}  // namespace

void Init(const std::string& filePath, bool console) {
    std::lock_guard lk(L().mu);
    std::vector<spdlog::sink_ptr> sinks;
    if (console) {
        auto c = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        const char* env = std::getenv("PAINTBOT_LOG");
        c->set_level(env && std::string_view(env) == "debug" ? spdlog::level::debug : spdlog::level::info);
        sinks.push_back(c);
    }
    if (!filePath.empty()) {
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(filePath, false));
        } catch (const std::exception& e) {
            fmt::print(stderr, "log: cannot open {}: {}\n", filePath, e.what());
        }
    }
    L().logger = std::make_shared<spdlog::logger>("paintbot", sinks.begin(), sinks.end());
    L().logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
    L().logger->set_level(spdlog::level::debug);
    L().logger->flush_on(spdlog::level::warn);
}

void Shutdown() {
    std::lock_guard lk(L().mu);
    if (L().logger) L().logger->flush();
    L().logger.reset();
}

void Write(Level level, std::string_view text) {
    std::lock_guard lk(L().mu);
    if (level == Level::Error) ++L().errors;
    if (L().captured.size() >= kCaptureMax)
        L().captured.erase(L().captured.begin(), L().captured.begin() + kCaptureMax / 2);
    L().captured.push_back({level, std::string(text)});
    if (!L().logger) return;
    L().logger->log(ToSpd(level), "{}", text);
    // Warnings and errors reach the file at once (flush_on); other lines at most a second late,
    // so someone following the file sees the game as it runs and a killed process loses little.
    auto now = std::chrono::steady_clock::now();
    if (now - L().flushed >= std::chrono::seconds(1)) {
        L().logger->flush();
        L().flushed = now;
    }
}

const std::vector<Line>& Captured() { return L().captured; }

void ClearCaptured() {
    std::lock_guard lk(L().mu);
    L().captured.clear();
    L().errors = 0;
}

bool Contains(std::string_view needle, Level atLeast) {
    std::lock_guard lk(L().mu);
    for (const auto& l : L().captured)
        if (static_cast<int>(l.level) >= static_cast<int>(atLeast) && l.text.find(needle) != std::string::npos)
            return true;
    return false;
}

int ErrorCount() {
    std::lock_guard lk(L().mu);
    return L().errors;
}

}  // namespace pb::log
