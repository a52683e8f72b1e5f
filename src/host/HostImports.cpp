/*
 * Builds the default set of host functions on first use and hands out one shared, changeable
 * instance, whose members can be replaced one by one.
 */
#include "host/HostImports.h"

#include <memory>

#include "platform/Http.h"
#include "platform/Log.h"

namespace {
HostImports MakeDefaults() {
    HostImports s;
    s.openWakeUpRedEnvelope = [] { pb::log::Warn("wake-up red envelope: no panel to open it"); };
    s.sampleAvatarUrl = [] { return std::string(); };
    s.httpGet = [](const std::string& url, std::function<void(bool, const std::string&)> done) {
        pb::http::Get(url, [done = std::move(done)](const pb::http::Response& r) {
            if (done) done(r.ok, r.body);
        });
    };
    s.makePicture = [](const std::string& bytes, AvatarSprite& out) {
        out = AvatarSprite::FromImage(bytes);
        return out.valid();
    };
    s.showToast = [](const std::string& text, float) { pb::log::Info("toast: {}", text); };
    // Both lambdas share this string, so it lives as long as either of them and a get returns the
    // last set text.
    auto clip = std::make_shared<std::string>();
    s.setClipboard = [clip](const std::string& t) { *clip = t; };
    s.getClipboard = [clip] { return *clip; };
    return s;
}
}  // namespace

HostImports& HostImports::Get() {
    static HostImports s = MakeDefaults();
    return s;
}

// Assigns in place, so references from Get stay valid; replaced members are lost and the in-memory
// clipboard starts empty.
void HostImports::Reset() { Get() = MakeDefaults(); }
