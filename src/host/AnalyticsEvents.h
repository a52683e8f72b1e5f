/*
 * Holds the event names as compile-time constants and pairs each with its sending rule in
 * kAnalyticsEvents, which IsAnalyticsEvent searches. AdControl.UMStatistics uses that search to
 * warn about names outside the table. Adding an event therefore takes a constant, a row and a
 * larger array size; with the constant alone, the event would still be sent but logged as unknown.
 */
#pragma once
// Every analytics event the game sends, as one table: the name exactly as sent and whether it
// goes once in the life of the player record (GameData.SaveMai) or every time
// (AdControl.UMStatistics). Senders use the constants, so the table is the list of what the code
// can send.
#include <array>
#include <string_view>

namespace umeng {
// The views point at string literals, which live as long as the program, so they can be stored or
// compared at any time. Being inline, each constant is one object shared by all the sources that
// include it.
inline constexpr std::string_view FirstEnterGameLoading = "FirstEnterGameLoading";
inline constexpr std::string_view level_start = "level_start";
inline constexpr std::string_view level_win = "level_win";
inline constexpr std::string_view refresh = "refresh";
inline constexpr std::string_view skip = "skip";
inline constexpr std::string_view xshd_showu = "xshd_showu";
inline constexpr std::string_view new_iconp = "new_iconp";
inline constexpr std::string_view lottery_iconu = "lottery_iconu";
inline constexpr std::string_view daily_iconu = "daily_iconu";
inline constexpr std::string_view level_hb_show = "level_hb_show";
inline constexpr std::string_view level_hb_get = "level_hb_get";
inline constexpr std::string_view level_hb_click = "level_hb_click";
inline constexpr std::string_view level_extra_hb_click = "level_extra_hb_click";
inline constexpr std::string_view level_extra_hb_get = " level_extra_hb_get";
// This name and pp_hb_video go every time, while the similar fp_hb_free and fp_hb_video further
// down go once.
inline constexpr std::string_view pp_hb_free = "pp_hb_free";
inline constexpr std::string_view pp_hb_video = "pp_hb_video";
// Sent once per player record, unlike awaken_hb_showu below, which goes every time. The names
// differ by one letter, so choose the constant together with its sending route; pp_hb_showp and
// pp_hb_showu form the same kind of pair.
inline constexpr std::string_view awaken_hb_showp = "awaken_hb_showp";
inline constexpr std::string_view awaken_hb_showu = "awaken_hb_showu";
inline constexpr std::string_view awaken_hb_getu = "awaken_hb_getu";
inline constexpr std::string_view daily_double_get = "daily_double_get";
inline constexpr std::string_view zx_double = "zx_double";
inline constexpr std::string_view zp_hb_double = "zp_hb_double";
inline constexpr std::string_view ks_hb_icon = "ks_hb_icon";
inline constexpr std::string_view ks_hb_get = "ks_hb_get";
inline constexpr std::string_view pp_hb_showp = "pp_hb_showp";
inline constexpr std::string_view pp_hb_showu = "pp_hb_showu";
inline constexpr std::string_view fp_hb_show = "fp_hb_show";
inline constexpr std::string_view fp_hb_free = "fp_hb_free";
inline constexpr std::string_view fp_hb_video = "fp_hb_video";
inline constexpr std::string_view xshd_apply = "xshd_apply";
inline constexpr std::string_view xshd_get = "xshd_get";
inline constexpr std::string_view withdraw_showu = "withdraw_showu";
inline constexpr std::string_view withdraw_achieve = "withdraw_achieve";
inline constexpr std::string_view withdraw_get = "withdraw_get";
inline constexpr std::string_view new_achieve = "new_achieve";
inline constexpr std::string_view new_get = "new_get";
inline constexpr std::string_view new_tx = "new_tx";
inline constexpr std::string_view lhq_showu = "lhq_showu";
inline constexpr std::string_view lhq_video_click = "lhq_video_click";
inline constexpr std::string_view lhq_video_get = "lhq_video_get";
inline constexpr std::string_view lhq_withdraw_achieve = "lhq_withdraw_achieve";
inline constexpr std::string_view lhq_withdraw_get = "lhq_withdraw_get";
// SignPanel sends this while today's sign-in is open and daily_get after its video, both labelled
// with indexSign.
inline constexpr std::string_view daily_arrive = "daily_arrive";
inline constexpr std::string_view daily_get = "daily_get";
// SignPanel sends this once the next on-line reward is due and zx_get when it is claimed. Both
// labels are the threshold in whole minutes, so a duration of 600 gives "10".
inline constexpr std::string_view zx_ahcieve = "zx_ahcieve";
inline constexpr std::string_view zx_get = "zx_get";
inline constexpr std::string_view lottery_sign_arrive = "lottery_sign_arrive";
inline constexpr std::string_view lottery_sign_get = "lottery_sign_get";
inline constexpr std::string_view lottery_videou = "lottery_videou";
inline constexpr std::string_view zp_hb = "zp_hb";
}  // namespace umeng

// The flag records which route a sender has to take and enforces nothing: UMStatistics looks only
// at the name, so an event marked once would still go out each time if sent that way.
struct AnalyticsEvent {
    std::string_view name;
    bool once;  // through SaveMai; otherwise through UMStatistics every time
};

// The size is written out, so a row too many fails to compile. A row removed without lowering the
// number compiles and leaves an entry with an empty name at the end. The rows follow the order of
// the constants, which makes a missing one easy to spot.
inline constexpr std::array<AnalyticsEvent, 50> kAnalyticsEvents = {{
    {umeng::FirstEnterGameLoading, true},
    {umeng::level_start, true},
    {umeng::level_win, true},
    {umeng::refresh, true},
    {umeng::skip, true},
    {umeng::xshd_showu, false},
    {umeng::new_iconp, false},
    {umeng::lottery_iconu, false},
    {umeng::daily_iconu, false},
    {umeng::level_hb_show, true},
    {umeng::level_hb_get, true},
    {umeng::level_hb_click, true},
    {umeng::level_extra_hb_click, true},
    {umeng::level_extra_hb_get, true},
    {umeng::pp_hb_free, false},
    {umeng::pp_hb_video, false},
    {umeng::awaken_hb_showp, true},
    {umeng::awaken_hb_showu, false},
    {umeng::awaken_hb_getu, false},
    {umeng::daily_double_get, true},
    {umeng::zx_double, true},
    {umeng::zp_hb_double, false},
    {umeng::ks_hb_icon, false},
    {umeng::ks_hb_get, false},
    {umeng::pp_hb_showp, true},
    {umeng::pp_hb_showu, false},
    {umeng::fp_hb_show, true},
    {umeng::fp_hb_free, true},
    {umeng::fp_hb_video, true},
    {umeng::xshd_apply, true},
    {umeng::xshd_get, true},
    {umeng::withdraw_showu, false},
    {umeng::withdraw_achieve, true},
    {umeng::withdraw_get, true},
    {umeng::new_achieve, true},
    {umeng::new_get, true},
    {umeng::new_tx, true},
    {umeng::lhq_showu, false},
    {umeng::lhq_video_click, true},
    {umeng::lhq_video_get, true},
    {umeng::lhq_withdraw_achieve, true},
    {umeng::lhq_withdraw_get, true},
    {umeng::daily_arrive, true},
    {umeng::daily_get, true},
    {umeng::zx_ahcieve, true},
    {umeng::zx_get, true},
    {umeng::lottery_sign_arrive, true},
    {umeng::lottery_sign_get, true},
    {umeng::lottery_videou, false},
    {umeng::zp_hb, false},
}};

// True if the table has a row with exactly this name, whichever route the row prescribes.
bool IsAnalyticsEvent(std::string_view name);
