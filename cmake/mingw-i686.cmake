# Cross toolchain: 32-bit Windows, for the programs and the peer library.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
