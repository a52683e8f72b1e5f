#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer build and runs every test, fuzzes each target for 30 s,
# and builds and tests the browser build. Each step's wall and CPU time is printed at the end.
#
# With 8 CPUs or more the steps run side by side. The whole debug build starts at once, and the
# fuzz targets (a separate clang build) and the browser build's libraries beside it; the browser
# program links once the debug build has made the workbook and the atlases it takes, and what is
# left of the browser build runs at nice 19 once the suite starts. The package check (the suite's
# package_lintian) runs beside the build's end, once the programs and data it packs are built. The fuzzing (one CPU per target, for its full 30 s) runs beside
# the suite, which keeps the other CPUs for itself: the window tests under Xvfb need their frames
# on time. The browser test runs beside the end of the suite; the fuzz report comes last.
# With fewer CPUs, side by side only makes each step wait on the others: one step at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
: >"$logs/times"
# timed NAME COMMAND...: runs the command and notes its wall and CPU time (children included).
timed() {
  local name=$1
  shift
  /usr/bin/time -a -o "$logs/times" -f "test: $name: %e s wall, %U s user + %S s sys" "$@"
}
# A compiler cache under ~/.cache (ccache's own default) for the sanitizer and fuzz builds, when
# ccache is there and no launcher was chosen; CCACHE_DISABLE=1 builds from scratch.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
web_env=(env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER JOBS="$jobs")
ntargets=$(for d in fuzz/*/; do compgen -G "$d*.cpp" >/dev/null && echo "$d"; done | wc -l)
status=0
cmake --preset debug >/dev/null

renice_tree() {  # PID: nice 19 for the process and all below it (new children inherit it)
  local p
  renice -n 19 -p "$1" >/dev/null 2>&1 || true
  for p in $(pgrep -P "$1" || true); do renice_tree "$p"; done
}

fail_log() {  # NAME LOG: prints a failed step's log
  cat "$2" 2>/dev/null || true
  echo "test: $1 failed" >&2
}

# built PID LINES OUTPUT...: waits until the debug build (PID) has made every OUTPUT (absolute
# paths), as its log shows past its first LINES lines (ninja logs each output when it is done,
# some by their path under the build folder), or until the build has ended; fails when the build
# did (its exit status is in $BUILD_RC).
built() {
  local pid=$1 lines=$2 dir
  shift 2
  dir=$(cd build/debug && pwd)
  while kill -0 "$pid" 2>/dev/null; do
    if tail -n +"$((lines + 1))" build/debug/.ninja_log 2>/dev/null | awk -F'\t' -v dir="$dir" '
        BEGIN {for (i = 1; i < ARGC; i++) want[ARGV[i]] = 1; left = ARGC - 1; ARGC = 1}
        {p = $4; if (substr(p, 1, 1) != "/") p = dir "/" p; if (p in want) {delete want[p]; left--}}
        END {exit left > 0}' "$@"; then
      return 0
    fi
    sleep 1
  done
  [ "$(cat "$BUILD_RC" 2>/dev/null)" = 0 ]
}
export -f built

if [ "$jobs" -ge 8 ]; then
  FUZZ_BUILD_ONLY=1 FUZZ_SKIP_SETUP=1 timed fuzz-build bash scripts/fuzz.sh >"$logs/fuzz-build.txt" 2>&1 &
  fuzz=$!
  # The whole debug build starts at once. The browser build compiles its libraries beside it and
  # links once the debug build has made the workbook and the atlases (ninja logs each output
  # when it is done).
  seen=0
  [ ! -f build/debug/.ninja_log ] || seen=$(wc -l <build/debug/.ninja_log)
  dir=$(cd build/debug && pwd)
  export BUILD_RC=$logs/debug-build.rc
  (
    rc=0
    timed debug-build cmake --build --preset debug -j "$jobs" || rc=$?
    echo "$rc" >"$BUILD_RC"
    exit "$rc"
  ) &
  debug=$!
  "${web_env[@]}" /usr/bin/time -a -o "$logs/times" -f "test: web-build: %e s wall, %U s user + %S s sys" \
    bash -c 'bash scripts/web.sh libs && built "$@" && bash scripts/web.sh all' web "$debug" "$seen" \
      "$dir/assets/config/配置.xlsx" "$dir/assets/art/art@1x.json" >"$logs/web-build.txt" 2>&1 &
  web=$!
  # The package (mostly one CPU stripping, compressing and lintian for a minute) is made as soon
  # as the programs and the data it holds are built, beside the rest of the build, instead of
  # being the suite's longest test.
  mapfile -t package_inputs <build/debug/packaging/inputs.txt
  timed package bash -c 'built "$@" && bash scripts/package.sh build/debug' package "$debug" "$seen" \
    "${package_inputs[@]}" >"$logs/package.txt" 2>&1 &
  package=$!
  wait "$debug" || status=$?
  wait "$fuzz" || { fail_log "the fuzz build" "$logs/fuzz-build.txt"; exit 1; }
  if [ "$status" -ne 0 ]; then exit "$status"; fi
  fuzzers=$((ntargets < jobs / 2 ? ntargets : jobs / 2))
  FUZZ_JOBS=$fuzzers FUZZ_SKIP_SETUP=1 timed fuzz-run bash scripts/fuzz.sh 30 >"$logs/fuzz.txt" 2>&1 &
  fuzz=$!
  # The browser build has had its share of the CPUs beside the other builds (its link ends a long
  # chain of its own); what is left of it yields to the suite.
  [ -z "$web" ] || renice_tree "$web"
  timed ctest ctest --preset debug -j "$((jobs - fuzzers))" --timeout 900 -LE package "$@" &
  suite=$!
  # The browser test takes the fuzzers' CPUs once they are done, beside the end of the suite (its
  # longest tests, started first, end last); its report is printed after the suite's.
  wait "$fuzz" || fuzz_status=1
  fuzz=""
  web_status=0
  if [ -n "$web" ] && wait "$web"; then
    "${web_env[@]}" /usr/bin/time -a -o "$logs/times" -f "test: web-test: %e s wall, %U s user + %S s sys" \
      bash scripts/web.sh test >"$logs/web-test.txt" 2>&1 || web_status=$?
  else
    web_status=1
  fi
  wait "$suite" || status=$?
  if ! wait "$package"; then
    fail_log "the package check" "$logs/package.txt"
    [ "$status" -ne 0 ] || status=1
  fi
  if [ -n "$web" ] && [ -f "$logs/web-test.txt" ]; then
    cat "$logs/web-test.txt"
    [ "$web_status" -eq 0 ] || echo "test: the browser test failed" >&2
  else
    fail_log "the browser build" "$logs/web-build.txt"
  fi
  [ "$web_status" -eq 0 ] || [ "$status" -ne 0 ] || status=1
  [ "${fuzz_status:-0}" -eq 0 ] || [ "$status" -ne 0 ] || status=1
else
  timed debug-build cmake --build --preset debug -j "$jobs" || exit $?
  FUZZ_BUILD_ONLY=1 FUZZ_SKIP_SETUP=1 timed fuzz-build bash scripts/fuzz.sh >"$logs/fuzz-build.txt" 2>&1 ||
    { fail_log "the fuzz build" "$logs/fuzz-build.txt"; exit 1; }
  timed ctest ctest --preset debug -j "$jobs" --timeout 900 "$@" || status=$?
  # The fuzzers have every CPU while they run; the browser build after them.
  FUZZ_SKIP_SETUP=1 timed fuzz-run bash scripts/fuzz.sh 30 >"$logs/fuzz.txt" 2>&1 ||
    { [ "$status" -ne 0 ] || status=1; }
  if "${web_env[@]}" /usr/bin/time -a -o "$logs/times" -f "test: web-build: %e s wall, %U s user + %S s sys" \
    bash scripts/web.sh all >"$logs/web-build.txt" 2>&1; then
    "${web_env[@]}" /usr/bin/time -a -o "$logs/times" -f "test: web-test: %e s wall, %U s user + %S s sys" \
      bash scripts/web.sh test || status=$?
  else
    fail_log "the browser build" "$logs/web-build.txt"
    status=1
  fi
fi
cat "$logs/fuzz.txt"
cat "$logs/times"
exit "$status"
