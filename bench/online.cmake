# room_to_game_bench: from the tap on a room to the game screen on loopback, against a person and a bot,
# with the deliberate waits taken off (goal: under 20 ms); the core and the server in one process.
if(TARGET glyph_online_e2e)
  add_executable(room_to_game_bench ${CMAKE_CURRENT_LIST_DIR}/room_to_game_bench.cpp)
  target_link_libraries(room_to_game_bench PRIVATE glyph_online_e2e glyph_desktop_services glyph_server_lib glyph_core
                                                   glyph_engine benchmark::benchmark)
  target_include_directories(room_to_game_bench PRIVATE ${PROJECT_BINARY_DIR}/generated)
  target_compile_definitions(room_to_game_bench PRIVATE GLYPH_ASSET_DIR="${GLYPH_ASSET_DIR}")
  add_dependencies(room_to_game_bench assets)
endif()
