#!/bin/sh
# Pictures of every screen of the game into docs/gallery/, the same bytes at every run: each
# run starts from a fresh data folder at a fixed moment and seed and is drawn offscreen at
# 720 x 1280. Levels past the first are reached by setting the saved record's own fields (no
# new ones) between a first start and the run.
#
#   scripts/gallery.sh [PAINTBOT_EXECUTABLE]    (default: build/debug/app/paintbot/paintbot)
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$top/build/debug/app/paintbot/paintbot}
out=$top/docs/gallery
[ -x "$exe" ] || { echo "gallery: no game at $exe (build it first)" >&2; exit 2; }
mkdir -p "$out"
rm -f "$out"/*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run DATA_DIR SCRIPT_FILE [OPTIONS...]: one headless run of a script.
run() {
    data=$1 script=$2
    shift 2
    if ! "$exe" --headless --data-dir "$data" --now "2026-03-01 09:00:00" --seed 7 --script "$script" "$@" \
        >"$work/run.log" 2>&1; then
        echo "gallery: the run of $(basename "$script") failed:" >&2
        tail -20 "$work/run.log" >&2
        exit 1
    fi
}

# start DATA_DIR: a first start, long enough for the game screen to have been shown once.
start() {
    mkdir "$1"
    printf 'wait 3s\nquit\n' >"$work/start.txt"
    run "$1" "$work/start.txt"
}

# seed DATA_DIR LEVEL [FIELD=JSON...]: the started record moved to a level (its level-file
# number, shown level and level bar as the levels before would have left them), and other
# fields of the record set as given.
seed() {
    python3 - "$@" <<'PY'
import json, sys
folder, level, extra = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
path = folder + "/persistentInfo.json"
with open(path, encoding="utf-8") as f:
    record = json.load(f)
record["Level"] = level
record["levelindex"] = level
group = (level - 1) // 5
record["imageIndex"] = [group * 5 + k for k in range(1, len(record["imageIndex"]) + 1)]
for item in extra:
    key, value = item.split("=", 1)
    record[key] = json.loads(value)
with open(path, "w", encoding="utf-8") as f:
    json.dump(record, f, ensure_ascii=False, separators=(",", ":"))
PY
}

# A first start: loading, level 1, every panel the game screen opens, a win, the envelope.
mkdir "$work/first"
cat >"$work/first.txt" <<EOF
wait 20
screenshot $out/01-loading.png
wait 3s
screenshot $out/02-level-1.png
tap GamePanel.signBtn
wait 1s
screenshot $out/10-sign-in.png
tap SignPanel.closeBt
wait 1s
tap GamePanel.turnBtn
wait 1s
screenshot $out/11-lottery-wheel.png
tap LottryPanel.closeBtn
wait 1s
tap GamePanel.newPeopleBtn
wait 1s
screenshot $out/12-new-player-cash.png
tap NewPeopleCashPanel.exitBtn
wait 1s
tap GamePanel.dayTaskBtn
wait 1s
screenshot $out/13-daily-tasks.png
tap DayTaskPanel.exitBtn
wait 1s
tap GamePanel.limitBtn
wait 1s
screenshot $out/14-limited-time.png
tap LimitPanel.exitBtn
wait 1s
tap GamePanel.pinMoneyBtn
wait 1s
screenshot $out/15-pocket-money.png
tap YaSuiPanel.exitBtn
wait 1s
tap GamePanel.cashBtn
wait 1s
screenshot $out/16-withdrawal.png
tap CashPanel.ysxyBtn
wait 1s
screenshot $out/17-user-agreement.png
tap YinSiPage.CloseBtn
wait 1s
tap CashPanel.exitBtn
wait 1s
tap GamePanel.iconBtn
wait 1s
screenshot $out/18-settings.png
tap SetPanel.exitBtn
wait 1s
key back
wait 1s
screenshot $out/19-exit.png
tap ExitPanel.closeBtn
wait 1s
solve
wait 24
screenshot $out/03-level-won.png
wait 2s
screenshot $out/20-envelope.png
tap HBPanel.openBtn
wait 2s
screenshot $out/21-envelope-opened.png
tap HBPanel.goOnBtn1
wait 2s
screenshot $out/04-level-2.png
quit
EOF
run "$work/first" "$work/first.txt"

# The simulated host: the rewarded video's overlay with its countdown and close button (a skip
# without tickets asks for a video once the skip button is back), then the feed advertisement
# under the envelope.
mkdir "$work/video"
cat >"$work/video.txt" <<EOF
wait 9s
tap GamePanel.passBtn
wait 1s
screenshot $out/30-video-overlay.png
wait 6s
solve
wait 2s
tap HBPanel.openBtn
wait 1s
screenshot $out/31-feed-advertisement.png
quit
EOF
run "$work/video" "$work/video.txt" --host sim

# The award pop-up: the wheel's own sign-in (a video, granted at once without a host) grants
# today's phone fragments and shows them.
mkdir "$work/award"
cat >"$work/award.txt" <<EOF
wait 3s
tap GamePanel.turnBtn
wait 1s
tap LottryPanel.signBtn
wait 1s
screenshot $out/27-award.png
quit
EOF
run "$work/award" "$work/award.txt"

# Later levels. The starter bags greet every later start.
for level in 20 60 99; do
    start "$work/l$level"
    seed "$work/l$level" "$level"
    cat >"$work/l$level.txt" <<EOF
wait 3s
screenshot $out/l$level-starter-bags.png
tap InitBagPanel.skipBtn
wait 2s
screenshot $out/l$level.png
quit
EOF
    run "$work/l$level" "$work/l$level.txt"
done
mv "$out/l20.png" "$out/05-level-20.png"
mv "$out/l60.png" "$out/06-level-60.png"
mv "$out/l99.png" "$out/07-level-99.png"
mv "$out/l20-starter-bags.png" "$out/22-starter-bags.png"
rm "$out/l60-starter-bags.png" "$out/l99-starter-bags.png"

# The level-up envelope of every fifth level.
start "$work/fifth"
seed "$work/fifth" 5
cat >"$work/fifth.txt" <<EOF
wait 3s
tap InitBagPanel.skipBtn
wait 2s
solve
wait 3s
screenshot $out/23-level-up-envelope.png
quit
EOF
run "$work/fifth" "$work/fifth.txt"

# A balance of 120 yuan: the 100-yuan cash task.
start "$work/cash"
seed "$work/cash" 1 hB=120.0
{
    printf 'wait 3s\ntap InitBagPanel.skipBtn\nwait 1s\ntap GamePanel.cashBtn\nwait 1s\n'
    printf 'tap CashPanel.NoclickBtn100\nwait 5\ntap CashPanel.weiChatBtn\nwait 1s\n'
    printf 'screenshot %s\nquit\n' "$out/24-cash-task.png"
} >"$work/cash.txt"
run "$work/cash" "$work/cash.txt"

# A withdrawal paid: past level 9 (the first tier's level condition), the withdrawal panel's
# test control (a development run only) fills the progress, and the first tier pays.
start "$work/paid"
seed "$work/paid" 10
{
    printf 'wait 3s\ntap InitBagPanel.skipBtn\nwait 1s\ntap GamePanel.cashBtn\nwait 1s\n'
    i=0
    while [ $i -lt 25 ]; do
        printf 'tap CashPanel.testBtn\nwait 2\n'
        i=$((i + 1))
    done
    printf 'tap CashPanel.weiChatBtn\nwait 2s\nscreenshot %s\nquit\n' "$out/25-withdrawal-paid.png"
} >"$work/paid.txt"
run "$work/paid" "$work/paid.txt" --dev

# Ice time: four quick red envelopes (the button is touched where it is drawn, in screen pixels
# from the bottom left), the ice panel, then the frosted button with its shadow shrinking.
mkdir "$work/ice"
{
    printf 'wait 3s\n'
    i=0
    while [ $i -lt 34 ]; do
        printf 'touch down 660 840\nwait 2\ntouch up\nwait 20\n'
        i=$((i + 1))
    done
    printf 'wait 1s\nscreenshot %s\ntap IcePanel.exitBtn\nwait 4s\nscreenshot %s\nquit\n' \
        "$out/26-ice-panel.png" "$out/08-ice-time.png"
} >"$work/ice.txt"
run "$work/ice" "$work/ice.txt"

ls "$out"/*.png | sed "s|$top/||"

# The project page's two pictures.
cp "$out/04-level-2.png" "$top/docs/screenshot-game.png"
cp "$out/21-envelope-opened.png" "$top/docs/screenshot-panel.png"
