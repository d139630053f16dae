# Core benchmarks. core_init_bench: the whole start-up initialisation (VexelUtil::Init) with no host
# bridge, so no preference I/O (goal: under 20 ms).
add_executable(core_init_bench ${CMAKE_CURRENT_LIST_DIR}/core_init_bench.cpp)
target_link_libraries(core_init_bench PRIVATE glyph_core benchmark::benchmark)
target_compile_definitions(core_init_bench PRIVATE GLYPH_ASSET_DIR="${GLYPH_ASSET_DIR}")
