# Cross-compiling for x86_64 Windows with Debian's mingw-w64.
set(processor x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_toolchain.cmake)
