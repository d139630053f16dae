# Engine benchmarks. engine_frame_bench: the CPU cost of one director frame (scheduler, actions,
# visit and batching) on the null renderer for a scene shaped like the game screen (goal: median at
# most 0.3 ms per frame).
add_executable(engine_frame_bench ${CMAKE_CURRENT_LIST_DIR}/engine_frame_bench.cpp)
target_link_libraries(engine_frame_bench PRIVATE glyph_engine benchmark::benchmark)
