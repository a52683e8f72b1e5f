#include "platform/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace pb::log {
namespace {
std::mutex g_mu;
std::vector<Line> g_captured;
int g_errors = 0;
std::shared_ptr<spdlog::logger> g_logger;
constexpr size_t kCaptureMax = 20000;  // a long run keeps the newest lines only

spdlog::level::level_enum ToSpd(Level l) {
    switch (l) {
        case Level::Info: return spdlog::level::info;
        case Level::Warn: return spdlog::level::warn;
        default: return spdlog::level::err;
    }
}
}  // namespace

void Init(const std::string& filePath, bool console) {
    std::lock_guard lk(g_mu);
    std::vector<spdlog::sink_ptr> sinks;
    if (console) {
        auto c = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        sinks.push_back(c);
    }
    if (!filePath.empty()) {
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(filePath, false));
        } catch (const std::exception& e) {
            fmt::print(stderr, "log: cannot open {}: {}\n", filePath, e.what());
        }
    }
    g_logger = std::make_shared<spdlog::logger>("paintbot", sinks.begin(), sinks.end());
    g_logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
    g_logger->set_level(spdlog::level::info);
    g_logger->flush_on(spdlog::level::warn);
}

void Shutdown() {
    std::lock_guard lk(g_mu);
    if (g_logger) g_logger->flush();
    g_logger.reset();
}

void Write(Level level, std::string_view text) {
    std::lock_guard lk(g_mu);
    if (level == Level::Error) ++g_errors;
    if (g_captured.size() >= kCaptureMax) g_captured.erase(g_captured.begin(), g_captured.begin() + kCaptureMax / 2);
    g_captured.push_back({level, std::string(text)});
    if (g_logger) g_logger->log(ToSpd(level), "{}", text);
}

const std::vector<Line>& Captured() { return g_captured; }

void ClearCaptured() {
    std::lock_guard lk(g_mu);
    g_captured.clear();
    g_errors = 0;
}

bool Contains(std::string_view needle, Level atLeast) {
    std::lock_guard lk(g_mu);
    for (const auto& l : g_captured)
        if (static_cast<int>(l.level) >= static_cast<int>(atLeast) && l.text.find(needle) != std::string::npos) return true;
    return false;
}

int ErrorCount() {
    std::lock_guard lk(g_mu);
    return g_errors;
}

}  // namespace pb::log
