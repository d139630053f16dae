# The board solver against a plain trie search, interleaved; both built for the server's -march.
add_executable(server_solver_bench ${CMAKE_CURRENT_LIST_DIR}/server_solver_bench.cpp)
target_link_libraries(server_solver_bench PRIVATE glyph_server_lib benchmark::benchmark)
if(GLYPH_SERVER_ARCH AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  target_compile_options(server_solver_bench PRIVATE -march=${GLYPH_SERVER_ARCH})
endif()
# A bare Beast relay of the game's frames, the floor glyph-load compares glyph-server with (not a _bench:
# glyph-load starts it with --server).
add_executable(glyph-bare-relay ${CMAKE_CURRENT_LIST_DIR}/bare_relay.cpp)
target_link_libraries(glyph-bare-relay PRIVATE glyph_server_lib)
