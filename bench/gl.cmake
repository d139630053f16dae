# gl_frame_bench: one headless GL frame (director, actions, visit, batching and llvmpipe's drawing,
# finished with glFinish) of a game-screen-shaped scene at 540x960 and 1080x1920.
add_executable(gl_frame_bench ${CMAKE_CURRENT_LIST_DIR}/gl_frame_bench.cpp)
target_link_libraries(gl_frame_bench PRIVATE glyph_engine_gl benchmark::benchmark)
