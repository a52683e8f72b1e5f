#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs each
# for SECONDS (default 30), side by side (FUZZ_JOBS at a time, default nproc), from its seeds (fuzz/<name>/seeds) and the corpus
# kept from earlier runs (build/fuzz/corpus/<target>).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 fuzz_savefile
#   FUZZ_BUILD_ONLY=1 scripts/fuzz.sh         builds the targets only
# A finding stops the run with a non-zero exit; the input that shows it is kept under
# build/fuzz/findings/ and the fuzzer's report is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-30}
shift || true
# FUZZ_SKIP_SETUP=1: the caller ran scripts/setup.sh already (scripts/test.sh).
[ "${FUZZ_SKIP_SETUP:-0}" = 1 ] || bash scripts/setup.sh
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2; exit 1; }

# Every folder under fuzz/ with a source is one target.
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in fuzz/*/; do
    compgen -G "$d*.cpp" >/dev/null && targets+=("fuzz_$(basename "$d")")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets under fuzz/" >&2; exit 1; }

mkdir -p build/fuzz/findings build/fuzz/logs
cmake --preset fuzz >build/fuzz/logs/configure.log 2>&1 || { tail -40 build/fuzz/logs/configure.log; exit 1; }
if ! cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}" >build/fuzz/logs/build.log 2>&1; then
  grep -A20 -m3 "FAILED\|error" build/fuzz/logs/build.log || tail -40 build/fuzz/logs/build.log
  echo "fuzz: the targets do not build (build/fuzz/logs/build.log)" >&2
  exit 1
fi
# FUZZ_BUILD_ONLY=1: build the targets and stop (scripts/test.sh builds them beside the debug build).
[ "${FUZZ_BUILD_ONLY:-0}" = 1 ] && { echo "fuzz: ${#targets[@]} targets built"; exit 0; }

# The targets run side by side, as many at a time as there are CPUs, each for its full SECONDS:
# the same fuzzing per target as one after the other, in a fraction of the wall time.
parallel=${FUZZ_JOBS:-$(nproc)}
run_target() {
  local t=$1 corpus=build/fuzz/corpus/$1 seeds=fuzz/${1#fuzz_}/seeds log=build/fuzz/logs/$1.log
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
  # -timeout: an input that takes this long is a finding too (a hang).
  "./build/fuzz/fuzz/$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$t-" "$corpus" >"$log" 2>&1
}
declare -A pids=()
failed=()
reap() {  # waits for one target to end; remembers it when it had a finding
  local pid
  wait -n -p pid "${!pids[@]}" || failed+=("${pids[$pid]}")
  unset "pids[$pid]"
}
for t in "${targets[@]}"; do
  while [ ${#pids[@]} -ge "$parallel" ]; do reap; done
  run_target "$t" &
  pids[$!]=$t
done
while [ ${#pids[@]} -gt 0 ]; do reap; done
for t in "${targets[@]}"; do
  log=build/fuzz/logs/$t.log
  if [[ " ${failed[*]} " == *" $t "* ]]; then
    tail -60 "$log"
    echo "fuzz: $t has a finding: $(grep -o "build/fuzz/findings/$t-[^ ]*" "$log" | tail -1) (log $log)" >&2
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "fuzz: $t ${secs}s, ${runs:-?} runs, ${cov:-cov: ?}, corpus $(ls "build/fuzz/corpus/$t" | wc -l) inputs"
done
[ ${#failed[@]} -eq 0 ] || exit 1
echo "fuzz: no findings"
