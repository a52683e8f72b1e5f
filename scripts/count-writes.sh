#!/usr/bin/env bash
# Counts the writes of one headless run: renames into the data folder per file (every atomic
# write ends in one) and fsync calls, under strace.
#   scripts/count-writes.sh PAINTBOT [--seed-from DIR] [paintbot options...]
# --seed-from DIR copies DIR into the fresh data folder first (a player who already exists).
set -euo pipefail
bin=$1; shift
d=$(mktemp -d)
if [[ "${1:-}" == "--seed-from" ]]; then cp -a "$2/." "$d/"; shift 2; fi
trace=$(mktemp)
# LeakSanitizer cannot run under ptrace (debug builds).
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} strace -f -qq -e trace=rename,renameat,renameat2,fsync -o "$trace" \
  "$bin" --headless --data-dir "$d" --now "2026-03-01 09:00:00" "$@" >/dev/null 2>&1
grep -E 'rename' "$trace" | grep -oE ', "[^"]*"\)' | sed -E 's/^, "(.*)"\)$/\1/' | sed "s#^$d/##" |
  sort | uniq -c | awk '{printf "%6d %s\n", $1, $2}'
printf "%6d fsync calls\n" "$(grep -c 'fsync(' "$trace")"
rm -rf "$d" "$trace"
