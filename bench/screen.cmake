# Screen benchmarks. screen_frame_bench: one frame of the game screen (a touch move of a trace in
# progress, the scheduler, actions and drawing) while a paid hint is shown, on the null renderer with
# the generated assets (goal: under 0.5 ms median); and the same frames drawn by the GL renderer into a
# headless 540x960 screen.
add_executable(screen_frame_bench ${CMAKE_CURRENT_LIST_DIR}/screen_frame_bench.cpp)
target_link_libraries(screen_frame_bench PRIVATE glyph_core glyph_engine_gl benchmark::benchmark)
target_compile_definitions(screen_frame_bench PRIVATE GLYPH_ASSET_DIR="${GLYPH_ASSET_DIR}")

# results_frame_bench: one frame of the results screen while its 200-word list is dragged (goal: under
# 0.5 ms median on the null renderer).
add_executable(results_frame_bench ${CMAKE_CURRENT_LIST_DIR}/results_frame_bench.cpp)
target_link_libraries(results_frame_bench PRIVATE glyph_core glyph_engine benchmark::benchmark)
target_compile_definitions(results_frame_bench PRIVATE GLYPH_ASSET_DIR="${GLYPH_ASSET_DIR}")
