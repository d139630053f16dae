# Writes the .gz and .br variants of the site's files that compress (the page, the code, the preloaded
# data), beside each file, for a server that sends them to browsers that take them. The pictures and
# sounds fetched on first use are compressed already and get none. A variant is written afresh on
# every build, so none outlives its file.
#   cmake -DSITE=... [-DGZIP=...] [-DBROTLI=...] -P Precompress.cmake
set(BrotliQuality 9)  # 11 saves 1.5% on the data for twenty times the time
file(GLOB files ${SITE}/*.html ${SITE}/*.js ${SITE}/*.wasm ${SITE}/*.data)
foreach(f ${files})
  file(REMOVE ${f}.gz ${f}.br)
  if(GZIP)
    execute_process(COMMAND ${GZIP} -9 -n -k -f ${f} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "web: gzip of ${f} failed")
    endif()
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q ${BrotliQuality} -k -f ${f} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "web: brotli of ${f} failed")
    endif()
  endif()
endforeach()
