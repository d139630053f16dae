# Configures the nested browser build once (its own build.ninja re-runs CMake when sources change),
# then builds it with as many jobs as the outer build was given (JOBS, as ./dev sets it).
#   cmake -DSRC=... -DOUT=... -DASSETS=... -DEMCMAKE=... -P BuildWeb.cmake
if(NOT EXISTS ${OUT}/build.ninja)
  execute_process(
    COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${SRC} -B ${OUT} -G Ninja -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2 -DGLYPH_WEB_ASSETS=${ASSETS}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "web: configuring the browser build failed")
  endif()
endif()
set(jobs $ENV{JOBS})
if(NOT jobs)
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${OUT} -j ${jobs} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "web: the browser build failed")
endif()
