# Settings of the browser build (included by the root CMakeLists.txt under the emscripten toolchain).
# Debian's emscripten runs offline from its frozen cache: no ports, one thread, no exceptions.
set(CMAKE_EXECUTABLE_SUFFIX ".html")
add_compile_options(-fno-exceptions)

# Header-only libraries from Debian's /usr/include, seen through a folder of their own (the whole of
# /usr/include would bring the host's libc headers into the wasm build).
set(GLYPH_WEB_INCLUDE_DIR ${PROJECT_BINARY_DIR}/web-include CACHE INTERNAL "")
file(MAKE_DIRECTORY ${GLYPH_WEB_INCLUDE_DIR})
foreach(lib stb nlohmann)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "web: /usr/include/${lib} is missing (packages libstb-dev, nlohmann-json3-dev)")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${GLYPH_WEB_INCLUDE_DIR}/${lib} SYMBOLIC)
endforeach()

# The generated asset folder the page ships (made by a native build's `assets` target).
set(GLYPH_WEB_ASSETS "${PROJECT_SOURCE_DIR}/build/default/assets" CACHE PATH "generated asset folder to ship")
