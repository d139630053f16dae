# The bots' strength by level: simulated games on the server's own boards with the real dictionary (a
# reporting program, not a timing one).
add_executable(bot_strength_bench ${CMAKE_CURRENT_LIST_DIR}/bot_strength_bench.cpp)
target_link_libraries(bot_strength_bench PRIVATE glyph_bots glyph_server_lib)
