#!/usr/bin/env bash
# Simulated players over several glyph-server nodes sharing one Redis, all started here: a redis-server
# of the run's own (free port, temporary folder, no persistence), NODES nodes (one core each of
# NODE_CPUS), and PROCS glyph-load processes (one process holds at most about 20,000 descriptors), each
# in a room of its own with its players dialling the nodes in turn, so the two players of a pair land on
# different nodes. Prints each process's figures and the totals: the relay time across nodes, the
# pairing time, the plays lost. NODES=1 is the same load on one node without Redis (the default single
# server), on all of NODE_CPUS. Usage:
#   PLAYERS=20000 NODES=3 tools/cluster-load.sh
#   PLAYERS=19000 NODES=1 tools/cluster-load.sh
# PLAYERS in all; SECS game time; PLAY_MS each player's time between plays; JOIN_RATE joins per second per
# process; NODE_CPUS ("12 13 14"), REDIS_CPU (9), LOAD_CPUS ("0-8": each process on all of them);
# PAIRS=same sends each load process to one node of its own (its pairs still made through Redis, but on
# one node), for the cost of a cross-node play against a same-node one; SERVER, LOAD (the programs, release build by default); EXTRA more node flags; KEEP=1 keeps the logs.
set -euo pipefail
cd "$(dirname "$0")/.."
R=build/release
SERVER=${SERVER:-$R/server/glyph-server}
LOAD=${LOAD:-$R/server/glyph-load}
PLAYERS=${PLAYERS:-20000}; NODES=${NODES:-3}; PROCS=${PROCS:-3}
SECS=${SECS:-20}; PLAY_MS=${PLAY_MS:-3000}; JOIN_RATE=${JOIN_RATE:-1000}
NODE_CPUS=(${NODE_CPUS:-12 13 14}); REDIS_CPU=${REDIS_CPU:-9}; LOAD_CPUS=${LOAD_CPUS:-0-8}
GAMES=$((PLAYERS / 2 / PROCS))
work=$(mktemp -d /tmp/glyph-cluster-load-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "logs: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
ulimit -n "$(ulimit -Hn)"
metrics() { python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/metrics").read().decode())' "$1" 2>/dev/null || true; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

redis_flags=()
redis_pid=""
if ((NODES > 1)); then
  rport=$(free_port)
  taskset -c "$REDIS_CPU" redis-server --port "$rport" --bind 127.0.0.1 --save "" --appendonly no --dir "$work" \
    --daemonize no --logfile "$work/redis.log" &
  redis_pid=$!
  pids+=("$redis_pid")
  # Ours once INFO names our process (another program may have taken the port meanwhile).
  for _ in $(seq 100); do
    redis-cli -p "$rport" info server 2>/dev/null | grep -q "process_id:$redis_pid" && break
    sleep 0.05
  done
  redis-cli -p "$rport" info server | grep -q "process_id:$redis_pid" || { echo "redis-server did not start"; exit 1; }
  redis_flags=(--redis "127.0.0.1:$rport")
  # The run's own key: a cluster has no built-in one.
  GLYPH_CLUSTER_KEY=$(head -c 24 /dev/urandom | base64)
  export GLYPH_CLUSTER_KEY
fi

# Each node takes its share of the players and a little room.
per_node=$((PLAYERS / NODES + 200))
addresses=""; node_pids=""
for ((n = 0; n < NODES; n++)); do
  if ((NODES == 1)); then
    cpus=$(IFS=,; echo "${NODE_CPUS[*]}"); threads=${#NODE_CPUS[@]}
  else
    cpus=${NODE_CPUS[n % ${#NODE_CPUS[@]}]}; threads=1
  fi
  out="$work/node$n.out"
  taskset -c "$cpus" "$SERVER" --port 0 --bot-wait -1 --threads "$threads" --max-connections "$per_node" \
    --max-per-address "$per_node" --game-seconds "$SECS" --play-gap 0 --play-gap-letter 0 --plays-per-second 0 \
    --msg-rate 1000 --msg-burst 1000 "${redis_flags[@]}" ${EXTRA:-} >"$out" 2>"$work/node$n.log" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do grep -q listening "$out" && break; sleep 0.05; done
  port=$(sed -n 's/^listening .*:\([0-9]*\)$/\1/p' "$out")
  [ -n "$port" ] || { echo "node $n did not start:"; head -5 "$work/node$n.log"; exit 1; }
  addresses+="${addresses:+,}127.0.0.1:$port"; node_pids+="${node_pids:+,}$pid"
  echo "node $n: port $port, pid $pid, cpus $cpus, --threads $threads"
done
# Every node in the cluster before the first join.
if ((NODES > 1)); then
  for ((n = 0; n < NODES; n++)); do
    p=$(cut -d, -f$((n + 1)) <<<"$addresses" | cut -d: -f2)
    for _ in $(seq 100); do
      metrics "$p" | grep -q '^glyph_cluster_redis_up 1' && break
      sleep 0.1
    done
  done
fi
# Redis's CPU is counted with the nodes' (the last of --server-pid).
measured="$node_pids${redis_pid:+,$redis_pid}"
results=(); loads=()
for ((i = 1; i <= PROCS; i++)); do
  r="$work/load$i.out"
  results+=("$r")
  connect=$addresses
  [ "${PAIRS:-split}" = same ] && connect=$(cut -d, -f$(((i - 1) % NODES + 1)) <<<"$addresses")
  taskset -c "$LOAD_CPUS" "$LOAD" --connect "$connect" --server-pid "$measured" --room "$i" --games "$GAMES" \
    --play-ms "$PLAY_MS" --join-rate "$JOIN_RATE" --game-seconds "$SECS" >"$r" 2>&1 &
  loads+=($!)
done
rc=0
for p in "${loads[@]}"; do wait "$p" || rc=1; done
echo "$PLAYERS players ($PROCS processes of $((GAMES * 2))) over $NODES node(s), games of $SECS s, a play every $PLAY_MS ms:"
for r in "${results[@]}"; do
  grep -E "connections:|games:|offered|relay:|pairing|lost:|process " "$r" | sed 's/^/  /'
done
# The totals: plays lost over all processes; the worst process's p99 (each process's percentiles are its own).
awk '/^plays lost:/ {lost += $3; sent += $5} END {printf "plays lost in all: %d of %d sent\n", lost, sent}' "${results[@]}"
# The nodes' CPU: the processes' play windows overlap, so one process's count of the nodes' CPU over its
# window is divided by all the plays relayed in the windows.
awk '/server CPU/ {for (i = 1; i <= NF; i++) {if ($i == "CPU") cpu = $(i + 1); if ($i == "in") win = $(i + 1)}
                   for (i = 1; i <= NF; i++) if ($i == "relayed" && $(i + 1) + 0 > 0) n += $(i + 1) * win
                   if (cpu > top) top = cpu}
     END {if (n) printf "nodes%s CPU per relayed play: %.1f us\n", redis, top * 1e6 / n}' redis="${redis_pid:+ and Redis}" "${results[@]}"
for what in "cross-node relay" "relay" "pairing"; do
  grep -h "^$what" "${results[@]}" | grep -o 'p99 [0-9.]* ms' | sort -k2 -n | tail -1 |
    sed "s/^/worst $what /" || true
done
exit $rc
