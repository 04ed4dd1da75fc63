# Cross-compiling for i686 Windows with Debian's mingw-w64.
set(processor i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_toolchain.cmake)
