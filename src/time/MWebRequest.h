#pragma once
// The web request component: one HTTP GET per call, answered once on the main thread with the
// body and true, or with the error text and false. Each request has a time-out of its own; an
// answer that comes later is dropped.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/Object.h"

class MWebRequest : public pb::Component {
public:
    using Callback = std::function<void(const std::string& text, bool ok)>;
    struct Limits {
        int timeoutMs = 5000;               // connect, each read, and the whole request
        size_t maxBodyBytes = 1024 * 1024;  // a longer body fails
    };

    static inline MWebRequest* Instance = nullptr;
    static inline bool mIsInited = false;
    // Headless runs wait for the answer inside the frame that asks (at most the time-out), so
    // that it is handed over at a fixed frame and a run repeats exactly.
    static inline bool mWaitInFrame = false;

    // The first time (or once its object is gone): a kept-across-scenes object with the component.
    static void AutoInit();
    void GetWWW(const std::string& url, Callback callback, const Limits& limits);
    void GetWWW(const std::string& url, Callback callback) { GetWWW(url, std::move(callback), Limits{}); }

    void Awake() override;
    void OnDestroy() override;

    // Forgets the component and drops the answers of requests still out.
    static void ResetForTests();
};
