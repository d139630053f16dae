# Configures the nested browser build once (its own build.ninja re-runs CMake when sources change).
#   cmake -DSRC=... -DOUT=... -DASSETS=... -DEMCMAKE=... -P ConfigureWeb.cmake
if(EXISTS ${OUT}/build.ninja)
  return()
endif()
execute_process(
  COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${SRC} -B ${OUT} -G Ninja -DCMAKE_BUILD_TYPE=Release
          -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2 -DGLYPH_WEB_ASSETS=${ASSETS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "web: configuring the browser build failed")
endif()
