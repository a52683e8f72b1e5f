#!/usr/bin/env bash
# Regenerates docs/PERFORMANCE.md from one run on this machine: every Google Benchmark program
# (5 repetitions, medians), the growth of the tools and the game with the room (20x20, 32x32 and
# 64x64 rooms), the level tools under /usr/bin/time -v, the time server under wrk, and the
# whole-program figures of the game (start to first frame, frame cost headless and in a window
# under Xvfb, memory, save writes a minute). Every row carries the command that measured it.
#   scripts/perf.sh [OUTDIR]        (default build/perf; JOBS=N limits the build, default nproc;
#                                    DOC=FILE writes the document elsewhere; PERF_DOC_ONLY=1
#                                    writes it again from OUTDIR's outputs without measuring)
# The raw output of each figure is kept in OUTDIR. Everything from the line "## Notes kept
# between runs" on in the old document is kept as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/perf}
jobs=${JOBS:-$(nproc)}
doc=${DOC:-docs/PERFORMANCE.md}
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ "${PERF_DOC_ONLY:-0}" != 1 ]; then
bash scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" >"$out/build.log" 2>&1 || { tail -40 "$out/build.log"; exit 1; }
game=build/bench/app/paintbot/paintbot
levels=build/bench/tools/paintbot-levels/paintbot-levels
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$out/figures.tsv"  # section, figure, value, command
fig() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$out/figures.tsv"; echo "$1: $2: $3"; }

echo "$(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)" >"$out/machine.txt"
cat "$out/machine.txt"

echo "== benchmarks"
for b in build/bench/bench/*/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.txt" 2>"$out/$name.err" ||
    { echo "$name failed:"; tail -20 "$out/$name.err"; exit 1; }
  echo "-- $name"
  grep -E '_median ' "$out/$name.txt" || cat "$out/$name.txt"
done

echo "== level tools on generated rooms"
# Wall seconds and peak memory of one tool run.
timed() {
  local section=$1 what=$2 shown=$3
  shift 3
  /usr/bin/time -v "$@" >"$work/tool.out" 2>"$work/tool.err" || { cat "$work/tool.err"; exit 1; }
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; printf "%.2f s", s}' "$work/tool.err")
  rss=$(awk '/Maximum resident/ {printf "%.1f MB", $NF / 1024}' "$work/tool.err")
  fig "$section" "$what" "$wall, $rss peak" "\`/usr/bin/time -v $shown\`"
}
for kind in boxes snake; do
  for side in 20 32 64; do
    dir=$work/rooms/$kind$side
    timed tools "generate a ${side}x${side} $kind room (solved, not always proven shortest)" \
      "paintbot-levels generate --size ${side}x${side} --kind $kind --seed 1 --out D" \
      "$levels" generate --size "${side}x$side" --kind "$kind" --seed 1 --out "$dir"
    timed tools "solve it (${side}x${side} $kind: $(grep -o '[0-9]* swipes' "$work/tool.out" | head -1))" \
      "paintbot-levels solve D/Level1.json" "$levels" solve "$dir/Level1.json"
    timed tools "verify it against the physics (${side}x${side} $kind)" "paintbot-levels verify D" \
      "$levels" verify "$dir"
  done
done
timed tools "verify the shipped 99 levels (grid and physics)" "paintbot-levels verify assets/Level" \
  "$levels" verify assets/Level

echo "== time server under wrk"
bash scripts/bench-time-server.sh 10 64 >"$out/time-server-wrk.txt" 2>&1 || true
rps=$(grep -m1 "Requests/sec" "$out/time-server-wrk.txt" | awk '{print $2}')
fig server "requests/s, 4 threads, 64 connections, 10 s" "${rps:-failed}" "\`bash scripts/bench-time-server.sh 10 64\`"
grep -E "^RSS" "$out/time-server-wrk.txt" | while read -r line; do
  fig server "server ${line%%:*}" "${line#*: }" "\`bash scripts/bench-time-server.sh 10 64\`"
done

# Wall milliseconds of one command, as the median of N runs (each with a fresh data folder).
wall() {
  local n=$1; shift
  local t=()
  for i in $(seq "$n"); do
    rm -rf "$work/data"
    local s e
    s=$(date +%s%N)
    "$@" --data-dir "$work/data" >/dev/null 2>&1
    e=$(date +%s%N)
    t+=($(( (e - s) / 1000 )))
  done
  printf '%s\n' "${t[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)] / 1000}'
}

echo "== whole program"
first=$(wall 11 "$game" --headless --frames 1)
fig game "start to first frame" "$first ms" "\`paintbot --headless --frames 1 --data-dir D\`, median of 11"
longer=$(wall 5 "$game" --headless --frames 600000)
fig game "headless frame cost (game screen, timers, interface)" \
  "$(awk -v l="$longer" -v f="$first" 'BEGIN {printf "%.2f us", (l - f) * 1000 / 599999}')" \
  "\`paintbot --headless --frames 600000 --data-dir D\` ($longer ms, median of 5) minus the one-frame run, / 599,999"
rm -rf "$work/data"
/usr/bin/time -v "$game" --headless --frames 6000 --data-dir "$work/data" >/dev/null 2>"$out/rss-headless.txt"
fig game "peak memory, headless" "$(awk '/Maximum resident/ {print $NF}' "$out/rss-headless.txt") kB" \
  "\`/usr/bin/time -v paintbot --headless --frames 6000 --data-dir D\`"

# Rendered: a window under a virtual display for S seconds, then SIGINT (the game quits cleanly).
# The rate is the difference of a 15 s and a 5 s run over 10 s, so the start (window, fonts,
# atlas) is left out.
if command -v xvfb-run >/dev/null; then
  window() {
    rm -rf "$work/data"
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -v timeout -s INT "$1" "$game" \
      --data-dir "$work/data" --dump-state "$work/window$1.json" >"$out/window$1.txt" 2>&1 || true
    sed -n 's/^ *"frames": *\([0-9]*\).*/\1/p' "$work/window$1.json" 2>/dev/null | head -1
  }
  f5=$(window 5)
  f15=$(window 15)
  wcmd="\`SDL_AUDIODRIVER=dummy xvfb-run -a /usr/bin/time -v timeout -s INT S paintbot --data-dir D --dump-state F\` for S = 5 and 15 (frames from the dump)"
  fig game "windowed under Xvfb (software rendering): frame rate" \
    "$(awk -v a="${f5:-0}" -v b="${f15:-0}" 'BEGIN {printf "%.1f frames/s (%d frames in 5 s, %d in 15 s, start included)", (b - a) / 10, a, b}')" "$wcmd"
  fig game "windowed under Xvfb, 15 s: CPU and memory" "$(awk -v f="${f15:-0}" '
    /User time/ {u = $NF} /System time/ {s = $NF} /Maximum resident/ {r = $NF}
    END { printf "%.2f ms CPU a frame (start included), %d kB peak", f ? (u + s) * 1e3 / f : 0, r }' "$out/window15.txt")" "$wcmd"
fi

# Save writes: every atomic write ends in a rename into the data folder.
if command -v strace >/dev/null; then
  rm -rf "$work/data"
  strace -f -qq -e trace=rename,renameat,renameat2 -o "$work/strace.txt" \
    "$game" --headless --frames 3600 --data-dir "$work/data" >/dev/null 2>&1
  n=$(grep -c "$work/data" "$work/strace.txt" || true)
  files=$(grep "$work/data" "$work/strace.txt" | awk -F'"' '{print $4}' | sed "s|$work/data/||" | sort | uniq -c |
    awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2}')
  fig game "save writes in the first minute of headless game time" "$n ($files)" \
    "\`strace -f -e trace=rename,renameat,renameat2 paintbot --headless --frames 3600 --data-dir D\`, renames into D"
fi

fi

python3 - "$out" "$doc" <<'PY'
import json, os, re, sys, datetime
out, doc = sys.argv[1], sys.argv[2]
kept = ""
if os.path.exists(doc):
    text = open(doc).read()
    i = text.find("## Notes kept between runs")
    if i >= 0:
        kept = text[i:]
machine = open(os.path.join(out, "machine.txt")).read().strip()

def fmt_time(v, unit):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]
    ns = v * scale
    for u, s in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= s:
            return f"{ns / s:.3g} {u}"
    return f"{ns:.3g} ns"

benches = {}
for f in sorted(os.listdir(out)):
    if f.startswith("bench_") and f.endswith(".json"):
        data = json.load(open(os.path.join(out, f)))
        rows = {}
        for b in data["benchmarks"]:
            if b.get("run_type") != "aggregate":
                continue
            rows.setdefault(b["run_name"], {})[b["aggregate_name"]] = b
        benches[f[:-5]] = rows

L = []
L.append("# Performance\n")
L.append("Written by `bash scripts/perf.sh` from one run (raw outputs in `build/perf/`); do not edit by hand")
L.append("above \"Notes kept between runs\". Release build (`bench` preset). Benchmarks: medians of 5")
L.append("repetitions, CPU time unless the row says wall. The machine is shared with other builds, so")
L.append("the load at the start is given; take some percent as noise.\n")
L.append(f"Run of {datetime.date.today().isoformat()}: {machine}.\n")

rooms = benches.get("bench_rooms", {})
if rooms:
    L.append("## Growth with the room\n")
    L.append("Generated rooms (`paintbot-levels generate --size WxH --kind snake|boxes --seed 1`): a snake of")
    L.append("corridors and random boxes. `build/bench/bench/rooms/bench_rooms --benchmark_repetitions=5"
             " --benchmark_report_aggregates_only=true`, medians (CPU time); level 1 of the shipped set for"
             " the idle frame to compare with.\n")
    L.append("| room | solve | verify (physics) | build | clear | idle frame | objects |")
    L.append("| --- | --- | --- | --- | --- | --- | --- |")
    for kind, kname in ((0, "snake"), (1, "boxes")):
        for side in (20, 32, 64):
            cells = []
            objects = ""
            for bm in ("BM_Solve", "BM_Verify", "BM_Build", "BM_Clear", "BM_IdleFrame"):
                r = rooms.get(f"{bm}/side:{side}/kind:{kind}", {}).get("median")
                cells.append(fmt_time(r["cpu_time"], r["time_unit"]) if r else "")
                if r and "objects" in r and bm == "BM_IdleFrame":
                    objects = f"{int(r['objects']):,}"
            L.append(f"| {side} x {side} {kname} | " + " | ".join(cells) + f" | {objects} |")
    lv1 = rooms.get("BM_IdleFrameLevel1", {}).get("median")
    if lv1:
        L.append(f"| shipped level 1 | | | | | {fmt_time(lv1['cpu_time'], lv1['time_unit'])} | {int(lv1.get('objects', 0)):,} |")
    L.append("")

figs = {}
for line in open(os.path.join(out, "figures.tsv")):
    sec, what, val, cmd = line.rstrip("\n").split("\t")
    figs.setdefault(sec, []).append((what, val, cmd))
titles = {"tools": "Level tools on generated rooms", "game": "The whole program (release game, a fresh data folder each run)",
          "server": "The time server under load"}
for sec in ("tools", "game", "server"):
    if sec not in figs:
        continue
    L.append(f"## {titles[sec]}\n")
    L.append("| figure | measured | command |")
    L.append("| --- | --- | --- |")
    for what, val, cmd in figs[sec]:
        L.append(f"| {what} | {val} | {cmd} |")
    L.append("")

L.append("## Benchmarks\n")
L.append("Each program: `build/bench/bench/<name>/bench_<name> --benchmark_repetitions=5"
         " --benchmark_report_aggregates_only=true`; a row alone with `--benchmark_filter='^NAME$'`.\n")
for prog, rows in benches.items():
    L.append(f"### {prog}\n")
    L.append("| benchmark | CPU (median) | wall (median) | cv | counters | command |")
    L.append("| --- | --- | --- | --- | --- | --- |")
    for name, agg in rows.items():
        m = agg.get("median")
        if not m:
            continue
        cv = agg.get("cv")
        cvs = f"{cv['cpu_time'] * 100:.1f} %" if cv else ""
        skip = {"name", "run_name", "run_type", "repetitions", "threads", "aggregate_name", "aggregate_unit",
                "iterations", "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
                "repetition_index", "error_occurred", "error_message"}
        counters = ", ".join(f"{k} {v:,.4g}" for k, v in m.items() if k not in skip and isinstance(v, (int, float)))
        cmd = f"`build/bench/bench/{prog[6:]}/{prog} --benchmark_filter='^{re.escape(name)}$' --benchmark_repetitions=5`"
        L.append(f"| {name} | {fmt_time(m['cpu_time'], m['time_unit'])} | {fmt_time(m['real_time'], m['time_unit'])}"
                 f" | {cvs} | {counters} | {cmd} |")
    L.append("")
text = "\n".join(L) + "\n"
if kept:
    text += kept if kept.endswith("\n") else kept + "\n"
open(doc, "w").write(text)
print(f"wrote {doc}")
PY
echo "== raw outputs in $out"
