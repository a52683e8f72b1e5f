#!/usr/bin/env bash
# Regenerates the figures of docs/PERFORMANCE.md on this machine: every Google Benchmark program
# (5 repetitions, aggregates), the time server under wrk, and the whole-program figures of the
# game (start to first frame, frame cost headless and rendered, memory, save writes per minute).
#   scripts/perf.sh [OUTDIR]        (default build/perf; JOBS=N limits the build, default nproc)
# Each figure's raw output is kept in OUTDIR; the summary goes to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/perf}
jobs=${JOBS:-$(nproc)}
bash scripts/setup.sh
mkdir -p "$out"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" >"$out/build.log" 2>&1 || { tail -40 "$out/build.log"; exit 1; }
game=build/bench/app/paintbot/paintbot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== machine"
echo "$(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== benchmarks (--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)"
for b in build/bench/bench/*/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >"$out/$name.txt" 2>"$out/$name.err" ||
    { echo "$name failed:"; tail -20 "$out/$name.err"; exit 1; }
  echo "-- $name"
  grep -E '_(median|cv) ' "$out/$name.txt" || cat "$out/$name.txt"
done

echo "== time server under wrk (scripts/bench-time-server.sh 10 64)"
bash scripts/bench-time-server.sh 10 64 >"$out/time-server-wrk.txt" 2>&1 || true
grep -E "Requests/sec|Latency|RSS|errors|Socket" "$out/time-server-wrk.txt" || tail -20 "$out/time-server-wrk.txt"

# Wall seconds of one command, as the median of N runs (each with a fresh data folder).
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

echo "== whole program ($game, release build)"
first=$(wall 11 "$game" --headless --frames 1)
echo "start to first frame (paintbot --headless --frames 1, median of 11): $first ms"
long=$(wall 5 "$game" --headless --frames 6000)
echo "headless, 6000 frames (paintbot --headless --frames 6000, median of 5): $long ms, $(awk -v l="$long" 'BEGIN {printf "%.2f", l * 1000 / 6000}') us/frame with the start"
# The start dominates 6000 frames; a hundred times more frames show the frame's own cost.
longer=$(wall 5 "$game" --headless --frames 600000)
awk -v l="$longer" -v f="$first" 'BEGIN {
  printf "headless frame cost (paintbot --headless --frames 600000, median of 5): %.1f ms, (%.1f - %.1f) / 599999 = %.3f us/frame\n",
    l, l, f, (l - f) * 1000 / 599999 }'

rm -rf "$work/data"
/usr/bin/time -v "$game" --headless --frames 6000 --data-dir "$work/data" >/dev/null 2>"$out/rss-headless.txt"
echo "max RSS headless (/usr/bin/time -v paintbot --headless --frames 6000): $(awk '/Maximum resident/ {print $NF}' "$out/rss-headless.txt") kB"

# Rendered: a window under a virtual display for 10 s, then SIGINT (the game quits cleanly).
if command -v xvfb-run >/dev/null; then
  rm -rf "$work/data"
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -v timeout -s INT 10 "$game" --data-dir "$work/data" \
    --dump-state "$work/window.json" >"$out/window.txt" 2>&1 || true
  frames=$(sed -n 's/^ *"frames": *\([0-9]*\).*/\1/p' "$work/window.json" 2>/dev/null | head -1)
  awk -v f="${frames:-0}" '
    /User time/ {u = $NF} /System time/ {s = $NF} /Maximum resident/ {r = $NF}
    END {
      printf "windowed under xvfb-run (10 s): %d frames, %.1f frames/s, CPU %.1f us/frame, max RSS %d kB\n",
        f, f / 10, f ? (u + s) * 1e6 / f : 0, r }' "$out/window.txt"
fi

# Save writes: every atomic write ends in a rename into the data folder.
if command -v strace >/dev/null; then
  rm -rf "$work/data"
  strace -f -qq -e trace=rename,renameat,renameat2 -o "$work/strace.txt" \
    "$game" --headless --frames 3600 --data-dir "$work/data" >/dev/null 2>&1
  n=$(grep -c "$work/data" "$work/strace.txt" || true)
  echo "save writes in one minute of headless game time (3600 frames, strace -e trace=rename): $n"
  # The file each rename replaced, with its count.
  grep "$work/data" "$work/strace.txt" | awk -F'"' '{print $4}' | sed "s|$work/data/||" | sort | uniq -c | sed 's/^/   /'
  echo "   (the record per level-win award, coalesced against one write per ledger operation: bench_record's writes_per_award above)"
fi
echo "== raw outputs in $out"
