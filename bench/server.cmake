# The board solver against a plain 26-ary trie walk, side by side.
add_executable(server_solver_bench ${CMAKE_CURRENT_LIST_DIR}/server_solver_bench.cpp)
target_link_libraries(server_solver_bench PRIVATE glyph_server_lib benchmark::benchmark)
# A bare Beast relay of the game's frames, the floor glyph-load compares glyph-server with (not a _bench:
# glyph-load starts it with --server).
add_executable(glyph-bare-relay ${CMAKE_CURRENT_LIST_DIR}/bare_relay.cpp)
target_link_libraries(glyph-bare-relay PRIVATE glyph_server_lib)
