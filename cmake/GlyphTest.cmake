# glyph_add_test_program(NAME LIBS...): one GoogleTest program from every .cpp of the calling folder,
# registered case by case with CTest. Fixtures of the folder are found through GLYPH_TEST_FIXTURES, the
# repository through GLYPH_SOURCE_DIR and the generated assets through GLYPH_ASSET_DIR. Files named after
# EXCLUDE (e.g. a support library of the folder) stay out of the program.
include(GoogleTest)
function(glyph_add_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 _opt "" "" "EXCLUDE")
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_ex ${_opt_EXCLUDE})
    list(REMOVE_ITEM _srcs ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${_opt_UNPARSED_ARGUMENTS} GTest::gtest_main GTest::gmock)
  if(GLYPH_PRECOMPILE_TESTS)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_compile_definitions(${name} PRIVATE
    GLYPH_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    GLYPH_ASSET_DIR="${GLYPH_ASSET_DIR}"
    GLYPH_BINARY_DIR="${PROJECT_BINARY_DIR}"
    GLYPH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "MESA_GLES_VERSION_OVERRIDE=2.0;ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy")
endfunction()
