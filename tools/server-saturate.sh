#!/usr/bin/env bash
# Plays relayed per second by one server started here, loaded by several glyph-load processes at once
# (each in a room of its own, so its players pair among themselves), open loop. Prints each process's
# figures and their sum. Usage:
#   SERVER=build/release/server/glyph-server THREADS=1 SERVER_CPUS=12 LOAD_CPUS="13 14" RATE=20000 \
#     tools/server-saturate.sh
# RATE is per load process; GAMES (per process), SECS (game time), EXTRA (more server flags) may be set.
# SERVER may be build/release/bench/glyph-bare-relay, which ignores the flags it has no use for.
set -euo pipefail
cd "$(dirname "$0")/.."
R=build/release
SERVER=${SERVER:-$R/server/glyph-server}
THREADS=${THREADS:-1}; SERVER_CPUS=${SERVER_CPUS:-12}; LOAD_CPUS=(${LOAD_CPUS:-13 14})
RATE=${RATE:-20000}; GAMES=${GAMES:-2000}; SECS=${SECS:-10}
# The server logs at info level to a file, as an operator runs it (LOG=FILE keeps it).
KEEP_LOG=${LOG:+1}; LOG=${LOG:-$(mktemp)}
ulimit -n "$(ulimit -Hn)"
limit=$(( (${#LOAD_CPUS[@]} * GAMES * 2) + 100 ))
out=$(mktemp)
taskset -c "$SERVER_CPUS" "$SERVER" --port 0 --bot-wait -1 --threads "$THREADS" --max-connections "$limit" \
  --max-per-address "$limit" --game-seconds "$SECS" --play-gap 0 --play-gap-letter 0 --plays-per-second 0 --msg-rate 1000 --msg-burst 1000 ${EXTRA:-} >"$out" 2>"$LOG" &
pid=$!
for _ in $(seq 100); do grep -q listening "$out" && break; sleep 0.05; done
port=$(sed -n 's/^listening .*:\([0-9]*\)$/\1/p' "$out")
# PERF=FILE records the server's profile over the run.
[ -n "${PERF:-}" ] && { taskset -c "${LOAD_CPUS[-1]}" perf record -F 999 -g -p "$pid" -o "$PERF" -- sleep $((SECS + 4)) \
  >/dev/null 2>&1 & }
results=()
i=0
for cpu in "${LOAD_CPUS[@]}"; do
  i=$((i + 1))
  r=$(mktemp)
  results+=("$r")
  taskset -c "$cpu" ${LOAD_WRAP:-} "$R/server/glyph-load" --connect "127.0.0.1:$port" --server-pid "$pid" --room "$i" \
    --games "$GAMES" --rate "$RATE" --game-seconds "$SECS" >"$r" 2>&1 &
done
wait $(jobs -p | grep -v "^$pid$") 2>/dev/null || true
sleep 1
total=0
for r in "${results[@]}"; do
  grep -E "games:|offered|relay:|load-cpu" "$r" | sed 's/^/  /'
  n=$(grep -o 'relayed [0-9]* plays/s' "$r" | grep -o '[0-9]*' || echo 0)
  total=$((total + n))
  rm -f "$r"
done
kill "$pid"; wait "$pid" || true
echo "$(basename "$SERVER") --threads $THREADS on cpus $SERVER_CPUS: $total plays/s relayed in all"
rm -f "$out"
[ -n "$KEEP_LOG" ] || rm -f "$LOG"
