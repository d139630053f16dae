# desktop_start_bench: glyph-raiders from its launch to its first frame, in driver mode headless on the
# real clock, on a data folder past the tutorial (the lobby opens): with the game server embedded
# (the default) and with --server naming an external one, which starts nothing (goal: under 200 ms
# with the embedded server).
if(TARGET glyph_online_e2e)
  add_executable(desktop_start_bench ${CMAKE_CURRENT_LIST_DIR}/desktop_start_bench.cpp)
  target_link_libraries(desktop_start_bench PRIVATE glyph_online_e2e benchmark::benchmark)
  target_compile_definitions(desktop_start_bench PRIVATE GLYPH_ASSET_DIR="${GLYPH_ASSET_DIR}")
  add_dependencies(desktop_start_bench glyph-raiders assets)
endif()
