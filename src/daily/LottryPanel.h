#pragma once
// The lottery panel: an eight-sector prize wheel with up to ten video spins a day, refilled in
// three windows of the day, and a seven-day sign-in that collects phone fragments.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/CoreApi.h"
#include "platform/DateTime.h"
#include "platform/Tween.h"
#include "ui/UiApi.h"

class LottryPanel : public UIBase {
public:
    static constexpr const char* kExchangeTip = "碎片不足，筹齐碎片即可兑换手机";
    static constexpr float kTurnSeconds = 2.f;
    static constexpr int kSectors = 8;

    pb::Button* closeBtn = nullptr;
    pb::Button* turnBtn = nullptr;
    pb::Button* signBtn = nullptr;
    pb::Button* addressBtn = nullptr;
    pb::Button* exchangeBtn = nullptr;
    pb::RectTransform* transTurntableTrans = nullptr;  // the wheel, turned about z
    std::array<int32_t, 8> probability{30, 20, 0, 20, 20, 5, 0, 5};
    std::array<int32_t, 8> probability1{30, 20, 0, 30, 20, 0, 0, 0};
    static constexpr std::array<int32_t, 7> kPiecesNum{5, 10, 5, 10, 5, 10, 20};
    std::array<int32_t, 7> piecesNum = kPiecesNum;  // wheel sign-in days 1 to 7
    pb::Text* trunTimes = nullptr;
    pb::Transform* signParent = nullptr;  // seven children, each with a PhoneItem
    pb::Image* PiecesImg = nullptr;       // fragment bar
    pb::Text* PiecesText = nullptr;
    int32_t selectNum = 0;

    float wheelAngle = 0;  // the z the wheel was last sent to, full turns included

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;

    void Show() override;
    void Hide() override;
    bool shown() const { return gameObject()->activeSelf(); }
    // False while the wheel turns: the panel's canvas group lets no touch through.
    bool blocksRaycasts() const;

    // The spin button.
    void Begin();
    // Draws the sector and keeps it in selectNum.
    int RandomNum();
    // The sector of a draw a of 0 to 99.
    static int SectorFor(int a, int32_t phonePieces);
    // Turns the wheel to the sector over two seconds, then callback.
    void StartTurn(int rangeNum, std::function<void()> callback);
    // A spin's prize, decided whole: the mystery sector's pick and a red envelope's pair are
    // drawn here.
    struct Prize {
        enum class Kind { None, Envelope, Tickets, Fragments } kind = Kind::None;
        int32_t n = 0;             // tickets or fragments
        float hb = 0, hbFill = 0;  // the envelope's pair
        bool event = false;        // the envelope sends "zp_hb"
    };
    Prize DecidePrize(int sector);
    // To the ledger, in the frame the spin is paid for, so the spin and its prize reach the
    // record in the same write.
    void GrantPrize(const Prize& prize);
    // What the wheel shows when it stops: the envelope's second page or the award pop-up, for a
    // prize already granted.
    void ShowPrize(const Prize& prize);
    // The prize of sector i (decided, granted and shown at once), then touches back on and a
    // refresh.
    void TurnCallBack(int i);
    // The wheel sign-in button.
    void Sign();

    void RefeshUI();
    // Refills the spins once per window of the day.
    void CheckData();
    // Settings key of the last window that refilled the spins, as RefillWindow numbers it.
    static constexpr const char* kRefillKey = "LOTTERY_REFILL_WINDOW";
    // Refill windows counted from 0001-01-01 on, three a day (window 1 to 3).
    static int RefillWindow(const pb::DateTime& t, int window);

    // The wheel's stop angle for a sector: five full turns and 45 degrees per sector.
    static int StopAngle(int sector) { return 1800 + sector * 360 / kSectors; }
    // The sector the wheel art shows at the pointer for a wheel angle (sector s at s * 45).
    static int SectorAt(float z);

private:
    void SetTakesTouches(bool on);
    void Stopped(const Prize& prize);
    pb::Tween turn_;
    // The game screen's refresh (a new day among others) redraws the panel while it is shown.
    EventCallback onRefresh_;
};

// One day of the wheel sign-in.
class PhoneItem : public pb::Component, public Bindable {
public:
    pb::Text* dayText = nullptr;
    pb::GameObject* isChoose = nullptr;  // today's claimable mark
    pb::GameObject* mask = nullptr;      // collected cover
    pb::Text* fillText = nullptr;
    int32_t index = 0;

    void DeclareFields(FieldBinder& b) override;
    void RefreshSelf(int i);
};
