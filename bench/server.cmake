# The board solver against a plain 26-ary trie walk, side by side.
add_executable(server_solver_bench ${CMAKE_CURRENT_LIST_DIR}/server_solver_bench.cpp)
target_link_libraries(server_solver_bench PRIVATE glyph_server_lib benchmark::benchmark)
