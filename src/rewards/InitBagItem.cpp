/*
 * Draws one starter bag from the player record and pays it on a tap. UpdateItem has to run first,
 * because it stores the index that GethbBag later pays for. A payment is written to the record and
 * then announced with UpdateInitBagItem; the panel answers by calling UpdateItem on its bags, so
 * the picture follows the record and not the tap.
 */
#include "rewards/InitBagItem.h"

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "rewards/RewardCalls.h"

using namespace pb;

namespace {
PlayerInfo& BagRecord() { return GameData::Instance().PlayerInfo(); }
// The limit is the length of the flag list in a default record, so an index is checked before it
// reaches isClickInit.
bool InRange(int32_t i) { return i >= 0 && i < static_cast<int32_t>(PlayerInfo{}.isClickInit.size()); }
}  // namespace

void InitBagItem::DeclareFields(FieldBinder& b) {
    b.Bind("btn", btn);
    b.Bind("moneyNum", moneyNum);
    b.Bind("money", money);
}

void InitBagItem::StartOnce() {
    if (startedOnce_) return;
    startedOnce_ = true;
    if (btn) btn->onClick.AddListener([this] { GethbBag(); });
}

void InitBagItem::UpdateItem(int32_t num) {
    index = num;
    // The index is stored even when it is refused here; GethbBag repeats the check, so a tap on
    // such a bag does nothing.
    if (!InRange(num)) {
        log::Error("starter bag {} is beyond the record's {} bags", num, PlayerInfo{}.isClickInit.size());
        return;
    }
    auto& p = BagRecord();
    auto* img = btn ? btn->gameObject()->GetComponent<Image>() : nullptr;
    const auto i = static_cast<size_t>(num);
    if (p.isClickInit[i]) {
        // Zero means nothing was drawn since this object was made, as after a restart, so the paid
        // amount comes from the record.
        if (cashmoneyNum == 0) cashmoneyNum = p.isClickNum[i];
        if (img) img->sprite = got;
        if (moneyNum) moneyNum->text = "已领取";
        if (money) {
            money->gameObject()->SetActive(true);
            money->text = fmt::format("{}元", rewards::F2(cashmoneyNum));
        }
    } else {
        if (img) img->sprite = nogot;
        if (moneyNum) moneyNum->text = "现金红包";
    }
}

void InitBagItem::Randomhb() {
    // A balance under the limit draws from 0.8 to 1.2, rounded to two decimals; from the limit up
    // the ledger picks the amount.
    if (static_cast<double>(BagRecord().hB) < GameData::kSmallBalanceLimit)
        cashmoneyNum = rewards::Round2(random::Range(0.8f, 1.2f));
    else cashmoneyNum = GameData::Instance().RanomHB();
}

void InitBagItem::GethbBag() {
    if (!InRange(index)) return;
    auto& gd = GameData::Instance();
    auto& p = BagRecord();
    const auto i = static_cast<size_t>(index);
    if (p.isClickInit[i]) return;
    Randomhb();
    if (cashmoneyNum < 0) {  // no band for the balance (logged by the ledger): the bag stays closed
        cashmoneyNum = 0;
        return;
    }
    // Read before AddInitBag: with 4 bags opened the fifth is still free, with 5 the next one
    // needs a video.
    const int32_t before = p.initBags;
    if (before >= kFreeBags) {
        int id = ++request_;
        float amount = cashmoneyNum;
        bool sent = AdControl::Instance().ShowRwAd("fp_hb_video", [this, id, amount, i] {
            auto& rec = BagRecord();
            // One payment per bag, for the latest request of it.
            if (id != request_ || rec.isClickInit[i]) {
                log::Warn("starter bag {}: a video answer for an earlier request or an opened bag; nothing paid", i);
                return;
            }
            // Retires this id, so a repeated answer fails the check above.
            ++request_;
            auto& g = GameData::Instance();
            g.AddInitBag();
            g.AddHB(amount);
            g.SaveMai(std::string(umeng::fp_hb_video), std::to_string(rec.initBags));
            g.SetInitBag(static_cast<int32_t>(i), amount);
            // Another tap during the video may have drawn a new value. If 0.9 was requested and
            // 1.1 drawn since, 0.9 is paid and must also be shown.
            cashmoneyNum = amount;
            EventSystem::Broadcast(Const::UpdateInitBagItem);
        });
        // Not sent (another video still plays): the earlier request stays the one that pays.
        if (!sent && id == request_) --request_;
        gd.SaveMai(std::string(umeng::fp_hb_free), std::to_string(before));
    } else {
        gd.AddHB(cashmoneyNum);
        gd.AddInitBag();
        gd.SetInitBag(index, cashmoneyNum);
        // Sent after SetInitBag, since the redraw reads the opened flag.
        EventSystem::Broadcast(Const::UpdateInitBagItem);
        gd.SaveMai(std::string(umeng::fp_hb_free), std::to_string(p.initBags));
    }
}
