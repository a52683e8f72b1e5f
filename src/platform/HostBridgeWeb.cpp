// The browser page's host: calls go to window.paintbotHost.call(method, argsArray) and answers
// come back through the exported paintbot_post (the page's paintbot.post), queued like every
// host answer and delivered at the start of the next frame.
#include "platform/HostBridgeWeb.h"

#include <deque>
#include <emscripten/emscripten.h>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Host.h"
#include "platform/Log.h"

namespace {

// The page's host call; true only when it returned true (hasRewardVideo). A host that throws is
// logged on the page's console and counts as false.
// clang-format off
EM_JS(int, paintbot_host_call, (const char* method, const char* argsJson), {
    const m = UTF8ToString(method);
    try {
        const h = window.paintbotHost;
        if (!h || typeof h.call !== "function") return 0;
        return h.call(m, JSON.parse(UTF8ToString(argsJson))) === true ? 1 : 0;
    } catch (e) {
        console.error("paintbotHost.call(" + m + ") threw: " + e);
        return 0;
    }
});
// clang-format on

std::function<bool()> g_hold;
std::deque<std::pair<std::string, std::string>> g_held;  // method, arguments as JSON

class WebHostTransport : public pb::IHostTransport {
public:
    std::string_view Name() const override { return "web"; }
    bool HasHost() const override { return true; }
    bool Call(const std::string& method, const pb::HostArgs& args) override {
        Record(method, args);
        nlohmann::json a = nlohmann::json::array();
        for (const auto& v : args) a.push_back(pb::ToJson(v));
        // Texts from the game are UTF-8; anything else is replaced rather than refused.
        std::string text = a.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (method != "hasRewardVideo") {
            if (g_hold && g_hold()) {
                g_held.emplace_back(method, std::move(text));
                return false;
            }
            pb::host::web::ReleaseHeldCalls();
        }
        return paintbot_host_call(method.c_str(), text.c_str()) != 0;
    }
};

}  // namespace

namespace pb::host {
std::shared_ptr<IHostTransport> MakeWebTransport() { return std::make_shared<WebHostTransport>(); }

namespace web {
void SetHoldCalls(std::function<bool()> hold) { g_hold = std::move(hold); }

size_t HeldCalls() { return g_held.size(); }

void ReleaseHeldCalls(size_t count) {
    for (; count > 0 && !g_held.empty(); --count) {
        auto [method, text] = std::move(g_held.front());
        g_held.pop_front();
        paintbot_host_call(method.c_str(), text.c_str());
    }
}
}  // namespace web
}  // namespace pb::host

// The page answers here (boot.js: paintbot.post). Queued for the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void paintbot_post(const char* object, const char* method, const char* text) {
    pb::host::Post(object ? object : "", method ? method : "", text ? text : "");
}
