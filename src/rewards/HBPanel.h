#pragma once
// The one panel through which most red envelopes are paid: page one, the closed envelope with
// its open button; page two, the amount won, the balance and the withdrawal progress, with the
// take, double, continue and withdrawal buttons.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maze/MazeApi.h"
#include "platform/Tween.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class HBPanel : public UIBase {
public:
    // Sources (closeType) and kinds (openType).
    static constexpr const char* kLevel = "过关";
    static constexpr const char* kWakeUp = "唤醒红包";
    static constexpr const char* kBubble = "气泡红包";
    static constexpr const char* kTask = "任务红包";
    static constexpr const char* kSign = "签到";
    static constexpr const char* kOnline = "在线红包";
    static constexpr const char* kWheel = "转盘";
    static constexpr const char* kCash = "现金红包";
    static constexpr const char* kSurprise = "惊喜红包";

    pb::Transform* hbPart = nullptr;
    pb::Button* openBtn = nullptr;
    pb::Button* exitBtn = nullptr;
    pb::Text* hbType = nullptr;
    pb::Transform* gethbPart = nullptr;
    pb::Text* awardNum = nullptr;
    pb::Text* allMoney = nullptr;
    pb::Button* cashBtn = nullptr;
    pb::Button* exitBtn1 = nullptr;
    pb::Text* fillType = nullptr;
    pb::Text* fillText = nullptr;
    pb::Image* fill = nullptr;
    float hb = -1;
    std::string closeType;
    std::string openType;
    pb::GameObject* btns1 = nullptr;
    pb::GameObject* btns2 = nullptr;
    pb::Button* getBtn1 = nullptr;
    pb::Button* doubleBtn1 = nullptr;
    pb::Button* goOnBtn1 = nullptr;
    pb::Button* getBtn = nullptr;
    pb::Button* doubleBtn = nullptr;
    pb::Button* goOnBtn = nullptr;
    pb::GameObject* openEffect = nullptr;
    pb::GameObject* awardTime = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Start() override;

    void ShowPanel(OpenHBPanelType type, const std::string& hbType, const std::string& closeType);
    // Page two for a pair already credited elsewhere (the wheel credits its envelope when the
    // spin is paid for): shown as ShowPanel shows it, with nothing drawn or credited here.
    void ShowPaid(const std::string& hbType, const std::string& closeType, float hb, float hbFill);
    void Init();
    void UpdateOnePanel(const std::string& text);
    void UpdateTwoPanel();
    void RandomHBfill();
    void Randomhb();

    void GetAward();
    void GetDoubleAward(int32_t row);
    void ShowAd();
    void OpenTwoPanel();
    void ExitOnePanel();
    void ExitTwoPanel();
    void GoOnGame();
    void OpenCashPanel();

    void Show() override;
    void Hide() override;

    // An envelope asked for from outside the panel (the level flow, the host's wake-up, the daily
    // panels). A wake-up envelope waits while another opening is on screen and opens when that
    // one closes. Any other opens at once; if it covers a passed level's envelope or a wake-up
    // envelope that was not paid yet, that one comes back when it closes (a passed level's
    // envelope already paid moves the level on instead), so a won level always has its way on.
    void Open(OpenHBPanelType type, const std::string& kind, const std::string& source);
    struct Waiting {
        OpenHBPanelType type;
        std::string kind, source;
        bool moveOnOnly = false;  // a passed level's envelope that was paid: only its next level
    };
    const std::vector<Waiting>& waiting() const { return waiting_; }

    float hbFillValue() const { return hbFill; }
    bool onPageOne() const;
    bool onPageTwo() const;

private:
    void Open(OpenHBPanelType type, const std::string& kind, const std::string& source,
              std::optional<std::pair<float, float>> paid);
    // Starts when the panel does; made here too so a panel driven before its first frame works.
    void MakeSequences();
    // The start work (sequences, button bindings), run once by whichever comes first: the
    // engine's start or the first opening, so a tap in the frame the panel opens is not lost.
    void StartOnce();
    bool startedOnce_ = false;
    // A reward answer is taken only for the latest request of this opening, and only once: a
    // late or repeated answer, or one that arrives after the panel closed, pays nothing.
    int NewRequest() { return ++request_; }
    // A request the ad layer did not send: the one before it stays the latest.
    void DropRequest(int id) {
        if (request_ == id) --request_;
    }
    bool TakeRequest(int id);

    float hbFill = -1;
    pb::Sequence mAmountSequence, mBalanceSequence;
    bool sequencesMade_ = false;
    int request_ = 0;
    bool levelDone_ = false;  // this opening has already started the next level
    std::vector<Waiting> waiting_;
};
