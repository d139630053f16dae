# lobby_frame_bench: one frame of the lobby while the carousel glides after a fling (inertia, lazy
# panels, timers and drawing) on the null renderer with the generated assets (goal: under 0.5 ms median).
add_executable(lobby_frame_bench ${CMAKE_CURRENT_LIST_DIR}/lobby_frame_bench.cpp)
target_link_libraries(lobby_frame_bench PRIVATE glyph_core glyph_engine benchmark::benchmark)
target_compile_definitions(lobby_frame_bench PRIVATE GLYPH_ASSET_DIR="${GLYPH_ASSET_DIR}")
