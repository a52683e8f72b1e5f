#!/usr/bin/env bash
# The long crash suite: KILLS (default 200) SIGKILLs at random moments of a save-heavy run, each
# followed by a restart on the same data folder; writes the result into docs/RELIABILITY.md
# between the crash-suite markers. SEED picks the moments (default 20260301).
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-200}
seed=${SEED:-20260301}
cmake --preset debug >/dev/null
cmake --build --preset debug -j8 --target test_proof paintbot-crash-child >/dev/null
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
PAINTBOT_CRASH_KILLS=$kills PAINTBOT_CRASH_SEED=$seed PAINTBOT_CRASH_REPORT=$report \
  ASAN_OPTIONS=detect_leaks=1 SDL_AUDIODRIVER=dummy \
  ./build/debug/tests/test_proof --gtest_filter='CrashSuite.*' | grep -E '^crash suite|^  |FAILED|Failure' || status=$?
[ -s "$report" ] || { echo "crash-suite: no report written" >&2; exit 1; }
{
  echo "<!-- crash-suite:begin -->"
  echo "Last run: $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD), debug build (ASan + UBSan),"
  echo "\`scripts/crash-suite.sh $kills\` with SEED=$seed."
  echo
  cat "$report"
  echo "<!-- crash-suite:end -->"
} > "$report.md"
doc=docs/RELIABILITY.md
if grep -q '<!-- crash-suite:begin -->' "$doc"; then
  awk -v f="$report.md" '
    /<!-- crash-suite:begin -->/ { while ((getline l < f) > 0) print l; skip = 1; next }
    /<!-- crash-suite:end -->/ { skip = 0; next }
    !skip { print }' "$doc" > "$doc.new" && mv "$doc.new" "$doc"
else
  cat "$report.md" >> "$doc"
fi
rm -f "$report.md"
echo "crash-suite: result written to $doc"
exit $status
