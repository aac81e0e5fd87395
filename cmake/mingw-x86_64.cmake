# Cross toolchain: 64-bit Windows, for the peer library's 64-bit build
# (peer_library/x64), whose tests run in a 64-bit Wine prefix; the programs
# stay 32-bit.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
