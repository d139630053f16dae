#!/usr/bin/env bash
# Interleaved cost-per-play comparison of two glyph-server builds and the bare Beast relay, with the same
# glyph-load, the server on one core and the load on another. Usage:
#   BEFORE=path/to/old/glyph-server AFTER=build/release/server/glyph-server tools/server-compare.sh
# RATE (plays/s offered), GAMES, SECS (game time), ROUNDS, SERVER_CPU and LOAD_CPU may be set.
set -euo pipefail
cd "$(dirname "$0")/.."
R=build/release
RATE=${RATE:-5000}; GAMES=${GAMES:-1000}; SECS=${SECS:-10}; ROUNDS=${ROUNDS:-3}
SERVER_CPU=${SERVER_CPU:-12}; LOAD_CPU=${LOAD_CPU:-13}
AFTER=${AFTER:-$R/server/glyph-server}
SERVERS=(${BEFORE:-} "$AFTER" "$R/bench/glyph-bare-relay")
for r in $(seq "$ROUNDS"); do
  for s in "${SERVERS[@]}"; do
    out=$(taskset -c "$LOAD_CPU" "$R/server/glyph-load" --games "$GAMES" --rate "$RATE" --game-seconds "$SECS" \
      --threads 1 --server-cpus "$SERVER_CPU" --server "$s" 2>&1 || true)
    echo "$r $s: $(grep -o '[0-9.]* us per relayed play' <<<"$out") | $(grep -o 'p50.*ms,' <<<"$out") |" \
      "$(grep -o 'lost [0-9]*, joins shed [0-9]*' <<<"$out")"
  done
done
