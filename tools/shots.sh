#!/usr/bin/env bash
# Renders the named screenshots of every screen headless at 1080x1920 and 540x960 into BUILD/shots/WxH,
# and the lobby's also at the squat 1200x1600.
#   tools/shots.sh [BUILD_DIR]   (default build/default; the build must be configured)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/default}
cmake --build "$BUILD" --target game_shots lobby_shots results_shots profile_shots assets
for size in 1080x1920 540x960; do
  out="$BUILD/shots/$size"
  mkdir -p "$out"
  MESA_GLES_VERSION_OVERRIDE=2.0 ALSOFT_DRIVERS=null \
    "$BUILD/tests/e2e-game/game_shots" "${size%x*}" "${size#*x}" "$out" "$BUILD/assets"
  MESA_GLES_VERSION_OVERRIDE=2.0 ALSOFT_DRIVERS=null "$BUILD/tests/e2e-game/lobby_shots" "${size%x*}" "${size#*x}" "$out" "$BUILD/assets"
  MESA_GLES_VERSION_OVERRIDE=2.0 "$BUILD/tests/e2e-game/results_shots" "${size%x*}" "${size#*x}" "$out" "$BUILD/assets"
  MESA_GLES_VERSION_OVERRIDE=2.0 ALSOFT_DRIVERS=null \
    "$BUILD/tests/e2e-game/profile_shots" "${size%x*}" "${size#*x}" "$out" "$BUILD/assets"
done
# The lobby at a squat window (3:4, a tablet's), where the room panels are sized by the height.
squat="$BUILD/shots/1200x1600"
mkdir -p "$squat"
MESA_GLES_VERSION_OVERRIDE=2.0 ALSOFT_DRIVERS=null "$BUILD/tests/e2e-game/lobby_shots" 1200 1600 "$squat" "$BUILD/assets"
