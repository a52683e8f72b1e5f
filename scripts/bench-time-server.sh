#!/usr/bin/env bash
# Load figure for paintbot-time-server: wrk against the release build, with the access log on
# (written to a file), and the server's memory before and after.
#   scripts/bench-time-server.sh [seconds] [connections]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
conns=${2:-64}
command -v wrk >/dev/null || { echo "wrk is not installed (Debian package wrk)" >&2; exit 1; }
cmake --preset bench >/dev/null
cmake --build --preset bench -j8 --target paintbot-time-server bench_time_server >/dev/null
exe=build/bench/tools/paintbot-time-server/paintbot-time-server
out=$(mktemp -d)
trap 'kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$out"' EXIT

"$exe" --port 0 >"$out/stdout" 2>"$out/access.log" &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$out/stdout" 2>/dev/null && break
  sleep 0.05
done
addr=$(sed -n 's/^listening on //p' "$out/stdout")
[ -n "$addr" ] || { echo "server did not start" >&2; exit 1; }
url="http://$addr/api/apps/game/timestamp.action"
rss() { awk '/^VmRSS/ {print $2 " kB"}' "/proc/$pid/status"; }

echo "server $url (pid $pid)"
echo "RSS before: $(rss)"
echo "+ wrk -t4 -c$conns -d${secs}s --latency $url"
wrk -t4 -c"$conns" -d"${secs}s" --latency "$url"
echo "RSS after:  $(rss)"
# A second round: memory stays flat once the connections are warm.
wrk -t4 -c"$conns" -d"${secs}s" "$url" | grep -E "Requests/sec|errors" || true
echo "RSS after a second round: $(rss)"
echo "access log lines: $(wc -l <"$out/access.log")"
kill -TERM "$pid"
wait "$pid" || true
echo "stopped: $(tail -1 "$out/stdout")"
