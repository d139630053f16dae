#!/usr/bin/env bash
# Overload run: games under way, then a crowd of new players whose games would take several times what
# the server's cores can do. Load A plays its games in room 1 from the start; load B (after a few
# seconds) opens its players and has them join room 2 at JOIN_RATE per second and play at B_RATE in
# all. /healthz is asked every second. Prints A's figures (connections lost, plays sent and relayed,
# relay p50/p99), B's (joins shed), the health answers and the server's overload metrics. Usage:
#   SERVER_CPUS=12 A_CPU=13 B_CPU=14 SECS=60 A_GAMES=1500 A_RATE=10000 B_GAMES=6000 B_RATE=50000 \
#     JOIN_RATE=200 tools/server-overload.sh
# ALONE=1 runs load A only (the unloaded figures); EXTRA adds server flags (e.g. "--overload-lag-ms 20").
# The crowd opens its connections first and joins slowly, so the join deadline is lifted for it.
set -euo pipefail
cd "$(dirname "$0")/.."
R=build/release
SERVER=${SERVER:-$R/server/glyph-server}
SERVER_CPUS=${SERVER_CPUS:-12}; A_CPU=${A_CPU:-13}; B_CPU=${B_CPU:-14}; SECS=${SECS:-60}
A_GAMES=${A_GAMES:-1500}; A_RATE=${A_RATE:-10000}; B_GAMES=${B_GAMES:-6000}; B_RATE=${B_RATE:-50000}
JOIN_RATE=${JOIN_RATE:-200}
ulimit -n "$(ulimit -Hn)"
limit=$(((A_GAMES + B_GAMES) * 2 + 100))
out=$(mktemp); log=$(mktemp); a=$(mktemp); b=$(mktemp); health=$(mktemp)
taskset -c "$SERVER_CPUS" "$SERVER" --port 0 --bot-wait -1 --threads 1 --max-connections "$limit" \
  --max-per-address "$limit" --game-seconds "$SECS" --play-gap 0 --play-gap-letter 0 --plays-per-second 0 --join-deadline 3600 --msg-rate 100 ${EXTRA:-} >"$out" 2>"$log" &
pid=$!
for _ in $(seq 100); do grep -q listening "$out" && break; sleep 0.05; done
port=$(sed -n 's/^listening .*:\([0-9]*\)$/\1/p' "$out")
taskset -c "$A_CPU" "$R/server/glyph-load" --connect "127.0.0.1:$port" --server-pid "$pid" --room 1 \
  --games "$A_GAMES" --rate "$A_RATE" --game-seconds "$SECS" ${A_EXTRA:-} >"$a" 2>&1 &
apid=$!
bpid=
if [ -z "${ALONE:-}" ]; then
  sleep 4
  taskset -c "$B_CPU" stdbuf -oL "$R/server/glyph-load" --connect "127.0.0.1:$port" --server-pid "$pid" --room 2 \
    --games "$B_GAMES" --rate "$B_RATE" --join-rate "$JOIN_RATE" --game-seconds "$SECS" >"$b" 2>&1 &
  bpid=$!
fi
while kill -0 "$apid" 2>/dev/null; do
  code=$(curl -s -o /dev/null -m 2 -w '%{http_code}' "http://127.0.0.1:$port/healthz" || true)
  echo "$code" >>"$health"
  sleep 1
done
metrics=$(curl -s -m 5 "http://127.0.0.1:$port/metrics" || true)
[ -n "$bpid" ] && { kill "$bpid" 2>/dev/null || true; wait "$bpid" 2>/dev/null || true; }
echo "A (games under way from the start):"; grep -E "games:|offered|relay:" "$a" | sed 's/^/  /'
[ -n "${A_EXTRA:-}" ] && grep -E "^second" "$a" | sed "s/^/  /"
[ -n "$bpid" ] && { echo "B (the crowd, stopped when A ends):"; sed "s/^/  /" "$b"; }
echo "healthz: $(grep -c '^200$' "$health") of $(wc -l <"$health") answered 200"
grep -E "^glyph_(overload|joins_shed|loop_lag|games |plays_accepted|connections_refused_total\{reason=\"slow)" \
  <<<"$metrics" | sed 's/^/  /'
kill "$pid"; wait "$pid" || true
rm -f "$out" "$log" "$a" "$b" "$health"
