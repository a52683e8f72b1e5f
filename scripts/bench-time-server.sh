#!/usr/bin/env bash
# Load figures for paintbot-time-server (release build): wrk against the clock with the access
# log on (written to a file) and the server's memory before and after; wrk against a served
# web folder's page and a 4 MB module; then fairness: a crowd of slow or idle clients
# (bench/time_server/FairnessLoad.cpp, half of them idle, half trickling a head that never ends,
# all reconnecting when closed) while one normal client asks for the clock, with the default
# connection cap and with a cap below the crowd.
#   scripts/bench-time-server.sh [seconds] [connections] [slow clients]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
conns=${2:-64}
slow=${3:-2000}
command -v wrk >/dev/null || { echo "wrk is not installed (Debian package wrk)" >&2; exit 1; }
cmake --preset bench >/dev/null
cmake --build --preset bench -j8 --target paintbot-time-server bench_time_server time_server_load >/dev/null
exe=build/bench/tools/paintbot-time-server/paintbot-time-server
out=$(mktemp -d)
trap 'kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$out"' EXIT

mkdir -p "$out/web"
printf '<!doctype html><title>paintbot</title><script src="game.js"></script>\n%.0s' $(seq 200) >"$out/web/index.html"
# A module-sized file, half text (compresses) and half random (does not).
{ seq 1 250000; head -c 2000000 /dev/urandom; } >"$out/web/game.wasm"
"$exe" --port 0 --web "$out/web" >"$out/stdout" 2>"$out/access.log" &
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
sleep 2  # the module is compressed in the background at start
for f in index.html game.wasm; do
  echo "+ wrk -t4 -c$conns -d${secs}s -H 'Accept-Encoding: gzip' http://$addr/$f"
  wrk -t4 -c"$conns" -d"${secs}s" -H 'Accept-Encoding: gzip' "http://$addr/$f" | grep -E "Latency|Requests/sec|Transfer/sec|errors" || true
done
echo "RSS after the web folder: $(rss)"
kill -TERM "$pid"
wait "$pid" || true
echo "stopped: $(tail -1 "$out/stdout")"

load=build/bench/bench/time_server/time_server_load
fairness() {  # server options...
  "$exe" --port 0 --quiet "$@" >"$out/stdout2" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$out/stdout2" 2>/dev/null && break
    sleep 0.05
  done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$out/stdout2")
  for fresh in 1 0; do
    echo "+ $load --port $port --slow $slow --seconds $secs --fresh $fresh --reconnect-ms 0   (server $*)"
    "$load" --port "$port" --slow "$slow" --seconds "$secs" --fresh "$fresh" --reconnect-ms 0
  done
  echo "RSS once the crowd has gone (${*:-the default cap}): $(rss)"
  kill -TERM "$pid"
  wait "$pid" || true
}
fairness
fairness --max-connections 1024
