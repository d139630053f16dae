# The cluster layer's costs through a real redis-server on loopback: a pairing across two nodes, a message's
# round trip between them, a burst of messages.
if(TARGET glyph_cluster)
  add_executable(cluster_bench ${CMAKE_CURRENT_LIST_DIR}/cluster_bench.cpp)
  target_link_libraries(cluster_bench PRIVATE glyph_cluster benchmark::benchmark)
endif()
