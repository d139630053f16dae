# The game model: building a game from a 6x6 description with 600 words, and finalising it.
add_executable(game_model_bench ${CMAKE_CURRENT_SOURCE_DIR}/game_model_bench.cpp)
target_link_libraries(game_model_bench PRIVATE glyph_fake_host glyph_core benchmark::benchmark)
