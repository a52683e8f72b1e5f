#pragma once
// The scene component the host addresses its ad and device answers to. It keeps no state of its
// own: each message goes to AndroidControl. It registers under its object's name (the game's
// object is "AndroidHelper") and survives scene changes.
#include <string>

#include "platform/Object.h"

class AndroidHelper : public pb::Component {
public:
    static constexpr const char* kObjectName = "AndroidHelper";

    // Makes the game's object "AndroidHelper" with the component (the scene's start-up does it).
    static AndroidHelper* Create();

    void Awake() override;
    void OnDestroy() override;

    // One host message by name; unknown names are logged and dropped.
    void Receive(const std::string& method, const std::string& text);

    void AdCompleteCallbackAdd();
    void AdCompleteCallback();
    void AdCompleteGameAwake();
    void AdSkipCallback();
    void AdCloseCallback();
    void AdErrorCallback();
    void AdReadyCallback();
    void AdNoAdCallback();
    void ADMessageCallBack();
    void CallBackAdMessage(const std::string& text);
    void CallBackGetAndroid(const std::string& text);
    void CallBackIndulgenceTime(const std::string& text);

private:
    int receiverId_ = 0;
};
